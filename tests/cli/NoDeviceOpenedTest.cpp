// Starting the window and listing the ports open no serial device: an open
// raises DTR and RTS and resets boards on other lines. Counted with strace
// on the built-in table, so the machine's own ports are what is looked at.
#include "CliRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <unistd.h>

namespace kx::test {
namespace {

std::string Strace() {
    for (const char* p : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
        if (::access(p, X_OK) == 0) return p;
    return {};
}

// The serial devices the traced program tried to open, failed tries
// included; reading the by-id folder is no open of a device.
std::vector<std::string> SerialOpens(const std::string& traceFile) {
    static const std::regex serialOpen(R"re(open(at)?\(.*"(/dev/(tty(USB|ACM|S)[0-9]+|serial/[^"]*))")re");
    std::vector<std::string> opened;
    std::ifstream trace(traceFile);
    for (std::string line; std::getline(trace, line);) {
        std::smatch m;
        if (line.find("O_DIRECTORY") != std::string::npos) continue;
        if (std::regex_search(line, m, serialOpen)) opened.push_back(m[2]);
    }
    return opened;
}

struct Traced {
    CliResult Run;
    std::vector<std::string> SerialOpens;
    int Opens = 0;  // of any file: the trace worked
    bool Traced = false;
};

Traced RunTraced(const std::vector<std::string>& argv) {
    Traced t;
    const TempDir tmp;
    const std::string trace = tmp.File("open-trace");
    std::vector<std::string> full{Strace(), "-f", "-e", "trace=open,openat", "-o", trace};
    full.insert(full.end(), argv.begin(), argv.end());
    t.Run = RunProgram(full, std::nullopt);
    std::ifstream probe(trace);
    t.Traced = probe.good() && t.Run.Err.find("PTRACE_TRACEME") == std::string::npos;
    t.SerialOpens = SerialOpens(trace);
    std::ifstream all(trace);
    for (std::string line; std::getline(all, line);) t.Opens += line.find("open") != std::string::npos;
    return t;
}

TEST(NoDeviceOpened, PortsListsWithoutOpening) {
    if (Strace().empty()) GTEST_SKIP() << "strace is not installed";
    auto t = RunTraced({KX_CLI_PATH, "ports"});
    if (!t.Traced) GTEST_SKIP() << "this machine does not allow tracing: " << t.Run.Err;
    EXPECT_EQ(t.Run.ExitCode, 0) << t.Run.Err;
    EXPECT_GT(t.Opens, 0) << "nothing was traced";
    EXPECT_EQ(t.SerialOpens, std::vector<std::string>{});
}

TEST(NoDeviceOpened, AllListsWithoutOpening) {
    if (Strace().empty()) GTEST_SKIP() << "strace is not installed";
    auto t = RunTraced({KX_CLI_PATH, "ports", "--all"});
    if (!t.Traced) GTEST_SKIP() << "this machine does not allow tracing: " << t.Run.Err;
    EXPECT_EQ(t.Run.ExitCode, 0) << t.Run.Err;
    EXPECT_GT(t.Opens, 0) << "nothing was traced";
    EXPECT_EQ(t.SerialOpens, std::vector<std::string>{});
}

#ifdef KX_WINDOW_PATH
TEST(NoDeviceOpened, TheWindowStartsWithoutOpening) {
    if (Strace().empty()) GTEST_SKIP() << "strace is not installed";
    const TempDir tmp;
    auto t = RunTraced({KX_WINDOW_PATH, "--screenshot", tmp.File("shot.png")});
    if (!t.Traced) GTEST_SKIP() << "this machine does not allow tracing: " << t.Run.Err;
    EXPECT_EQ(t.Run.ExitCode, 0) << t.Run.Err;
    EXPECT_GT(t.Opens, 0) << "nothing was traced";
    EXPECT_EQ(t.SerialOpens, std::vector<std::string>{});
}
#endif

}  // namespace
}  // namespace kx::test
