// The help, the manual pages and the shell completion against the programs'
// own option tables: no command or option may be missing from any of them.
#include "CliRun.h"
#include "PtyPair.h"

#include "cli/CliArgs.h"
#include "cli/CliCommandTypes.h"
#include "sim/SimOptions.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace kx::test {
namespace {

using Names = std::set<std::string>;

// The long options named in a text ("--rate", "--fade-in").
Names OptionsIn(const std::string& text) {
    // A set drops repeats and order, so an option mentioned five times in a page counts once and
    // two texts can be compared with ==.
    Names names;
    // The last character must be a letter or digit, so "--port=PORT" gives "--port" and a dash at
    // the end of a word is left out. Short options such as "-q" do not match, nor does a long name
    // of a single letter.
    static const std::regex option("--[a-z][a-z0-9-]*[a-z0-9]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

// A manual page as it reads: groff's font changes out, "\-" a minus.
std::string ManText(const std::string& page) {
    std::string t = ReadText(std::string(KX_SOURCE_DIR) + "/packaging/man/" + page);
    // Both replacements are needed before OptionsIn can see an option: "\fB\-\-port\fR" becomes
    // "\-\-port" here and "--port" on the next line.
    t = std::regex_replace(t, std::regex(R"(\\f[BIRP])"), "");
    t = std::regex_replace(t, std::regex(R"(\\-)"), "-");
    return t;
}

// The text of one section (".SH NAME" up to the next).
std::string Section(const std::string& man, const std::string& name) {
    // The heading has to fill its line exactly. An unknown name gives an empty text, and the last
    // section runs to the end of the page.
    const auto at = man.find(".SH " + name + "\n");
    if (at == std::string::npos) return "";
    const auto end = man.find("\n.SH ", at + 1);
    return man.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The entries of a section: each ".TP" with what follows it.
std::vector<std::string> Entries(const std::string& section) {
    std::vector<std::string> entries;
    // Text before the first ".TP" is skipped, and a ".TP" with an indent after it does not start
    // an entry. The offset 4 is the length of ".TP" and its newline: in ".TP\nab\n.TP\ncd" the
    // entries start at 0 and 7, so the first one is 7 - 0 - 4 = 3 characters, "ab\n".
    for (std::size_t at = section.find(".TP\n"); at != std::string::npos;) {
        const auto next = section.find(".TP\n", at + 4);
        entries.push_back(section.substr(at + 4, next == std::string::npos ? std::string::npos : next - at - 4));
        at = next;
    }
    return entries;
}

// The options that belong to no single command, written out by hand. A new one has to be added
// here, in the first row expected of the completion table and in the specs expected of zsh.
Names GlobalOptions() { return {"--port", "--quiet", "--verbose", "--help", "--version"}; }

// The command table holds option names without dashes; they are added here so the names compare
// equal to what OptionsIn finds.
Names OwnOptions(const cli::TCliCommand& c) {
    Names names;
    for (const auto& o : c.Options) names.insert(std::string("--") + o.Name);
    return names;
}

// Counts the bytes of UTF-8 text that do not continue a character (10xxxxxx). "é" is C3 A9: C3
// counts, A9 does not, so it takes one column. The mask also works where char is signed, as it
// keeps just two bits of the byte.
std::size_t Columns(const std::string& line) {
    return std::size_t(std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

TEST(CliDocs, EveryHelpFitsEightyColumns) {
    std::vector<std::vector<std::string>> runs = {{KX_CLI_PATH, "--help"}, {KX_SIM_PATH, "--help"}};
    for (const auto& c : cli::CliCommands()) runs.push_back({KX_CLI_PATH, c.Name, "--help"});
#ifdef KX_WINDOW_PATH
    runs.push_back({KX_WINDOW_PATH, "--help"});
#endif
    for (const auto& argv : runs) {
        SCOPED_TRACE(argv[0] + " " + argv[1]);
        const auto r = RunProgram(argv, "");
        ASSERT_EQ(r.ExitCode, 0) << r.Err;
        // Without this, a program that prints nothing would pass, as the loop over its lines would
        // have nothing to check.
        ASSERT_FALSE(r.Out.empty());
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);) EXPECT_LE(Columns(line), 80u) << line;
    }
}

TEST(CliDocs, TheCliManualPageNamesEveryCommandAndOption) {
    const std::string man = ManText("kxvaze-cli.1");
    const auto entries = Entries(Section(man, "COMMANDS"));
    for (const auto& c : cli::CliCommands()) {
        SCOPED_TRACE(c.Name);
        // The entry whose first line holds the command's name as a word.
        const std::regex word("(^|[ \\]])" + std::regex_replace(std::string(c.Name), std::regex("-"), "\\-") + "( |$)");
        // Looks at the first line alone, since the text below may mention other commands. The name
        // must follow a space, a "]" or the line's start and be followed by a space or the line's
        // end, so "sound" would not be found inside "servo-from-sound".
        const auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
            return std::regex_search(e.substr(0, e.find('\n')), word);
        });
        ASSERT_NE(entry, entries.end()) << "no entry for " << c.Name;
        Names documented = OptionsIn(*entry);
        // An entry may mention a global option such as --port without owning it. What is left must
        // equal the command's own options, so an undocumented option fails as well as one the
        // command no longer has.
        for (const auto& g : GlobalOptions()) documented.erase(g);
        EXPECT_EQ(documented, OwnOptions(c));
    }
    // The loop goes from the table to the page. The count covers the other direction: an entry
    // left behind for a removed command makes the page longer than the table.
    EXPECT_EQ(entries.size(), cli::CliCommands().size());
    EXPECT_EQ(OptionsIn(Section(man, "OPTIONS")), GlobalOptions());
}

TEST(CliDocs, TheSimulatorsManualPageAndHelpNameEveryOption) {
    const std::vector<std::string> names = SimOptionNames();
    const Names parsed(names.begin(), names.end());
    // A fixed point for the comparisons below: it fails if the list is empty or its names come
    // without dashes.
    EXPECT_TRUE(parsed.count("--no-test-answer"));
    EXPECT_EQ(OptionsIn(Section(ManText("kxvaze-sim.1"), "OPTIONS")), parsed);
    const auto r = RunProgram({KX_SIM_PATH, "--help"}, "");
    Names help = OptionsIn(r.Out);
    EXPECT_EQ(help, parsed);
}

TEST(CliDocs, TheWindowsManualPageNamesEveryOption) {
#ifndef KX_WINDOW_PATH
    GTEST_SKIP() << "the window is not built";
#else
    const auto r = RunProgram({KX_WINDOW_PATH, "--help"}, "");
    ASSERT_EQ(r.ExitCode, 0) << r.Err;
    // The window's own help is the reference here, where the other programs have an option table.
    // The two options checked next keep an empty help from matching an empty section.
    const Names help = OptionsIn(r.Out);
    EXPECT_TRUE(help.count("--port") && help.count("--screenshot")) << r.Out;
    EXPECT_EQ(OptionsIn(Section(ManText("kxvaze.1"), "OPTIONS")), help);
#endif
}

// What the completions ask the program for holds every command, every option
// (with '=' where it takes a value) and a kind for every operand.
TEST(CliDocs, TheCompletionTableIsTheCommandTable) {
    std::istringstream table(cli::CompletionTable());
    std::string line;
    ASSERT_TRUE(std::getline(table, line));
    // The row named "-" is for what stands outside a command. The order is part of the check, as
    // the whole line is compared.
    EXPECT_EQ(line, "- --port=@port --help --quiet --verbose --version -q -v -h");
    for (const auto& c : cli::CliCommands()) {
        SCOPED_TRACE(c.Name);
        // Rows are read in step with the command table, so a missing or misplaced row shows as a
        // wrong name on the next check.
        ASSERT_TRUE(std::getline(table, line));
        std::istringstream words(line);
        std::string name, w;
        words >> name;
        EXPECT_EQ(name, c.Name);
        Names options;
        int operands = 0;
        while (words >> w) {
            // A word without "--" in front is taken as the kind of one operand; their number is
            // compared with MaxOperands after the loop.
            if (w.rfind("--", 0) != 0) {
                ++operands;
                continue;
            }
            // "--port=@port" would become "--port"; a word without "=" stays whole, because find
            // then returns npos.
            const std::string bare = w.substr(0, w.find('='));
            options.insert(bare);
            const auto o = std::find_if(c.Options.begin(), c.Options.end(),
                                        [&](const cli::TCliOption& o) { return "--" + std::string(o.Name) == bare; });
            // Has to stop the test, since o is dereferenced on the next line.
            ASSERT_NE(o, c.Options.end()) << w;
            EXPECT_EQ(w.find('=') != std::string::npos, o->ValueName != nullptr) << w;
        }
        EXPECT_EQ(options, OwnOptions(c));
        EXPECT_EQ(operands, c.MaxOperands);
    }
    // A row left over here belongs to no command in the table.
    EXPECT_FALSE(std::getline(table, line)) << line;
}

// The shell completions with the built program first on PATH, a port table
// of one pseudo-terminal and a folder of files of every kind. The bash one
// is sourced and called as bash calls it.
class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ + "/bin");
        std::filesystem::create_symlink(KX_CLI_PATH, dir_ + "/bin/kxvaze-cli");
        std::filesystem::create_directories(dir_ + "/work/sub");
        for (const char* f : {"a.KXP", "b.kxp", "c.wav", "d.KXS", "e.srv", "f.txt", "noext"})
            std::ofstream(dir_ + "/work/" + f) << "x";
    }

    // COMPREPLY for words, the last one the word being completed.
    Names Complete(const std::vector<std::string>& words) {
        // The word after the script becomes $0, then come the folder, the completion file and the
        // index as $1 to $3; "shift 3" leaves the words themselves. COMP_CWORD counts from 0, so
        // three words give 2, and words must not be empty. The steps are joined by &&, so a
        // failure in one of them shows in the exit code.
        std::vector<std::string> argv = {"/bin/bash", "--norc", "--noprofile", "-c",
                                         "cd \"$1/work\" && PATH=\"$1/bin:$PATH\" && source \"$2\" && "
                                         "COMP_CWORD=$3 && shift 3 && COMP_WORDS=(\"$@\") && "
                                         "COMP_LINE=\"$*\" && _kxvaze_cli && printf '%s\\n' \"${COMPREPLY[@]}\"",
                                         "bash", dir_, std::string(KX_SOURCE_DIR) + "/packaging/kxvaze-cli.bash-completion",
                                         std::to_string(words.size() - 1)};
        argv.insert(argv.end(), words.begin(), words.end());
        // The port table: COM1 is the pseudo-terminal's slave end.
        const auto r = RunProgram(argv, "1=" + pty_.SlavePath());
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        Names out;
        // With no offers printf still prints one empty line; dropping empty lines turns that into
        // an empty set.
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) out.insert(line);
        return out;
    }

    // What zsh's completion functions were asked to offer, with _arguments,
    // compadd and _files standing in for the completion system: the specs
    // for the command being completed, one a line.
    // What zsh offers when Tab is pressed after line, in an interactive zsh
    // with compinit and the packaged completion first on its fpath.
    Names ZshComplete(const std::string& line) {
        const char* path = std::getenv("PATH");
        const std::vector<std::string> argv = {
            "/usr/bin/env", "PATH=" + dir_ + "/bin:" + (path ? path : "/usr/bin:/bin"), "timeout", "30", "/usr/bin/zsh",
            "-f", std::string(KX_SOURCE_DIR) + "/tests/cli/zsh_complete.zsh", std::string(KX_SOURCE_DIR) + "/packaging",
            dir_ + "/work", line};
        const auto r = RunProgram(argv, "1=" + pty_.SlavePath());
        EXPECT_EQ(r.ExitCode, 0) << r.Err;
        Names out;
        std::istringstream lines(r.Out);
        for (std::string l; std::getline(lines, l);)
            if (!l.empty()) out.insert(l);
        return out;
    }

    TempDir tmp_;
    const std::string dir_ = tmp_.Path();
    PtyPair pty_;
};

