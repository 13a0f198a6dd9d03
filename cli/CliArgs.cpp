/*
 * Turns the words of a command line into a TParsedLine with getopt_long, and builds the help and
 * completion texts from the option and command tables that the parser also uses. ParseCommandLine
 * scans twice: up to the command's name, then over the words after it with that command's own
 * options added. Both scans write into one result, so what came before the name still counts after
 * it. Pass and Refused read getopt's global optind, optopt and optarg, which the next scan
 * overwrites. Action leaves Usage for Run only once the operand and port checks have passed.
 */
#include "CliArgs.h"
#include "CliTextWrap.h"

#include <getopt.h>

#include <sstream>

namespace kx::cli {

namespace {

// Options every command takes, before or after its name. Their getopt codes
// are below 256; a command's own options are numbered from kOwnOption.
enum : int {
    // The letters are also the short options, so -h and --help come back as the same code. The
    // options with no short form take small numbers that no letter uses.
    kOptPort = 1, kOptHelp = 'h', kOptQuiet = 'q', kOptVerbose = 'v', kOptVersion = 2, kOptCompletionTable = 3
};
// Above every character code, so a command's option can't be mistaken for a letter, ':' or '?'.
// The option at index 2 gets 258, and Pass subtracts 256 to find it again.
constexpr int kOwnOption = 256;

// Holds no closing null entry: the callers append to copies of it and CompletionTable prints each
// name. Pass adds the end that getopt needs.
const std::vector<option> kGlobalOptions = {
    {"port", required_argument, nullptr, kOptPort},   {"help", no_argument, nullptr, kOptHelp},
    {"quiet", no_argument, nullptr, kOptQuiet},       {"verbose", no_argument, nullptr, kOptVerbose},
    {"version", no_argument, nullptr, kOptVersion},
};

struct THelpRow {
    const char* Left;
    const char* Help;
};

const THelpRow kGlobalHelp[] = {
    {"--port PORT", "the module's port: COM<n> or <n> (1..256) as in the COM menu, or a device path "
                    "such as /dev/ttyUSB0 (used as COM1 for this run)"},
    {"-q, --quiet", "errors only (not with -v)"},
    {"-v, --verbose", "also the window's status texts (not with -q)"},
    {"-h, --help", "this text; after a command, that command's usage"},
    {"--version", "the program's version"},
};

const THelpRow kExitHelp[] = {
    {"0", "success"},
    {"1", "usage error (unknown command, unknown or ambiguous option, an argument missing or too many, "
          "options that do not go together)"},
    {"2", "bad argument value or invalid file"},
    {"3", "no such port, or no module answering on it"},
    {"4", "transfer error"},
    {"130", "interrupted by Ctrl-C (143 SIGTERM, 129 SIGHUP); a transfer ends after the block under way"},
};

// "  --name VALUE      what it does", the text wrapped under itself.
std::string OptionRow(const std::string& left, const std::string& help) {
    constexpr std::size_t kColumn = 18;
    std::string first = "  " + left;
    // "--port PORT" with its indent is 13 characters and gets 5 spaces to reach column 18. A
    // longer left side gets one space, and its following lines still start at column 18.
    first += std::string(first.size() < kColumn ? kColumn - first.size() : 1, ' ');
    return Wrapped(help, first, std::string(kColumn, ' '));
}

std::string GlobalHelp() {
    std::string h;
    for (const THelpRow& r : kGlobalHelp) h += OptionRow(r.Left, r.Help);
    return h;
}

std::string ExitHelp() {
    std::string h = "Exit status:\n";
    for (const THelpRow& r : kExitHelp) {
        std::string first = std::string("  ") + r.Left;
        first += std::string(first.size() < 7 ? 7 - first.size() : 1, ' ');
        h += Wrapped(r.Help, first, std::string(7, ' '));
    }
    return h;
}

// getopt works on a mutable char* array it may reorder.
struct TArgv {
    explicit TArgv(std::vector<std::string> words) : strings(std::move(words)) {
        // The pointers lead into the strings held here, so the strings must not be resized
        // afterwards, and a copy of this struct would still point into the one it was copied from.
        for (auto& s : strings) pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int Count() const { return int(strings.size()); }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// What getopt refused, as the user typed it.
std::string Refused(int code, const TArgv& argv, const std::vector<option>& options, bool missingValue) {
    // For a refused long option getopt has already stepped past the word, so it stands one before
    // optind.
    const std::string word = argv.pointers[std::size_t(optind - 1)];
    if (missingValue) {
        // optopt holds the code of the option that lacks its value. Looking it up gives the full
        // name even for a shortened one: "--po" is reported as --port.
        for (const option& o : options)
            if (o.val == optopt) return std::string("--") + o.name + " needs a value";
        return word + " needs a value";
    }
    // The test for "--" matters for "--quiet=1": getopt then sets optopt to 'q', although no short
    // option was typed.
    if (optopt != 0 && code == '?' && word.rfind("--", 0) != 0) return std::string("unknown option -") + char(optopt);
    const std::string typed = word.substr(0, word.find('='));
    // getopt takes a unique beginning of a long option; one that begins
    // several is named as such, with them.
    std::string candidates;
    int count = 0;
    // "--ver" begins both verbose and version, so count becomes 2 and the message lists
    // "--verbose, --version". The test of o.name skips the closing null entry.
    for (const option& o : options)
        if (o.name && typed.size() > 2 && std::string(o.name).rfind(typed.substr(2), 0) == 0) {
            candidates += std::string(count++ ? ", --" : "--") + o.name;
        }
    if (count > 1) return "option " + typed + " is ambiguous: " + candidates;
    // A single match with '=' in the word means a flag was given a value, as in "--quiet=1".
    if (count == 1 && word.find('=') != std::string::npos) return candidates + " takes no value";
    return "unknown option " + typed;
}

// One getopt_long pass; false with problem set when an option is refused.
// Runs until the first operand when stopAtOperand, else over everything.
bool Pass(TArgv& argv, const std::vector<option>& longOptions, bool stopAtOperand, TParsedLine& parsed,
          const TCliCommand* command) {
    std::vector<option> table = longOptions;
    table.push_back({nullptr, 0, nullptr, 0});
    // '+' stops the scan at the first operand, here the command's name. The ':' makes getopt
    // return ':' for a missing value, which keeps it apart from the '?' of an unknown option.
    const std::string shortOptions = std::string(stopAtOperand ? "+:" : ":") + "hqv";
    // The second scan runs over another array and without the '+'. Zero makes getopt drop its
    // saved position and read the mode again, which 1 would not do.
    optind = 0;  // a fresh scan (GNU)
    // getopt prints nothing itself; the message travels in Problem.
    opterr = 0;
    for (;;) {
        const int code = getopt_long(argv.Count(), argv.pointers.data(), shortOptions.c_str(), table.data(), nullptr);
        if (code == -1) return true;
        switch (code) {
            case kOptPort: parsed.Args.Port = optarg; break;
            // The scan goes on after this, so a bad option later in the same pass still ends in a
            // Problem. command is null in the first pass, which leaves the help without a command.
            case kOptHelp: parsed.Action = TParsedLine::TAction::Help; parsed.Command = command; break;
            case kOptQuiet:
            case kOptVerbose: {
                const TVerbosity asked = code == kOptQuiet ? TVerbosity::Quiet : TVerbosity::Verbose;
                // One of them would silently win over the other.
                if (parsed.Args.Verbosity != TVerbosity::Normal && parsed.Args.Verbosity != asked) {
                    parsed.Problem = "-q and -v do not go together";
                    return false;
                }
                // Kept in parsed across both passes, so -q before the command and -v after it are
                // refused too, while a repeated -q is accepted.
                parsed.Args.Verbosity = asked;
                break;
            }
            case kOptVersion: parsed.Action = TParsedLine::TAction::Version; break;
            case kOptCompletionTable: parsed.Action = TParsedLine::TAction::CompletionTable; break;
            case ':': parsed.Problem = Refused(code, argv, table, true); return false;
            case '?': parsed.Problem = Refused(code, argv, table, false); return false;
            default: {
                // Reached only in the second pass, since the first table has no codes from 256 up;
                // command is therefore not null here. A flag is stored with an empty text, and a
                // repeated option replaces its earlier value.
                const TCliOption& own = command->Options[std::size_t(code - kOwnOption)];
                parsed.Args.Options[own.Name] = optarg ? optarg : "";
            }
        }
    }
}

}  // namespace

// The first word is taken as the program's name, which getopt skips. An empty list gets one put
// in, and so ends as "no command given".
TParsedLine ParseCommandLine(const std::vector<std::string>& words) {
    TParsedLine parsed;
    // First the options before the command, up to its name.
    TArgv line(words.empty() ? std::vector<std::string>{"kxvaze-cli"} : words);
    std::vector<option> first = kGlobalOptions;
    // Accepted only before the command, and left out of the help texts because it isn't in the
    // global tables.
    first.push_back({"completion-table", no_argument, nullptr, kOptCompletionTable});
    if (!Pass(line, first, true, parsed, nullptr)) return parsed;
    // Returns before the command's name is looked at, so --help in front of an unknown command
    // still gives the help.
    if (parsed.Action != TParsedLine::TAction::Usage) return parsed;  // --help, --version
    if (optind >= line.Count()) {
        parsed.Problem = "no command given";
        return parsed;
    }
    const std::string name = line.pointers[std::size_t(optind)];
    for (const auto& c : CliCommands())
        if (name == c.Name) parsed.Command = &c;
    if (!parsed.Command) {
        parsed.Problem = "unknown command \"" + name + "\"";
        return parsed;
    }

    // Then the command's words, with its own options and the global ones.
    const TCliCommand& command = *parsed.Command;
    // Fills the place of the program's name, so that getopt starts at the first word after the
    // command.
    std::vector<std::string> rest{"kxvaze-cli " + name};
    for (int i = optind + 1; i < line.Count(); ++i) rest.push_back(line.pointers[std::size_t(i)]);
    std::vector<option> options = kGlobalOptions;
    for (std::size_t i = 0; i < command.Options.size(); ++i) {
        const TCliOption& o = command.Options[i];
        options.push_back({o.Name, o.ValueName ? required_argument : no_argument, nullptr, kOwnOption + int(i)});
    }
    TArgv tail(rest);
    if (!Pass(tail, options, false, parsed, &command)) return parsed;
    // Help for a command comes before the operand checks, so it needs neither operands nor a port.
    if (parsed.Action != TParsedLine::TAction::Usage) return parsed;
    // Without '+', getopt by default moves operands behind the options, so options may follow
    // operands and the operands keep their typed order.
    for (int i = optind; i < tail.Count(); ++i) parsed.Args.Args.push_back(tail.pointers[std::size_t(i)]);

    const int operands = int(parsed.Args.Args.size());
    if (operands < command.MinOperands) {
        parsed.Problem = name + ": " + command.OperandName + " missing";
    } else if (operands > command.MaxOperands) {
        // Names the first operand too many: with a maximum of 1 and three given, that is index 1,
        // the second.
        parsed.Problem = name + ": unexpected argument \"" + parsed.Args.Args[std::size_t(command.MaxOperands)] + "\"";
    } else if (command.NeedsPort && !parsed.Args.Port) {
        parsed.Problem = name + " needs --port PORT";
    } else {
        parsed.Action = TParsedLine::TAction::Run;
    }
    return parsed;
}

std::string HelpText() {
    std::ostringstream h;
    h << "Usage: kxvaze-cli [OPTIONS] COMMAND [ARGUMENTS]\n"
         "       kxvaze-cli COMMAND --help\n"
         "\n"
         "Talks to a KX+ sound module on a serial port, as the KX+Vaze window does.\n"
         "\n"
         "Commands:\n";
    // The list comes from the table the parser searches, so a command added there shows up here
    // too.
    for (const auto& c : CliCommands()) {
        h << Wrapped(c.Synopsis, "  ", "        ");
        h << Wrapped(c.Help, "      ", "      ");
    }
    h << "\nOptions (before or after the command):\n"
      << GlobalHelp()
      << "\n"
         "Port numbers name devices through this table:\n"
         "  COM1..COM32    /dev/ttyUSB0..31   (USB-serial adapters)\n"
         "  COM33..COM64   /dev/ttyACM0..31\n"
         "  COM65..COM256  /dev/ttyS0..191\n"
         "The environment variable KXVAZE_PORTS (\"3=/dev/pts/4,7=/dev/pts/5\") replaces\n"
         "the whole table; each number once, each device a terminal.\n"
         "\n"
         "A file a command writes gets the command's extension (.KXP, .KXS, .wav, .srv)\n"
         "when its name has none; a name with one is taken as given. For render and\n"
         "convert, OUT - is the standard output; IN - reads a sound from the standard\n"
         "input (convert, split).\n"
         "\n"
         "On a terminal a transfer shows one progress line; -q keeps it quiet.\n"
         "\n"
      << ExitHelp();
    return h.str();
}

std::string CommandHelpText(const TCliCommand& command) {
    std::ostringstream h;
    // The 18 spaces are the width of "Usage: kxvaze-cli ", which puts a wrapped synopsis under its
    // own start.
    h << Wrapped(command.Synopsis, "Usage: kxvaze-cli ", std::string(18, ' ')) << "\n" << Wrapped(command.Help, "", "");
    if (!command.Options.empty()) {
        h << "\nOptions of " << command.Name << ":\n";
        for (const TCliOption& o : command.Options)
            h << OptionRow(std::string("--") + o.Name + (o.ValueName ? std::string(" ") + o.ValueName : ""), o.Help);
    }
    h << "\nOptions of every command:\n" << GlobalHelp() << "\n" << ExitHelp();
    return h.str();
}

// One line per command, after a first line for the global options: "- --port=@port --help --quiet
// --verbose --version -q -v -h". A name without '=' is a flag; '=' with nothing behind it is a
// value without listed choices.
std::string CompletionTable() {
    std::ostringstream t;
    const auto options = [&t](const std::vector<option>& list, const TCliCommand* command) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            t << " --" << list[i].name;
            if (list[i].has_arg == no_argument) continue;
            t << "=";
            if (!command) t << (list[i].val == kOptPort ? "@port" : "");
            else if (const char* choices = command->Options[i].Choices) t << choices;
        }
    };
    t << "-";
    options(kGlobalOptions, nullptr);
    t << " -q -v -h\n";
    for (const auto& c : CliCommands()) {
        t << c.Name;
        std::vector<option> own;
        for (const TCliOption& o : c.Options)
            own.push_back({o.Name, o.ValueName ? required_argument : no_argument, nullptr, 0});
        options(own, &c);
        for (const char* kind : c.Operands) t << " " << kind;
        t << "\n";
    }
    return t.str();
}

}  // namespace kx::cli
