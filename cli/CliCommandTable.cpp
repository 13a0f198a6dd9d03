// The commands kxvaze-cli knows, in the order --help lists them.
#include "CliEntryPoints.h"

namespace kx::cli {

// Builds the whole table on the first call and hands every later caller the same one; the language
// makes that first build happen once even if two threads race for it. Both the dispatch and the
// help texts rest on these entries. The designated initializers must follow the order in which
// TCliCommand declares its members, or the code does not compile. A member left out takes its
// default: "ports" and "identify" give no operand counts, so both have a minimum and maximum of 0,
// and "identify" has no options of its own. A new entry's position here is its position in --help.
const std::vector<TCliCommand>& CliCommands() {
    // Option names are matched as plain strings: RunDownload asks for "switch-control" and
    // RunConvert for "rate", so a name changed on one side only still compiles and the option is
    // silently ignored. An option reads name, value name, help, choices. A nullptr value name
    // makes a flag, and missing choices mean any value: "rate" completes as --rate=15625|7812,
    // "seconds" as --seconds=, "all" as --all. NeedsPort and MinOperands are preconditions of the
    // commands: RunDownload dereferences the port and takes operand 0 without testing either.
    // Ranges such as 0 to 3600 stand only in the help text; the table has no field for them.
    static const std::vector<TCliCommand> commands = {
        {.Name = "ports",
         .Synopsis = "ports [--all | --json]",
         .Help = "List the serial ports as the COM menu does, without opening any: one line\n"
         "\"COM<n> <device> [vendor model (serial)] [/dev/serial/by-id/...]\" each (at most 8).\n"
         "Ports this user may not open go to the error output with the reason. With --all:\n"
         "every device of the port table and whether it can be used (\"available\", or why\n"
         "not: no UART behind it, permission denied, busy and by which program, ...). With\n"
         "--json: the same as a JSON array for scripts, an object a device with \"com\",\n"
         "\"number\", \"device\", \"by_id\", \"vendor\", \"model\", \"serial\", \"usable\", \"problem\" and\n"
         "\"holder\" ({\"pid\", \"command\"} of the program holding a busy port), null where\n"
         "unknown.",
         .NeedsPort = false,
         .Run = RunPorts,
         .Options = {{"all", nullptr, "every device of the port table"},
                     {"json", nullptr, "every device of the port table, as JSON"}}},
        {.Name = "identify",
         .Synopsis = "--port PORT identify",
         .Help = "Choose PORT as the COM menu does and detect the module; prints its memory size,\n"
         "block size and firmware text.",
         .NeedsPort = true,
         .Run = RunIdentify},
        {.Name = "play",
         .Synopsis = "--port PORT play SLOT [--seconds S]",
         .Help = "Detect the module, make it play SLOT (A1, A2, B1, B2, A3) for S seconds (default 2), then stop it.",
         .NeedsPort = true,
         .Run = RunPlay,
         .Options = {{"seconds", "S", "how long it plays, 0 to 3600 (default 2)"}},
         .MinOperands = 1,
         .MaxOperands = 1,
         .OperandName = "SLOT",
         .Operands = {"slot"}},
        {.Name = "convert",
         .Synopsis = "convert INPUT OUTPUT.wav [--rate 15625|7812] [--normalize] [--dither none|tpdf|shaped] [--fade-in MS] "
         "[--fade-out MS]",
         .Help = "Turn a sound file (WAV of any depth and channel count, FLAC, OGG) into the module's\n"
         "format: 8-bit mono at 15625 Hz (default) or 7812 Hz, channels mixed down, resampled;\n"
         "--normalize brings the loudest sample to full scale. The 8-bit rounding is dithered\n"
         "(tpdf by default) so that quiet parts turn into soft noise, not distortion.\n"
         "OUTPUT without an extension gets .wav; - is the standard output, INPUT - the\n"
         "standard input.",
         .NeedsPort = false,
         .Run = RunConvert,
         .Options = {{"rate", "RATE", "15625 (default) or 7812", "15625|7812"},
          {"normalize", nullptr, "loudest sample to full scale"},
          {"dither", "KIND", "none, tpdf (default) or shaped (noise moved below ~1 kHz, where hearing is least keen)", "none|tpdf|shaped"},
          {"fade-in", "MS", "fade the start in over MS milliseconds"},
          {"fade-out", "MS", "fade the end out over MS milliseconds"}},
         .MinOperands = 2,
         .MaxOperands = 2,
         .OperandName = "INPUT and OUTPUT.wav",
         .Operands = {"file", "wav"}},
        {.Name = "split",
         .Synopsis = "split IN OUT.KXS [--loop START:END | --auto] [--crossfade MS] [--rate 15625|7812] "
         "[--dither none|tpdf|shaped] [--fade-in MS] [--fade-out MS] [--normalize] [--candidates N] "
         "[--decay-ramp auto|on|off]",
         .Help = "Cut a sound file into start, loop and end and write them as a \"3 phases loop\"\n"
         "sample at the rate (default 15625). Times are milliseconds (\"200\", \"12.5ms\") or\n"
         "samples at the rate (\"3125smp\"). Without --loop and --auto, every loop length over the\n"
         "part where the sound holds is tried, judged over 120 ms after the seam (beating,\n"
         "vibrato), by the spectrum and by the level, and the best is refined to rising zero\n"
         "crossings where the seam bends least, as the dialog's Find loop points does; --candidates N\n"
         "prints the N best with their scores. --auto moves the borders (--loop's, or the middle\n"
         "three fifths) by up to 100 ms to the best seam nearby. --decay-ramp ramps the\n"
         "gain across the loop so that a decaying sound does not step at the seam (auto: when it\n"
         "would step by more than 1 dB; the default without --auto, off with it). --crossfade blends the\n"
         "loop's last MS with what comes before its start, and the end phase's first MS with\n"
         "what the loop ends on. Prints the loop points and the seam quality (1 = the same\n"
         "waveform). OUT without an extension gets .KXS; IN - reads the standard input.",
         .NeedsPort = false,
         .Run = RunSplit,
         .Options = {{"loop", "START:END", "the loop's borders (with --auto: where the search starts)"},
          {"auto", nullptr, "move the borders by up to 100 ms to the best seam nearby"},
          {"crossfade", "MS", "crossfade length, 0 (default) for none"},
          {"rate", "RATE", "15625 (default) or 7812", "15625|7812"},
          {"dither", "KIND", "none, tpdf (default) or shaped", "none|tpdf|shaped"},
          {"fade-in", "MS", "fade the start phase in"},
          {"fade-out", "MS", "fade the end phase out"},
          {"normalize", nullptr, "loudest sample to full scale"},
          {"candidates", "N", "print the N best loops with their scores (1..100)"},
          {"decay-ramp", "WHEN", "auto, on or off (default auto, off with --auto)", "auto|on|off"}},
         .MinOperands = 2,
         .MaxOperands = 2,
         .OperandName = "IN and OUT.KXS",
         .Operands = {"file", "KXS"}},
        {.Name = "render",
         .Synopsis = "render PROJECT.KXP|SAMPLE.KXS SLOT OUT.wav [--loops N]",
         .Help = "Write what \"Play on PC\" plays for SLOT (A1, A2, B1, B2, A3) of the project or sample\n"
         "as a WAV file at the slot's rate: phase 1, the loop N times (default 1), phase 3.\n"
         "A sample is loaded into SLOT as \"Load sample\" does. OUT without an extension\n"
         "gets .wav; - is the standard output.",
         .NeedsPort = false,
         .Run = RunRender,
         .Options = {{"loops", "N", "how often the loop plays, 0 to 100000 (default 1)"}},
         .MinOperands = 3,
         .MaxOperands = 3,
         .OperandName = "PROJECT.KXP or SAMPLE.KXS, SLOT and OUT.wav",
         .Operands = {"KXP|KXS", "slot", "wav"}},
        {.Name = "servo-from-sound",
         .Synopsis = "servo-from-sound IN OUT.srv [--low PERCENT] [--high PERCENT] [--band LO-HI] [--span DB] "
         "[--threshold DB] [--attack MS] [--release MS] [--lag MS] [--hiss-gate] [--invert]",
         .Help = "Make A1's servo curve from a sound, as \"Servo from sound...\" does, and write it as the\n"
         "servo companion file OUT.srv. IN is a sample (.KXS), a project (.KXP, its A1) or a module\n"
         "WAV. The jaw follows the loudness of the voice band (--band, default 500-1500 Hz: open\n"
         "on vowels, nearly closed on m, b, p), with --attack and --release (ms, default 7 and 25),\n"
         "averaged over each page. It reaches --high (default 100) on the loud pages and rests at\n"
         "--low (default -100) --span dB below them (default 25) and below --threshold (dB, default\n"
         "-60). --hiss-gate closes it on hiss (s, sh, f) more than twice as loud as the band.\n"
         "--lag (ms, default 100; --lead is the same) is how late the servo follows: the curve runs\n"
         "that much ahead, 0 for an ideal servo. --invert swaps rest and loud.",
         .NeedsPort = false,
         .Run = RunServoFromSound,
         .Options = {{"low", "PERCENT", "where the servo rests, -125..125 (default -100)"},
          {"high", "PERCENT", "where it goes on the loud pages, -125..125 (default 100)"},
          {"band", "LO-HI", "the voice band in Hz (default 500-1500)"},
          {"span", "DB", "the servo's way in dB below the loud pages, 1..90 (default 25)"},
          {"threshold", "DB", "quieter counts as silence, -90..0 (default -60)"},
          {"attack", "MS", "how fast the jaw follows a rise, 0..5000 (default 7)"},
          {"release", "MS", "how fast it follows a fall, 0..5000 (default 25)"},
          {"lag", "MS", "the servo's lag, 0..2000 (default 100); the curve runs that much ahead"},
          {"lead", "MS", "the same as --lag"},
          {"hiss-gate", nullptr, "hiss (s, sh, f) louder than the band closes the jaw"},
          {"invert", nullptr, "loud towards --low, silence at --high"}},
         .MinOperands = 2,
         .MaxOperands = 2,
         .OperandName = "IN and OUT.srv",
         .Operands = {"KXS|KXP|wav", "srv"}},
        {.Name = "download",
         .Synopsis = "--port PORT download PROJECT.KXP [--switch-control] [--positions P,N,Z] [--verify] [--trace]",
         .Help = "Load the project as \"Load Project\" does and send it as \"Download samples\" does.\n"
         "--switch-control chooses \"Switch Control\" first (the module must report a firmware\n"
         "text); --positions sets its three switch positions in percent, -125..125 (default\n"
         "0,0,0). --verify reads every slot back and names the first byte that differs.\n"
         "--trace writes every byte sent (->) and received (<-) to the error output.",
         .NeedsPort = true,
         .Run = RunDownload,
         .Options = {{"switch-control", nullptr, "choose Switch Control before the download"},
          {"positions", "P,N,Z", "the three switch positions in percent"},
          {"verify", nullptr, "read every slot back and compare"},
          {"trace", nullptr, "every byte sent and received, on the error output"}},
         .MinOperands = 1,
         .MaxOperands = 1,
         .OperandName = "PROJECT.KXP",
         .Operands = {"KXP"}},
        {.Name = "upload",
         .Synopsis = "--port PORT upload PROJECT.KXP [--trace]",
         .Help = "\"Upload all samples\", then \"Save Project\" to PROJECT.KXP. In switch control the\n"
         "three switch positions, which a project does not hold, are printed. The file is\n"
         "checked first: one that cannot be written stops the command before anything is sent.\n"
         "When a slot fails, the slots that were read are saved all the same (a failed one as\n"
         "the window shows it after the error), each failed slot is named, and the exit is 4;\n"
         "when no slot came back, nothing is saved.",
         .NeedsPort = true,
         .Run = RunUpload,
         .Options = {{"trace", nullptr, "every byte sent and received, on the error output"}},
         .MinOperands = 1,
         .MaxOperands = 1,
         .OperandName = "PROJECT.KXP",
         .Operands = {"KXP"}},
    };
    // Returned by reference, so nothing is copied and the address of an entry stays good until the
    // program's static objects are destroyed. TParsedLine::Command is a bare pointer to a command
    // and needs just that; since the vector is const, no later insertion can move the entries.
    // Keep Operands in step with the counts when editing: "render" takes exactly 3 operands and
    // describes 3, "KXP|KXS", "slot" and "wav", in the order they are typed. Adjacent string
    // literals join without a separator, so a Help line needs its own \n and a Synopsis piece its
    // trailing space.
    return commands;
}

}  // namespace kx::cli