TEST_F(Completion, CommandsOptionsValuesAndFilesByExtension) {
    Names commands;
    for (const auto& c : cli::CliCommands()) commands.insert(c.Name);
    struct Row {
        std::vector<std::string> words;
        Names offered;
    };
    // Bash splits words at "=", so "--rate=7" arrives as three words and the answer is the bare
    // value; where the word is passed whole, as in "--dither=sh", the answer repeats the option.
    // An option's value is not an operand: in "render --loops 3 a.KXP" the file is the first
    // operand, so a slot comes next. After "--", "-x" is an operand, so convert goes on to its
    // second one, a wav. An empty set means nothing may be offered, as for a free number or past
    // the last operand.
    const Row rows[] = {
        {{"kxvaze-cli", ""}, commands},
        {{"kxvaze-cli", "re"}, {"render"}},
        {{"kxvaze-cli", "-q", "s"}, {"split", "servo-from-sound"}},
        {{"kxvaze-cli", "--port", "COM1", "do"}, {"download"}},
        {{"kxvaze-cli", "render", "--l"}, {"--loops"}},
        {{"kxvaze-cli", "--ver"}, {"--verbose", "--version"}},
        {{"kxvaze-cli", "download", "x.KXP", "--ver"}, {"--verbose", "--version", "--verify"}},
        {{"kxvaze-cli", "convert", "--rate", ""}, {"15625", "7812"}},
        {{"kxvaze-cli", "convert", "--rate", "=", "7"}, {"7812"}},
        {{"kxvaze-cli", "split", "--dither=sh"}, {"--dither=shaped"}},
        {{"kxvaze-cli", "split", "--dither", "=", ""}, {"none", "tpdf", "shaped"}},
        {{"kxvaze-cli", "play", "--seconds", ""}, {}},
        // Operands by position, after options and their values.
        {{"kxvaze-cli", "play", ""}, {"A1", "A2", "B1", "B2", "A3"}},
        {{"kxvaze-cli", "--port", "COM1", "download", ""}, {"a.KXP", "b.kxp", "sub/"}},
        {{"kxvaze-cli", "upload", "--trace", ""}, {"a.KXP", "b.kxp", "sub/"}},
        {{"kxvaze-cli", "render", ""}, {"a.KXP", "b.kxp", "d.KXS", "sub/"}},
        {{"kxvaze-cli", "render", "--loops", "3", "a.KXP", ""}, {"A1", "A2", "B1", "B2", "A3"}},
        {{"kxvaze-cli", "render", "a.KXP", "A1", ""}, {"c.wav", "sub/"}},
        {{"kxvaze-cli", "render", "a.KXP", "A1", "c.wav", ""}, {}},
        {{"kxvaze-cli", "servo-from-sound", ""}, {"a.KXP", "b.kxp", "c.wav", "d.KXS", "sub/"}},
        {{"kxvaze-cli", "servo-from-sound", "d.KXS", ""}, {"e.srv", "sub/"}},
        {{"kxvaze-cli", "split", "c.wav", ""}, {"d.KXS", "sub/"}},
        {{"kxvaze-cli", "convert", ""}, {"a.KXP", "b.kxp", "c.wav", "d.KXS", "e.srv", "f.txt", "noext", "sub"}},
        {{"kxvaze-cli", "convert", "--", "-x", ""}, {"c.wav", "sub/"}},
    };
    for (const Row& r : rows) {
        std::string joined;
        for (const auto& w : r.words) joined += "[" + w + "]";
        SCOPED_TRACE(joined);
        Names got = Complete(r.words);
        // A folder comes back as "sub" (bash adds the slash on display).
        if (got.count("sub") && !r.offered.count("sub")) {
            // Rows that list "sub" themselves are compared as the answer came.
            got.erase("sub");
            got.insert("sub/");
        }
        EXPECT_EQ(got, r.offered);
    }
}

