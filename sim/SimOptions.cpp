/*
 * Turns the command line into a SimOptions, or into a text for main to print. One option table
 * feeds both getopt_long and the list of names, so the parser and that list cannot drift apart;
 * the usage text is written by hand and has to follow. The parser copies the words into an array
 * getopt may reorder, stores and checks one option per round, and returns at the first help,
 * version or error. It works through getopt's global variables, so two threads must not parse at
 * once.
 */
#include "sim/SimOptions.h"
#include "model/SlotNames.h"

#include "platform/Version.h"

#include <charconv>
#include <getopt.h>
#include <cstring>

namespace kx {
namespace {

// The defaults quoted here repeat the initial values in SimOptions, such as 3000 for IdleResetMs.
// Nothing ties the two together, so a change to one needs the same change here.
const char* kUsage =
    "Usage: kxvaze-sim [options]\n"
    "A simulated KX+ sound module on a pseudo-terminal. Prints the terminal's\n"
    "device path as its first line; point the program at it with\n"
    "KXVAZE_PORTS=1=<path> and choose COM1.\n"
    "\n"
    "  --memory N          module memory in bytes (default 1048576)\n"
    "  --block N           allocation block size in bytes (default 4096)\n"
    "  --firmware TEXT     firmware text, at most 31 characters\n"
    "                      (default \"KX+ Sim V1.20\")\n"
    "  --no-firmware       behave as an old firmware: no answer to the firmware query\n"
    "  --stop-after N      stop answering after N data blocks (recovers once the\n"
    "                      line is quiet)\n"
    "  --wrong-sum-at N    answer data block N with a wrong sum\n"
    "  --hang-up-at N      close the terminal at data block N\n"
    "  --corrupt OFFSET    store a different byte at this memory offset\n"
    "  --no-end-mark       a broken module: the last block of a slot keeps its last\n"
    "                      byte\n"
    "  --bad-read SLOT     no block of a read-back of SLOT (A1, A2, B1, B2, A3) ends\n"
    "                      with 00: the computer finds its data corrupt\n"
    "  --no-test-answer    no answer to the test play and stop codes\n"
    "  --identify-delay MS a slow module: answer the identify this late\n"
    "  --slot-end-delay MS a slow module: answer the end of a slot's data this\n"
    "                      late\n"
    "  --hang-up-after-play MS\n"
    "                      close the terminal MS ms after a test play command\n"
    "  --paced             receive and send at the line rate of 57600 baud 8N1\n"
    "                      (SIGUSR1 turns this on while it runs)\n"
    "  --idle-reset-ms N   give up an exchange the PC left unfinished after N ms of\n"
    "                      quiet (default 3000; not while the data has reached the\n"
    "                      memory end, where the PC shows its message first)\n"
    "  --trace FILE        write every byte received and sent to FILE (RX/TX lines),\n"
    "                      and a CLOSED line when the PC side's last close came\n"
    "  --link PATH         keep a symlink to the terminal at PATH; after a hang-up a\n"
    "                      new terminal appears there (like a re-plugged adapter)\n"
    "  -h, --help          this text\n"
    "  --version           the program's version\n"
    "Values may follow as --memory=N or --memory N.\n"
    "Blocks are counted from 1 over the whole run: blocks of a download and frames\n"
    "of an upload alike.\n";

// Succeeds only if the whole text is a number that fits T. "12x" stops before the x, so p differs
// from end; an empty text, a leading space or a plus sign fails, and so does a minus sign when T
// is unsigned. With "12x" out has already been written, so a caller must not use it after false.
template <typename T>
bool ToNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// The options, for the parser and for SimOptionNames.
enum : int {
    // Counting from 256 keeps these codes above every character, so none can be taken for the 'h',
    // ':' or '?' that getopt_long also returns.
    kMemory = 256, kBlock, kFirmware, kNoFirmware, kStopAfter, kWrongSumAt, kHangUpAt, kCorrupt, kNoEndMark,
    kPaced, kIdleResetMs, kTrace, kLink, kShowVersion, kNoTestAnswer, kIdentifyDelay, kSlotEndDelay,
    kBadRead, kHangUpAfterPlay,
};
// With a null flag pointer in each row, getopt_long returns the row's code. "help" returns 'h',
// the same as the short option, so one test covers both. The row of nulls ends getopt's search as
// well as the loop in SimOptionNames, and must stay last.
const option kOptions[] = {
    {"memory", required_argument, nullptr, kMemory},       {"block", required_argument, nullptr, kBlock},
    {"firmware", required_argument, nullptr, kFirmware},   {"no-firmware", no_argument, nullptr, kNoFirmware},
    {"stop-after", required_argument, nullptr, kStopAfter},
    {"wrong-sum-at", required_argument, nullptr, kWrongSumAt},
    {"hang-up-at", required_argument, nullptr, kHangUpAt}, {"corrupt", required_argument, nullptr, kCorrupt},
    {"no-end-mark", no_argument, nullptr, kNoEndMark},     {"paced", no_argument, nullptr, kPaced},
    {"idle-reset-ms", required_argument, nullptr, kIdleResetMs},
    {"trace", required_argument, nullptr, kTrace},         {"link", required_argument, nullptr, kLink},
    {"no-test-answer", no_argument, nullptr, kNoTestAnswer},
    {"identify-delay", required_argument, nullptr, kIdentifyDelay},
    {"slot-end-delay", required_argument, nullptr, kSlotEndDelay},
    {"bad-read", required_argument, nullptr, kBadRead},
    {"hang-up-after-play", required_argument, nullptr, kHangUpAfterPlay},
    {"help", no_argument, nullptr, 'h'},                   {"version", no_argument, nullptr, kShowVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

std::vector<std::string> SimOptionNames() {
    std::vector<std::string> names;
    for (const option* o = kOptions; o->name; ++o) names.push_back(std::string("--") + o->name);
    return names;
}

// A repeated option overwrites the earlier one, so "--firmware X --no-firmware" leaves no firmware
// text. Options are judged from left to right: "--memory 0 --help" gives the error, not the help.
std::variant<SimOptions, SimUsage> ParseSimOptions(const std::vector<std::string>& args) {
    auto error = [](const std::string& text) {
        return SimUsage{"kxvaze-sim: " + text + "\nTry 'kxvaze-sim --help'.\n", true};
    };
    // getopt works on a char* array it may reorder.
    std::vector<std::string> words{"kxvaze-sim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings themselves, so words must be complete by now: another
    // insertion could move the strings and leave argv dangling.
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    SimOptions o;
    // Without this a second call in the same process would go on from where the last scan ended.
    // With opterr at 0 getopt prints nothing itself, and the texts come from error().
    optind = 0;  // a fresh scan (GNU)
    opterr = 0;
    for (;;) {
        // The leading colon makes a missing value come back as ':' instead of '?', which gives it
        // a message of its own.
        const int code = getopt_long(int(words.size()), argv.data(), ":h", kOptions, nullptr);
        if (code == -1) break;
        const std::string word = argv[std::size_t(optind - 1)];
        if (code == 'h') return SimUsage{kUsage, false};
        if (code == kShowVersion) return SimUsage{std::string("kxvaze-sim ") + kx::kVersion + "\n", false};
        if (code == ':') return error(word + " needs a value");
        if (code == '?') return error("unknown option " + word.substr(0, word.find('=')));
        // optarg is null for an option without a value, and a std::string must not be built from
        // null.
        const std::string v = optarg ? optarg : "";
        bool ok = true;
        switch (code) {
            // The upper limit is 16 * 1048576 = 16777216 bytes. The range is looked at only once
            // the number has been read.
            case kMemory: ok = ToNumber(v, o.MemorySize) && o.MemorySize > 0 && o.MemorySize <= (16u << 20); break;
            case kBlock: ok = ToNumber(v, o.BlockSize); break;
            case kFirmware:
                // The module sends a 00 after the text, so the longest answer is 32 bytes.
                ok = !v.empty() && v.size() <= 31;
                o.Firmware = v;
                break;
            case kNoFirmware: o.Firmware.reset(); break;
            // 0 is allowed here because CountBlock compares with "greater than": 0 silences the
            // module at block 1, 2 at block 3. The next two faults compare for equality with a
            // count that starts at 1, so 0 would never match.
            case kStopAfter: ok = ToNumber(v, o.StopAfterBlocks) && o.StopAfterBlocks >= 0; break;
            case kWrongSumAt: ok = ToNumber(v, o.WrongSumAtBlock) && o.WrongSumAtBlock >= 1; break;
            case kHangUpAt: ok = ToNumber(v, o.HangUpAtBlock) && o.HangUpAtBlock >= 1; break;
            case kCorrupt: ok = ToNumber(v, o.CorruptOffset) && o.CorruptOffset >= 0; break;
            case kNoEndMark: o.NoEndMark = true; break;
            case kPaced: o.Paced = true; break;
            case kNoTestAnswer: o.NoTestAnswer = true; break;
            case kIdentifyDelay: ok = ToNumber(v, o.IdentifyDelayMs) && o.IdentifyDelayMs >= 0; break;
            case kSlotEndDelay: ok = ToNumber(v, o.SlotEndDelayMs) && o.SlotEndDelayMs >= 0; break;
            case kBadRead:
                // The module compares this with its slot codes, which start at 0, hence the minus
                // 1. A SlotNumber below 1 is refused.
                o.BadReadSlot = SlotNumber(v) - 1;
                ok = o.BadReadSlot >= 0;
                break;
            case kHangUpAfterPlay: ok = ToNumber(v, o.HangUpAfterPlayMs) && o.HangUpAfterPlayMs >= 0; break;
            case kIdleResetMs: ok = ToNumber(v, o.IdleResetMs) && o.IdleResetMs > 0; break;
            case kTrace: o.TracePath = v; break;
            case kLink: o.LinkPath = v; break;
        }
        if (!ok) return error("bad value for " + word.substr(0, word.find('=')) + ": " + v);
    }
    // GNU getopt moves words that are no options to the end, so they are reported only after the
    // options have been handled.
    if (optind < int(words.size())) return error(std::string("unexpected argument \"") + argv[std::size_t(optind)] + "\"");
    return o;
}

}  // namespace kx
