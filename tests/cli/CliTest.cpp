// kxvaze-cli end to end: the built program against kxvaze-sim.
#include "CliRun.h"
#include "HeldByChild.h"
#include "PtyPair.h"
#include "support/SimProcess.h"
#include "support/TempDir.h"

#include "platform/Version.h"
#include "cli/CliJson.h"
#include "JsonCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <sys/wait.h>

#include <cerrno>
#include <future>
#include <memory>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace kx::test {
namespace {

// Starts the built command-line program and compares its exit status, standard output and error
// output with the expected text. A case first sets up what a port number leads to: a simulated
// module, a pseudo-terminal, or a path that does not exist. The port table reaches the program
// through its environment by way of RunCli, which returns once the program has ended, so devices
// and the processes holding them must be up before that call and live until it returns. The JSON
// escaping is checked by a direct call, and the write failure through a shell.
std::string FirstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

TEST(CliPorts, ListsEachPortFoundWithItsDevice) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    PtyPair other;
    // COM5 has no device behind it. The plain list drops such an entry without a word and without
    // changing the exit status, so only COM3 and COM7 come out, in the order of their numbers.
    auto r = RunCli({"ports"}, PortsValue({{3, sim.DevicePath()}, {5, "/nonexistent/tty"}, {7, other.SlavePath()}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Out, "COM3 " + sim.DevicePath() + "\nCOM7 " + other.SlavePath() + "\n");

    r = RunCli({"ports"}, "");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "");
    // Finding no port is not a failure: the exit status stays 0 and the notice goes to the error
    // output, which leaves the standard output empty for a script that reads it.
    EXPECT_EQ(r.Err, "kxvaze-cli: no serial ports found\n");
}

TEST(CliPorts, AMalformedTableNamesTheBadEntry) {
    PtyPair pty;
    for (const auto& args : {std::vector<std::string>{"ports"}, std::vector<std::string>{"ports", "--all"},
                             std::vector<std::string>{"--port", "COM3", "identify"}}) {
        SCOPED_TRACE(args.back());
        // The first entry is well formed; the second has a colon where the number and the device
        // are joined by an equals sign. One bad entry fails the whole run, so nothing is printed
        // for COM3 either, not even by identify on that very port.
        auto r = RunCli(args, "3=" + pty.SlavePath() + ",7:/dev/pts/99");
        EXPECT_NE(r.ExitCode, 0);
        EXPECT_NE(r.Err.find("KXVAZE_PORTS: bad entry \"7:/dev/pts/99\""), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

// Another program holding a port: a child that takes the port's lock under
// a name of its own choosing, as minicom would, until destroyed.
class THolder {
public:
    // Returns only after the child has reported. The ready pipe carries one byte from the child,
    // the result of its lock; release_ carries no data, its closing by the parent is the sign to
    // end. If a pipe cannot be made, there is no child and locked_ stays false, so a test has to
    // assert Locked() before it relies on the holder.
    THolder(const std::string& device, const char* name) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release_) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release_[1]);
            ::prctl(PR_SET_NAME, name);
            // Opened after the fork, so the descriptor and its lock belong to the child and the
            // holder found by the program is the child's process id. O_NOCTTY keeps the device
            // from becoming the child's controlling terminal.
            const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY);
            // LOCK_NB makes a lock that is already taken fail at once. The child then reports 0,
            // where a waiting flock would leave the parent blocked in its read.
            const char ok = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 1 : 0;
            [[maybe_unused]] auto w = ::write(ready[1], &ok, 1);
            char b;
            // Nothing is ever written to this pipe, so the read returns at end of file, once every
            // copy of the write end is closed. The child had to close its own copy of release_[1]
            // for that; with it open, the read would wait forever.
            [[maybe_unused]] auto r = ::read(release_[0], &b, 1);  // until the parent lets go
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release_[0]);
        char ok = 0;
        // The parent has just closed its copy of the write end. If the fork failed or the child
        // died before writing, no writer is left, the read returns 0 and locked_ stays false
        // instead of the constructor hanging.
        locked_ = ::read(ready[0], &ok, 1) == 1 && ok == 1;
        ::close(ready[0]);
    }
    // Closing the pipe comes first, since the child sits in its read until then and waitpid would
    // never return. Once the child has exited its lock is gone too, so the device is free when the
    // destructor is done.
    ~THolder() {
        // Without a child pid_ is still -1, and waitpid with -1 would wait for any child of the
        // test process, not just for one of this class.
        if (pid_ <= 0) return;
        ::close(release_[1]);
        ::waitpid(pid_, nullptr, 0);
    }
    bool Locked() const { return locked_; }
    int Pid() const { return pid_; }