// Ending in a bare "--" asks for long options, so the short forms are not expected.
TEST_F(Completion, EveryOptionOfEveryCommandCompletes) {
    for (const auto& c : cli::CliCommands()) {
        SCOPED_TRACE(c.Name);
        Names expected = OwnOptions(c);
        for (const auto& g : GlobalOptions()) expected.insert(g);
        EXPECT_EQ(Complete({"kxvaze-cli", c.Name, "--"}), expected);
    }
}

TEST_F(Completion, PortsAreTheProgramsComNamesAndDevicePaths) {
    // Checks for presence alone, as an empty word may bring other offers too; "CO" below narrows
    // them to the one port.
    EXPECT_TRUE(Complete({"kxvaze-cli", "--port", ""}).count("COM1"));
    EXPECT_EQ(Complete({"kxvaze-cli", "identify", "--port", "CO"}), (Names{"COM1"}));
    EXPECT_EQ(Complete({"kxvaze-cli", "identify", "--port", "=", "CO"}), (Names{"COM1"}));
    EXPECT_EQ(Complete({"kxvaze-cli", "--port=CO"}), (Names{"--port=COM1"}));
    // A device typed by hand completes as a path.
    const std::string slave = pty_.SlavePath();
    // One character short of the real path, so completion has to find the rest. Other terminals
    // may share that prefix, hence count and not equality.
    const std::string start = slave.substr(0, slave.size() - 1);
    EXPECT_TRUE(Complete({"kxvaze-cli", "--port", start}).count(slave));
}

