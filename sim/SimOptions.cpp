#include "sim/SimOptions.h"

#include <charconv>
#include <cstring>

namespace kx {
namespace {

const char* kUsage =
    "Usage: kxvaze-sim [options]\n"
    "A simulated KX+ sound module on a pseudo-terminal. Prints the terminal's\n"
    "device path as its first line; point the program at it with\n"
    "KXVAZE_PORTS=1=<path> and choose COM1.\n"
    "\n"
    "  --memory N          module memory in bytes (default 1048576)\n"
    "  --block N           allocation block size in bytes (default 4096)\n"
    "  --firmware TEXT     firmware text, at most 31 characters (default \"KX+ Sim V1.20\")\n"
    "  --no-firmware       behave as an old firmware: no answer to the firmware query\n"
    "  --stop-after N      stop answering after N data blocks (recovers once the line is quiet)\n"
    "  --wrong-sum-at N    answer data block N with a wrong sum\n"
    "  --hang-up-at N      close the terminal at data block N\n"
    "  --corrupt OFFSET    store a different byte at this memory offset\n"
    "  --no-end-mark       a broken module: the last block of a slot keeps its last byte\n"
    "  --no-test-answer    no answer to the test play and stop codes\n"
    "  --paced             receive and send at the line rate of 57600 baud 8N1\n"
    "  --idle-reset-ms N   give up an exchange the PC left unfinished after N ms of\n"
    "                      quiet (default 3000; not while the data has reached the\n"
    "                      memory end, where the PC shows its message first)\n"
    "  --trace FILE        write every byte received and sent to FILE\n"
    "  --link PATH         keep a symlink to the terminal at PATH; after a hang-up a\n"
    "                      new terminal appears there (like a re-plugged adapter)\n"
    "  --help              this text\n"
    "Blocks are counted from 1 over the whole run: blocks of a download and frames\n"
    "of an upload alike.\n";

template <typename T>
bool ToNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

std::variant<SimOptions, SimUsage> ParseSimOptions(const std::vector<std::string>& args) {
    SimOptions o;
    auto error = [](const std::string& text) { return SimUsage{text + "\n" + kUsage, true}; };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") return SimUsage{kUsage, false};
        if (a == "--no-firmware") { o.Firmware.reset(); continue; }
        if (a == "--paced") { o.Paced = true; continue; }
        if (a == "--no-end-mark") { o.NoEndMark = true; continue; }
        if (a == "--no-test-answer") { o.NoTestAnswer = true; continue; }
        if (!value(v)) return error("kxvaze-sim: unknown option or missing value: " + a);
        bool ok = true;
        if (a == "--memory") {
            ok = ToNumber(v, o.MemorySize) && o.MemorySize > 0 && o.MemorySize <= (16u << 20);
        } else if (a == "--block") {
            ok = ToNumber(v, o.BlockSize);
        } else if (a == "--firmware") {
            ok = !v.empty() && v.size() <= 31 && v.find('\0') == std::string::npos;
            o.Firmware = v;
        } else if (a == "--stop-after") {
            ok = ToNumber(v, o.StopAfterBlocks) && o.StopAfterBlocks >= 0;
        } else if (a == "--wrong-sum-at") {
            ok = ToNumber(v, o.WrongSumAtBlock) && o.WrongSumAtBlock >= 1;
        } else if (a == "--hang-up-at") {
            ok = ToNumber(v, o.HangUpAtBlock) && o.HangUpAtBlock >= 1;
        } else if (a == "--corrupt") {
            ok = ToNumber(v, o.CorruptOffset) && o.CorruptOffset >= 0;
        } else if (a == "--idle-reset-ms") {
            ok = ToNumber(v, o.IdleResetMs) && o.IdleResetMs > 0;
        } else if (a == "--trace") {
            o.TracePath = v;
        } else if (a == "--link") {
            o.LinkPath = v;
        } else {
            return error("kxvaze-sim: unknown option: " + a);
        }
        if (!ok) return error("kxvaze-sim: bad value for " + a + ": " + v);
    }
    return o;
}

}  // namespace kx
