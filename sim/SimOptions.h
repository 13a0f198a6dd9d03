// Command-line options of kxvaze-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kx {

struct SimOptions {
    std::uint32_t MemorySize = 1048576;
    std::uint16_t BlockSize = 4096;
    std::optional<std::string> Firmware = std::string("KX+ Sim V1.20");  // nullopt: old firmware, no reply
    // Faults; blocks are counted from 1 over the whole run, download blocks
    // received and upload frames requested alike. Each fault fires once.
    int StopAfterBlocks = -1;  // answer nothing after this many blocks
    int WrongSumAtBlock = -1;  // answer this block with a wrong sum
    int HangUpAtBlock = -1;    // close the terminal instead of handling this block
    long CorruptOffset = -1;   // store a different byte at this memory offset
    bool Paced = false;        // 57600 baud 8N1 for everything received and sent
    bool NoEndMark = false;    // a broken module: a slot's last block does not end with 00
    int BadReadSlot = -1;      // no block of this slot's read-back ends it (slot code 0..4)
    bool NoTestAnswer = false; // a module that plays and stops without answering
    int IdentifyDelayMs = 0;   // a slow module: the identify reply comes this late
    int SlotEndDelayMs = 0;    // a slow module: the answer to a slot's end comes this late
    int HangUpAfterPlayMs = -1; // close the terminal this long after a test play command
    std::string TracePath;     // a line per exchange: "RX hex..." / "TX hex..."
    std::string LinkPath;      // keep a symlink to the current terminal here
    int MuteRecoveryMs = 1000; // after a stop, a quiet line this long brings the module back
    int IdleResetMs = 3000;    // an exchange left unfinished this long is given up
    int ReplugMs = 500;        // after a hang-up with a link, the new terminal comes this late
};

// The parsed options, or the text to print (help or error). Help is
// returned as the second alternative with ok = true.
struct SimUsage {
    std::string Text;
    bool IsError = false;
};
std::variant<SimOptions, SimUsage> ParseSimOptions(const std::vector<std::string>& args);

// Every long option the parser takes, "--memory", ... (for the checks of the
// manual page and the help against it).
std::vector<std::string> SimOptionNames();

}  // namespace kx