// The zsh completion as a user meets it: Tab in a real interactive zsh.
TEST_F(Completion, ZshOffersCommandsOptionsOperandsAndPorts) {
    Names commands;
    for (const auto& c : cli::CliCommands()) commands.insert(c.Name);
    Names global;
    for (const auto& g : GlobalOptions()) global.insert(g);
    for (const char* s : {"-q", "-v", "-h"}) global.insert(s);
    const std::string slave = pty_.SlavePath();
    struct Row {
        std::string line;
        Names offered;
    };
    const Row rows[] = {
        {"kxvaze-cli ", commands},
        {"kxvaze-cli re", {"render"}},
        {"kxvaze-cli -q s", {"split", "servo-from-sound"}},
        {"kxvaze-cli --port COM1 do", {"download"}},
        {"kxvaze-cli -", global},
        {"kxvaze-cli render --l", {"--loops"}},
        {"kxvaze-cli download x.KXP --ver", {"--verbose", "--version", "--verify"}},
        {"kxvaze-cli convert --rate ", {"15625", "7812"}},
        {"kxvaze-cli convert --rate=7", {"7812"}},
        {"kxvaze-cli split --dither=sh", {"shaped"}},
        {"kxvaze-cli play ", {"A1", "A2", "B1", "B2", "A3"}},
        // File operands by their kinds, in either case, folders beside them.
        {"kxvaze-cli --port COM1 download ", {"a.KXP", "b.kxp", "sub"}},
        {"kxvaze-cli upload --trace ", {"a.KXP", "b.kxp", "sub"}},
        {"kxvaze-cli render ", {"a.KXP", "b.kxp", "d.KXS", "sub"}},
        {"kxvaze-cli render --loops 3 a.KXP ", {"A1", "A2", "B1", "B2", "A3"}},
        {"kxvaze-cli render a.KXP A1 ", {"c.wav", "sub"}},
        {"kxvaze-cli servo-from-sound d.KXS ", {"e.srv", "sub"}},
        {"kxvaze-cli split c.wav ", {"d.KXS", "sub"}},
        {"kxvaze-cli convert ", {"a.KXP", "b.kxp", "c.wav", "d.KXS", "e.srv", "f.txt", "noext", "sub"}},
        // Ports: the program's COM names; a device typed by hand as a path.
        {"kxvaze-cli --port CO", {"COM1"}},
        {"kxvaze-cli identify --port=CO", {"COM1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(ZshComplete(r.line), r.offered);
    }
    EXPECT_TRUE(ZshComplete("kxvaze-cli --port " + slave.substr(0, slave.size() - 1)).count(slave.substr(slave.rfind('/') + 1)));
}

TEST_F(Completion, ZshCompletesEveryOptionOfEveryCommand) {
    for (const auto& c : cli::CliCommands()) {
        SCOPED_TRACE(c.Name);
        Names expected = OwnOptions(c);
        for (const auto& g : GlobalOptions()) expected.insert(g);
        EXPECT_EQ(ZshComplete(std::string("kxvaze-cli ") + c.Name + " --"), expected);
    }
}

}  // namespace
}  // namespace kx::test