private:
    // After the constructor the parent keeps only the write end, release_[1]. A process forked
    // later inherits a copy of it, which matters when two holders live at once.
    int release_[2] = {-1, -1};
    pid_t pid_ = -1;
    bool locked_ = false;
};

TEST(CliPorts, AllTellsWhyADeviceCannotBeOpened) {
    PtyPair free, busy;
    THolder holder(busy.SlavePath(), "minicom");
    ASSERT_TRUE(holder.Locked());
    // COM4 is locked and COM9 has no device, yet both are printed with their reason and the exit
    // status stays 0: a port that cannot be used is a result of the listing, not an error of the
    // command.
    auto r = RunCli({"ports", "--all"},
                    PortsValue({{2, free.SlavePath()}, {4, busy.SlavePath()}, {9, "/nonexistent/ttyUSB7"}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // The lock is read from the kernel's table of locks, not by opening; its
    // holder is named by its command.
    EXPECT_EQ(r.Out, "COM2 " + free.SlavePath() + " available\n" +
                         "COM4 " + busy.SlavePath() + " " + std::strerror(EBUSY) + ": held by minicom (PID " +
                         std::to_string(holder.Pid()) + ")\n" +
                         "COM9 /nonexistent/ttyUSB7 " + std::strerror(ENOENT) + "\n");
}

TEST(CliPorts, JsonForScriptsNamesTheHolderAndEscapesWhatDevicesSay) {
    PtyPair free, busy, odd;
    // The name holds a quotation mark, a backslash and the byte 1. The first two must come out
    // escaped and the last as a question mark, both in the problem text and in the command field.
    // Linux keeps at most 15 bytes of a process name; this one has 10, so it arrives uncut.
    THolder holder(busy.SlavePath(), "mini\"com\\\x01");
    ASSERT_TRUE(holder.Locked());
    // This child inherits the write end of holder's release pipe, so holder's child sees end of
    // file only after this one has ended. Locals are destroyed in reverse order, plain before
    // holder, which makes that work. With the two the other way round, holder's destructor would
    // block in waitpid.
    THolder plain(odd.SlavePath(), "minicom");
    ASSERT_TRUE(plain.Locked());
    auto r = RunCli({"ports", "--json"}, PortsValue({{2, free.SlavePath()}, {4, busy.SlavePath()}, {5, odd.SlavePath()},
                                                     {9, "/nonexistent/ttyUSB7"}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    std::string why;
    EXPECT_TRUE(ValidJson(r.Out, why)) << why << "\n" << r.Out;
    const std::string busyText = std::strerror(EBUSY);
    // Compared as one string, so the order of the keys, the spacing and the nulls are fixed as
    // well. The check with ValidJson would accept any other well-formed layout.
    EXPECT_EQ(r.Out,
              "[\n"
              "  {\"com\": \"COM2\", \"number\": 2, \"device\": \"" + free.SlavePath() +
                  "\", \"by_id\": null, \"vendor\": null, \"model\": null, \"serial\": null, \"usable\": true, "
                  "\"problem\": null, \"holder\": null},\n"
                  // A control code in a process name does not reach the output.
                  "  {\"com\": \"COM4\", \"number\": 4, \"device\": \"" + busy.SlavePath() +
                  "\", \"by_id\": null, \"vendor\": null, \"model\": null, \"serial\": null, \"usable\": false, "
                  "\"problem\": \"" + busyText + ": held by mini\\\"com\\\\? (PID " + std::to_string(holder.Pid()) +
                  ")\", \"holder\": {\"pid\": " + std::to_string(holder.Pid()) + ", \"command\": \"mini\\\"com\\\\?\"}},\n"
                  "  {\"com\": \"COM5\", \"number\": 5, \"device\": \"" + odd.SlavePath() +
                  "\", \"by_id\": null, \"vendor\": null, \"model\": null, \"serial\": null, \"usable\": false, "
                  "\"problem\": \"" + busyText + ": held by minicom (PID " + std::to_string(plain.Pid()) +
                  ")\", \"holder\": {\"pid\": " + std::to_string(plain.Pid()) + ", \"command\": \"minicom\"}},\n"
                  "  {\"com\": \"COM9\", \"number\": 9, \"device\": \"/nonexistent/ttyUSB7\", \"by_id\": null, "
                  "\"vendor\": null, \"model\": null, \"serial\": null, \"usable\": false, \"problem\": \"" +
                  std::strerror(ENOENT) + "\", \"holder\": null}\n"
              "]\n");

    r = RunCli({"ports", "--json"}, "");
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_EQ(r.Out, "[]\n");
    EXPECT_TRUE(ValidJson(r.Out, why)) << why;
    // COM2 is free and in the table, so the refusal comes from the combination of options alone.
    // It counts as a mistake in the command line, hence exit 1 and not the 3 of a port that cannot
    // be used.
    r = RunCli({"--port", "COM2", "ports", "--json"}, PortsValue({{2, free.SlavePath()}}));
    EXPECT_EQ(r.ExitCode, 1);
    EXPECT_EQ(r.Err, "kxvaze-cli: ports --json lists the whole table; it takes no --port\n");
}

TEST(JsonString, EscapesAndKeepsTheTextValid) {
    struct Row {
        std::string in, out;
    };
    // The length 5 keeps the text after the NUL, which a plain C string would lose. The literal
    // with the umlaut is split before its e, because a hex escape takes in every hex digit that
    // follows and 9F would run on into it. In the rows that are not UTF-8, each rejected byte
    // gives one replacement character, EF BF BD: C0 AF becomes two of them and ED A0 80 three.
    const Row rows[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"tab\there\nnew", "\"tab\\there\\nnew\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1b[31m", "\"\\u001b[31m\""},
        {"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93", "\"Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93\""},
        // Not UTF-8: a lone continuation byte, a cut sequence, an overlong slash, a surrogate.
        {"a\x80z", "\"a\xEF\xBF\xBDz\""},
        {"a\xC3", "\"a\xEF\xBF\xBD\""},
        {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(cli::JsonString(r.in), r.out);
        std::string why;
        EXPECT_TRUE(ValidJson(cli::JsonString(r.in), why)) << why;
    }
}

TEST(CliIdentify, PrintsWhatTheModuleReports) {
    TSimProcess sim({"--memory", "65536", "--block", "4096", "--firmware", "KX+ V1.30"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const std::string expected = "memory: 65536\nblock: 4096\nfirmware: KX+ V1.30\n";
    // Eight ports before the module's: the menu's scan would stop first.
    std::vector<std::unique_ptr<PtyPair>> others;
    std::vector<std::pair<int, std::string>> crowded;
    for (int p = 1; p <= 8; ++p) {
        // The table holds only the paths, so the pairs themselves are kept in others and live
        // through all the runs below.
        others.push_back(std::make_unique<PtyPair>());
        crowded.emplace_back(p, others.back()->SlavePath());
    }
    crowded.emplace_back(9, sim.DevicePath());
    struct Row {
        std::string port;
        std::string table;
    };
    const Row rows[] = {
        {"COM3", PortsValue({{3, sim.DevicePath()}})},
        {"3", PortsValue({{3, sim.DevicePath()}})},
        {sim.DevicePath(), ""},  // a path needs no table
        {"COM9", PortsValue(crowded)},
    };
    // One simulator serves the rows in turn, so each run must also leave the port and the module
    // fit for the next one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        auto r = RunCli({"--port", row.port, "identify"}, row.table);
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        EXPECT_EQ(r.Out, expected);
    }
}

TEST(CliIdentify, ADeviceLinkNamesThePortAsTheTableDoes) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    TempDir dir;
    // Stands in for /dev/serial/by-id/usb-...: a link to the device node.
    const std::string link = dir.File("usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // The table names the device node while --port gets a link to it, so the program has to follow
    // the link to see that they are one device. The second half shows the result: the message says
    // COM5, with the path as it was given in brackets.
    ASSERT_EQ(::symlink(sim.DevicePath().c_str(), link.c_str()), 0);
    auto r = RunCli({"--port", link, "identify"}, PortsValue({{5, sim.DevicePath()}}));
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    EXPECT_EQ(FirstLine(r.Out), "memory: 1048576");

    PtyPair held;
    ASSERT_EQ(::symlink(held.SlavePath().c_str(), dir.File("held").c_str()), 0);
    // Here the test process takes the lock itself, so the holder reported below is its own process
    // id under the name test_cli. Renaming the test binary would change the expected text.
    int holder = ::open(held.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    r = RunCli({"--port", dir.File("held"), "identify"}, PortsValue({{5, held.SlavePath()}}));
    ::close(holder);
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_EQ(FirstLine(r.Err), "kxvaze-cli: COM5 (" + dir.File("held") + "): " + std::strerror(EBUSY) +
                                    ": held by test_cli (PID " + std::to_string(::getpid()) + ")");
}

// A program that opens the port without any claim (a getty, a terminal
// program without flock or TIOCEXCL) is seen as well: the list says busy and
// names it, an open is refused with its name, and once it ends the port works.
TEST(CliIdentify, APortOpenInAnotherProgramIsBusyClaimOrNot) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const std::string table = PortsValue({{3, sim.DevicePath()}});
    {
        // Lives only in this inner block, so the last identify below it finds the port released.
        // Holds() is asserted before any run, since a child that had not opened the device yet
        // would leave the port free and the checks without meaning.
        THeldByChild other(sim.DevicePath());
        ASSERT_TRUE(other.Holds(sim.DevicePath()));
        const std::string busy = std::string(std::strerror(EBUSY)) + ": held by sleep (PID " +
                                 std::to_string(other.Pid()) + ")";
        auto r = RunCli({"ports", "--all"}, table);
        EXPECT_EQ(r.Out, "COM3 " + sim.DevicePath() + " " + busy + "\n");
        r = RunCli({"--port", "COM3", "identify"}, table);
        EXPECT_EQ(r.ExitCode, 3);
        EXPECT_EQ(FirstLine(r.Err), "kxvaze-cli: COM3 (" + sim.DevicePath() + "): " + busy);
    }
    auto r = RunCli({"--port", "COM3", "identify"}, table);
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
}

// Two programs started on one port at once: one talks to the module, the
// other says the port is busy, never that no module was found.
TEST(CliIdentify, OfTwoStartedAtOnceTheLoserSaysBusy) {
    TSimProcess sim;
    ASSERT_TRUE(sim.Started()) << sim.Error();
    const std::string table = PortsValue({{3, sim.DevicePath()}});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The async policy is needed for a real race. With the default policy the calls may be put
        // off until get() and run one after the other; both would then find a free port and
        // succeed.
        auto first = std::async(std::launch::async, [&] { return RunCli({"--port", "COM3", "identify"}, table); });
        auto second = std::async(std::launch::async, [&] { return RunCli({"--port", "COM3", "identify"}, table); });
        CliResult a = first.get(), b = second.get();
        // Exactly one of the two may succeed: two successes and two failures both stop the test
        // here, before a loser is picked.
        ASSERT_TRUE((a.ExitCode == 0) != (b.ExitCode == 0)) << a.Err << "|" << b.Err;
        const CliResult& loser = a.ExitCode == 0 ? b : a;
        EXPECT_EQ(loser.ExitCode, 3);
        EXPECT_NE(loser.Err.find(std::strerror(EBUSY)), std::string::npos) << loser.Err;
        EXPECT_EQ(loser.Err.find("Module not found!"), std::string::npos) << loser.Err;
    }
}

TEST(CliIdentify, OldFirmware) {
    TSimProcess sim({"--no-firmware"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto r = RunCli({"--port=" + sim.DevicePath(), "identify"}, "");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Missing firmware text does not make the identification fail: the sizes are still printed,
    // the exit status is 0, and a fixed notice takes the place of the version.
    EXPECT_EQ(r.Out, "memory: 1048576\nblock: 4096\nfirmware: Nicht erkannt! (Erst ab V1.11)\n");
}

TEST(CliIdentify, FirmwareTextWithoutControlBytes) {
    TSimProcess sim({"--firmware", "KX\x1b[2J\x07 V1\x7f.3"});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    auto r = RunCli({"--port=" + sim.DevicePath(), "identify"}, "");
    EXPECT_EQ(r.ExitCode, 0) << r.Err;
    // Escape, bell and delete are dropped without a replacement, while the printable rest of the
    // escape sequence stays: ESC [2J becomes [2J, which a terminal shows as text instead of
    // clearing the screen.
    EXPECT_EQ(r.Out, "memory: 1048576\nblock: 4096\nfirmware: KX[2J V1.3\n");
}

TEST(CliIdentify, NoPortOrNoModule) {
    PtyPair silent;
    struct Row {
        std::string port;
        std::string table;
        std::string firstLine;  // no port opened: not that no module answered
    };
    // All three cases exit 3, so only the message tells them apart. A path that is not in the
    // table is reported as COM1, with the path in brackets.
    const Row rows[] = {
        {"COM3", PortsValue({{3, silent.SlavePath()}}), "kxvaze-cli: Module not found!"},  // opens, nobody answers
        {"COM4", PortsValue({{3, silent.SlavePath()}}), "kxvaze-cli: COM4: no device for this port number"},
        {"/nonexistent/ttyUSB9", "",
         "kxvaze-cli: COM1 (/nonexistent/ttyUSB9): " + std::string(std::strerror(ENOENT))},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.port);
        auto r = RunCli({"--port", row.port, "identify"}, row.table);
        EXPECT_EQ(r.ExitCode, 3);
        EXPECT_EQ(FirstLine(r.Err), row.firstLine);
        // The prefix "kxvaze-cli: " is 12 characters long, so the message has to start at index
        // 12. In the other rows it must not appear anywhere in the error output, not only on the
        // first line.
        EXPECT_EQ(r.Err.find("Module not found!"), row.firstLine.find("Module") == std::string::npos ? std::string::npos : 12u);
        EXPECT_EQ(r.Out, "");
    }
}

// Every line of the error output carries the program's name, apart from
// the hint that points to --help.
void ExpectPrefixedLines(const std::string& err) {
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        // rfind with position 0 tests only the start of the line. An empty line fails the check
        // below, while an output with no lines at all passes.
        if (line.rfind("Try 'kxvaze-cli", 0) != 0) {
            EXPECT_EQ(line.rfind("kxvaze-cli: ", 0), 0u) << line;
        }
    }
}

TEST(CliUsage, ArgumentsAcrossTheCommands) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        std::string err;  // a line of the error output; "" for none
        std::string out;  // a part of the output; "" for none
    };
    const std::string version = std::string("kxvaze-cli ") + kVersion + "\n";
    // A request for help or the version wins over what else is wrong or missing: upload -h exits 0
    // although COM4 has no device and no project is named.
    const std::vector<Row> rows = {
        {{}, 1, "kxvaze-cli: no command given", ""},
        {{"frobnicate"}, 1, "kxvaze-cli: unknown command \"frobnicate\"", ""},
        {{"identify"}, 1, "kxvaze-cli: identify needs --port PORT", ""},
        {{"--port"}, 1, "kxvaze-cli: --port needs a value", ""},
        {{"identify", "--port"}, 1, "kxvaze-cli: --port needs a value", ""},
        {{"--bogus", "ports"}, 1, "kxvaze-cli: unknown option --bogus", ""},
        {{"ports", "--bogus=1"}, 1, "kxvaze-cli: unknown option --bogus", ""},
        {{"ports", "-x"}, 1, "kxvaze-cli: unknown option -x", ""},
        {{"ports", "extra"}, 1, "kxvaze-cli: ports: unexpected argument \"extra\"", ""},
        {{"ports", "--", "--all"}, 1, "kxvaze-cli: ports: unexpected argument \"--all\"", ""},
        {{"--port", "COM3", "ports", "--all"}, 1, "kxvaze-cli: ports --all lists the whole table; it takes no --port", ""},
        {{"--port", "COM0", "identify"}, 2, "kxvaze-cli: bad port \"COM0\": give COM1..COM256, 1..256 or a device path", ""},
        {{"identify", "--port=257"}, 2, "kxvaze-cli: bad port \"257\": give COM1..COM256, 1..256 or a device path", ""},
        {{"identify", "--port", "COMX"}, 2, "kxvaze-cli: bad port \"COMX\": give COM1..COM256, 1..256 or a device path", ""},
        // The port's value in either form, before or after the command.
        {{"--port", "COM4", "identify"}, 3, "kxvaze-cli: COM4: no device for this port number", ""},
        {{"--port=COM4", "identify"}, 3, "kxvaze-cli: COM4: no device for this port number", ""},
        {{"identify", "--port", "COM4"}, 3, "kxvaze-cli: COM4: no device for this port number", ""},
        {{"-q", "identify", "--port=COM4"}, 3, "kxvaze-cli: COM4: no device for this port number", ""},
        // "--" ends the options: "-in.wav" is a file name.
        {{"convert", "--", "-in.wav", "out.wav"}, 2, "", ""},
        {{"--version"}, 0, "", version},
        {{"ports", "--version"}, 0, "", version},
        {{"--help"}, 0, "", "Usage: kxvaze-cli [OPTIONS] COMMAND"},
        {{"download", "--help"}, 0, "", "Usage: kxvaze-cli --port PORT download PROJECT.KXP"},
        {{"--port", "COM4", "upload", "-h"}, 0, "", "Usage: kxvaze-cli --port PORT upload PROJECT.KXP"},
        {{"play", "--help"}, 0, "", "--seconds S"},
        {{"convert", "--help"}, 0, "", "--rate RATE"},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // COM3 leads to a path that does not exist and COM4 is not in the table, so no row can
        // reach a device. The rows that expect exit 3 for COM4 thereby prove that their form of
        // --port was understood, as a parsing mistake would exit 1.
        auto r = RunCli(row.args, PortsValue({{3, "/nonexistent/tty3"}}));
        EXPECT_EQ(r.ExitCode, row.exitCode) << r.Err;
        if (row.exitCode == 0) {
            EXPECT_EQ(r.Err, "");
        }
        else EXPECT_FALSE(r.Err.empty());
        if (!row.err.empty()) {
            // The line end is part of the search, so nothing may follow the expected text on its
            // line.
            EXPECT_NE(r.Err.find(row.err + "\n"), std::string::npos) << r.Err;
        }
        ExpectPrefixedLines(r.Err);
        if (row.out.empty()) {
            EXPECT_EQ(r.Out, "");
        }
        else EXPECT_NE(r.Out.find(row.out), std::string::npos) << r.Out;
    }
}

// Every value a command cannot take exits 2, as the help says; mistakes in
// the command line itself exit 1. No file is read or written for these.
TEST(CliUsage, ExitCodesAsTheHelpSaysForEveryBadValue) {
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        // What follows the program's name, possibly cut short: the rows with just
        // "servo-from-sound: " check the exit status and which command refused, not the wording.
        std::string says;
    };
    // A shortened option is matched against the options known at that place. --ver fits --verbose
    // and --version, and after download also --verify, so it is refused with all candidates
    // listed; --verb fits only --verbose and is taken. A new option that starts like an old one
    // can therefore change these rows.
    const std::vector<Row> rows = {
        {{"--port", "COM0", "ports"}, 2, "bad port \"COM0\""},
        {{"--port", "COMX", "identify"}, 2, "bad port \"COMX\""},
        {{"--port", "COM3", "play", "Z9"}, 2, "play: bad slot \"Z9\""},
        {{"--port", "COM3", "play", "A1", "--seconds", "abc"}, 2, "play: bad --seconds \"abc\""},
        {{"--port", "COM3", "play", "A1", "--seconds=3601"}, 2, "play: bad --seconds \"3601\""},
        {{"convert", "in.wav", "out.wav", "--rate", "8000"}, 2, "convert: the rate must be 15625 or 7812, not \"8000\""},
        {{"convert", "in.wav", "out.wav", "--dither", "white"}, 2, "convert: the dither must be none, tpdf or shaped"},
        {{"convert", "in.wav", "out.wav", "--fade-in", "-5"}, 2, "convert: --fade-in takes milliseconds"},
        {{"convert", "in.wav", "out.wav", "--fade-out", "1e3"}, 2, "convert: --fade-out takes milliseconds"},
        {{"split", "in.wav", "out.KXS", "--rate", "8000"}, 2, "split: the rate must be 15625 or 7812, not \"8000\""},
        {{"split", "in.wav", "out.KXS", "--dither", "white"}, 2, "split: the dither must be none, tpdf or shaped"},
        {{"split", "in.wav", "out.KXS", "--crossfade", "x"}, 2, "split: --crossfade takes milliseconds"},
        {{"split", "in.wav", "out.KXS", "--fade-in", "x"}, 2, "split: --fade-in takes milliseconds"},
        {{"split", "in.wav", "out.KXS", "--fade-out", "x"}, 2, "split: --fade-out takes milliseconds"},
        {{"split", "in.wav", "out.KXS", "--loop", "800"}, 2, "split: --loop takes START:END"},
        {{"split", "in.wav", "out.KXS", "--loop", "800:200"}, 2, "split: --loop: the end must lie after the start"},
        {{"render", "p.KXP", "A1", "o.wav", "--loops", "-1"}, 2, "render: bad --loops \"-1\""},
        {{"render", "p.KXP", "A1", "o.wav", "--loops", "100001"}, 2, "render: bad --loops \"100001\""},
        {{"render", "p.KXP", "Z9", "o.wav"}, 2, "render: bad slot \"Z9\""},
        {{"render", "p.wav", "A1", "o.wav"}, 2, "render: p.wav: give a project (.KXP) or a sample (.KXS)"},
        {{"servo-from-sound", "in.KXS", "o.srv", "--low", "x"}, 2, "servo-from-sound: bad --low \"x\""},
        {{"servo-from-sound", "in.KXS", "o.srv", "--high", "1.5"}, 2, "servo-from-sound: bad --high \"1.5\""},
        {{"servo-from-sound", "in.KXS", "o.srv", "--low", "126"}, 2, "servo-from-sound: "},
        {{"servo-from-sound", "in.KXS", "o.srv", "--threshold", "5"}, 2, "servo-from-sound: "},
        {{"servo-from-sound", "in.KXS", "o.srv", "--attack", "-1"}, 2, "servo-from-sound: "},
        {{"servo-from-sound", "in.KXS", "o.srv", "--release", "5001"}, 2, "servo-from-sound: "},
        {{"servo-from-sound", "in.KXS", "o.srv", "--lead", "2001"}, 2, "servo-from-sound: "},
        {{"--port", "COM3", "download", "a.KXP", "--switch-control", "--positions", "0,126,0"}, 2,
         "download: bad positions"},
        // Mistakes in the command line itself.
        {{"--port", "COM3", "download", "a.KXP", "--positions", "1,2,3"}, 1,
         "download: --positions needs --switch-control"},
        {{"--ver"}, 1, "option --ver is ambiguous: --verbose, --version"},
        {{"ports", "--ver"}, 1, "option --ver is ambiguous: --verbose, --version"},
        {{"--port", "COM3", "download", "a.KXP", "--ver"}, 1,
         "option --ver is ambiguous: --verbose, --version, --verify"},
        {{"--verb", "ports"}, 0, "no serial ports found"},  // a unique beginning is taken
        {{"convert", "in.wav", "out.wav", "--normalize=yes"}, 1, "--normalize takes no value"},
        {{"ports", "--all=1"}, 1, "--all takes no value"},
        {{"ports", "--bogus"}, 1, "unknown option --bogus"},
        // Neither would be honoured.
        {{"-q", "-v", "ports"}, 1, "-q and -v do not go together"},
        {{"-v", "ports", "--quiet"}, 1, "-q and -v do not go together"},
        {{"ports", "--verbose", "-q"}, 1, "-q and -v do not go together"},
        {{"-qv", "--port", "COM3", "identify"}, 1, "-q and -v do not go together"},
        {{"-q", "-q", "ports"}, 0, ""},
    };
    for (const auto& row : rows) {
        std::string joined;
        for (auto& a : row.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // Opening COM3 would fail with exit 3, as its device does not exist. The 2 expected for a
        // bad slot or bad seconds thus also shows that values are checked before the port is
        // opened.
        auto r = RunCli(row.args, PortsValue({{3, "/nonexistent/tty3"}}));
        EXPECT_EQ(r.ExitCode, row.exitCode) << r.Err;
        EXPECT_NE(r.Err.find("kxvaze-cli: " + row.says), std::string::npos) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
    // The help says so.
    const auto help = RunCli({"--help"}, "");
    // Ties the help text to the codes tested above. The spaces and the line end belong to the
    // match, so a new layout of the help fails here too.
    EXPECT_NE(help.Out.find("  2    bad argument value or invalid file\n"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("unknown or ambiguous option"), std::string::npos) << help.Out;
    EXPECT_NE(help.Out.find("errors only (not with -v)"), std::string::npos) << help.Out;
}

TEST(CliUsage, HelpExplainsCommandsPortsAndExitCodes) {
    auto r = RunCli({"--help"}, "");
    EXPECT_EQ(r.ExitCode, 0);
    // Each part is looked for on its own anywhere in the output, so the order and the wording
    // around it may change freely.
    for (const char* part : {"ports", "identify", "--port PORT", "COM<n>", "KXVAZE_PORTS", "/dev/ttyUSB0", "--version",
                             "0    success", "1    usage", "2    bad argument", "3    no such port", "4    transfer",
                             "130"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part;
    // A command's own help: its usage, its options and the exit codes.
    r = RunCli({"download", "--help"}, "");
    EXPECT_EQ(r.ExitCode, 0);
    for (const char* part : {"--switch-control", "--positions P,N,Z", "--verify", "--trace", "--port PORT",
                             "4    transfer"})
        EXPECT_NE(r.Out.find(part), std::string::npos) << part;
    // The name of another command must not turn up, which tells this help from the general one,
    // where identify was found above.
    EXPECT_EQ(r.Out.find("identify"), std::string::npos);
}

TEST(CliUsage, AResultThatCannotBeWrittenIsAFailure) {
    // On Linux every write to /dev/full fails as if the disk were full, which gives an output
    // error without filling anything.
    const int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    // The test's own standard output is swapped for a moment, so the original is kept here. It is
    // put back before the final checks, as otherwise their failure messages would go to /dev/full
    // and be lost.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(full, STDOUT_FILENO);
    // RunCli cannot serve here because it puts a temporary file on the program's standard output.
    // The shell started by std::system inherits the swapped descriptor and passes it on; only the
    // error output is redirected in the command.
    const int rc = std::system((std::string(KX_CLI_PATH) + " --version 2>/dev/null").c_str());
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    ::close(full);
    // std::system returns a wait status, not an exit code, so it has to be taken apart with these
    // macros. Any exit code but 0 will do.
    EXPECT_TRUE(WIFEXITED(rc));
    EXPECT_NE(WEXITSTATUS(rc), 0);
}

}  // namespace
}  // namespace kx::test
