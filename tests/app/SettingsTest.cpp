#include "app/Settings.h"

#include "support/FileContents.h"
#include "support/TempDir.h"
#include "support/OtherUser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx {
namespace {

// The two switches, the folders left empty.
TSettings Flags(bool autoScan, bool lines) {
    TSettings s;
    s.AutoScan = autoScan;
    s.Lines = lines;
    return s;
}

using test::ReadText;
using test::TempDir;
using test::WriteText;

TEST(SettingsTest, ValuesAboveZeroAreOnAnythingElseIsOff) {
    TempDir dir;
    struct Case {
        const char* text;
        TSettings expect;
    };
    const Case cases[] = {
        {"[GLOBAL]\nAUTO=2\nLINE=-1\n", Flags(true, false)},
        {"[GLOBAL]\nAUTO=0\nLINE=1\n", Flags(false, true)},
        {"[GLOBAL]\nAUTO=on\nLINE=1.0\n", Flags(false, false)},
        {"[OTHER]\nAUTO=1\nLINE=1\n", Flags(false, false)},
        {"", Flags(false, false)},
    };
    for (const Case& c : cases) {
        WriteText(dir.File("KX+Vaze.Ini"), c.text);
        EXPECT_EQ(ReadSettings(dir.File("KX+Vaze.Ini")), c.expect) << c.text;
    }
    EXPECT_EQ(ReadSettings(dir.File("missing.ini")), TSettings{});
}

TEST(SettingsTest, WritingKeepsOtherKeysAndLeavesAReadOnlyFileAlone) {
    TempDir dir;
    std::string path = dir.File("KX+Vaze.Ini");
    WriteText(path, "[GLOBAL]\nAUTO=2\nLINE=-1\nMORE=x\n[PORTS]\nLAST=3\n");
    EXPECT_TRUE(WriteSettings(path, Flags(true, false)));
    EXPECT_EQ(ReadText(path), "[GLOBAL]\nAUTO=1\nLINE=0\nMORE=x\n[PORTS]\nLAST=3\n");

    // Marked read-only: kept from root too.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    EXPECT_FALSE(WriteSettings(path, Flags(false, true)));
    EXPECT_EQ(ReadText(path), "[GLOBAL]\nAUTO=1\nLINE=0\nMORE=x\n[PORTS]\nLAST=3\n");

    // A FIFO in its place is neither read nor written: nothing blocks.
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(WriteSettings(fifo, Flags(true, true)));
    EXPECT_EQ(ReadSettings(fifo), TSettings{});
}

TEST(SettingsTest, AMissingFileIsCreated) {
    TempDir dir;
    std::string path = dir.File("KX+Vaze.Ini");
    EXPECT_TRUE(WriteSettings(path, Flags(false, true)));
    EXPECT_EQ(ReadSettings(path), Flags(false, true));
}

TEST(SettingsTest, FoldersGoToTheirOwnSectionAndLeaveTheFlagsAsTheyWere) {
    TempDir dir;
    std::string path = dir.File("KX+Vaze.Ini");
    EXPECT_TRUE(WriteSettings(path, Flags(true, false)));
    std::ifstream first(path);
    const std::string flagsOnly((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
    EXPECT_EQ(flagsOnly.find("FOLDERS"), std::string::npos) << "no folder known, none written";

    TSettings s{true, false, "/home/u/sounds", "", "/home/u/my shows", {}, {}};
    EXPECT_TRUE(WriteSettings(path, s));
    EXPECT_EQ(ReadSettings(path), s);
    std::ifstream second(path);
    const std::string withFolders((std::istreambuf_iterator<char>(second)), std::istreambuf_iterator<char>());
    EXPECT_EQ(withFolders.rfind(flagsOnly, 0), 0u) << withFolders;
}

// The recent projects have a section of their own: the keys and lines
// before it stay as they were, a shorter list takes its old keys away, and
// a path the file could not give back as it is (a line break would make a
// key of its own) is left out.
TEST(SettingsTest, RecentProjectsGoToTheirOwnSectionAndLeaveTheRestAsItWas) {
    TempDir dir;
    const std::string path = dir.File("KX+Vaze.Ini");
    const std::string before = "; mine\n[GLOBAL]\nAUTO=1\nLINE=0\nOTHER=x\n\n[FOLDERS]\nSOUND=/s\n";
    WriteText(path, before);
    TSettings s = ReadSettings(path);
    EXPECT_TRUE(s.RecentProjects.empty());
    for (int i = 1; i <= 9; ++i) s.RecentProjects.push_back("/shows/show " + std::to_string(i) + ".KXP");
    s.RecentProjects.insert(s.RecentProjects.begin() + 1, "/shows/evil.KXP\nAUTO=0");
    ASSERT_TRUE(WriteSettings(path, s));
    const std::string text = ReadText(path);
    EXPECT_EQ(text.rfind(before, 0), 0u) << text;
    const TSettings back = ReadSettings(path);
    ASSERT_EQ(back.RecentProjects.size(), 8u);
    EXPECT_EQ(back.RecentProjects.front(), "/shows/show 1.KXP");
    EXPECT_EQ(back.RecentProjects.back(), "/shows/show 8.KXP");
    EXPECT_TRUE(back.AutoScan);

    s.RecentProjects = {"/shows/only.KXP"};
    ASSERT_TRUE(WriteSettings(path, s));
    EXPECT_EQ(ReadSettings(path).RecentProjects, s.RecentProjects);
    EXPECT_EQ(ReadText(path).find("FILE2"), std::string::npos) << ReadText(path);
}

// The COM numbers bound to adapters: by-id names only, a number let go loses
// its key, and the command line's own write touches nothing else.
TEST(SettingsTest, PortBindingsGoToTheirOwnSection) {
    TempDir dir;
    const std::string path = dir.File("KX+Vaze.Ini");
    const std::string before = "[GLOBAL]\nAUTO=1\nLINE=0\n\n[PORTS]\nCOM9=/dev/ttyUSB3\nCOM2=/dev/serial/by-id/old\n";
    WriteText(path, before);
    EXPECT_EQ(ReadSettings(path).PortBindings, (std::map<int, std::string>{{2, "/dev/serial/by-id/old"}}));
    const std::string ftdi = "/dev/serial/by-id/usb-FTDI_A-if00-port0";
    ASSERT_TRUE(BindPortInSettings(path, 1, ftdi));
    ASSERT_TRUE(BindPortInSettings(path, 256, "/dev/serial/by-id/usb-x"));
    TSettings back = ReadSettings(path);
    EXPECT_EQ(back.PortBindings,
              (std::map<int, std::string>{{1, ftdi}, {2, "/dev/serial/by-id/old"}, {256, "/dev/serial/by-id/usb-x"}}));
    EXPECT_TRUE(back.AutoScan);
    EXPECT_EQ(ReadText(path).find("COM9="), std::string::npos) << ReadText(path);
    // The adapter chosen under another number leaves its old one; a port
    // without a by-id name forgets its number.
    ASSERT_TRUE(BindPortInSettings(path, 3, ftdi));
    ASSERT_TRUE(BindPortInSettings(path, 2, ""));
    EXPECT_EQ(ReadSettings(path).PortBindings,
              (std::map<int, std::string>{{3, ftdi}, {256, "/dev/serial/by-id/usb-x"}}));
    TSettings s = ReadSettings(path);
    s.PortBindings.erase(256);
    ASSERT_TRUE(WriteSettings(path, s));
    EXPECT_EQ(ReadSettings(path), s);
}

// Commands on two modules at once each bind their own number: neither
// writes back the file as it was before the other's binding.
TEST(SettingsTest, BindingsOfCommandsRunSideBySideAllStay) {
    TempDir dir;
    const std::string path = dir.File("KX+Vaze.Ini");
    WriteText(path, "[GLOBAL]\nAUTO=1\n");
    constexpr int kCommands = 8;
    std::vector<pid_t> children;
    for (int c = 0; c < kCommands; ++c) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            bool ok = true;
            // Each binds, forgets and binds again, so that every write
            // changes the file.
            for (int round = 0; round < 8; ++round) {
                ok = BindPortInSettings(path, 10 + c, "") && ok;
                ok = BindPortInSettings(path, 10 + c, "/dev/serial/by-id/adapter-" + std::to_string(c)) && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TSettings back = ReadSettings(path);
    for (int c = 0; c < kCommands; ++c)
        EXPECT_EQ(back.PortBindings.count(10 + c), 1u) << "COM" << 10 + c << " lost:\n" << ReadText(path);
    EXPECT_TRUE(back.AutoScan);
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SettingsTest, ProgramDirectoryWhenWritableElseTheUsersConfigurationFolder) {
    TempDir program, config;
    ScopedEnv xdg("XDG_CONFIG_HOME", config.Path());

    EXPECT_EQ(SettingsWritePath(program.Path()), program.File("KX+Vaze.Ini"));

    // An installed program: a folder of the system, whoever runs it (root
    // owns /usr/bin and may write there), a folder of another user, or one
    // its owner cannot write.
    std::string installed = program.File("not-there");
    std::string userFile = config.Path() + "/kxvaze/KX+Vaze.Ini";
    EXPECT_EQ(SettingsWritePath(installed), userFile);
    EXPECT_EQ(SettingsWritePath("/proc"), userFile);
    EXPECT_EQ(SettingsWritePath("/usr/bin"), userFile);
    EXPECT_EQ(SettingsWritePath("/usr/bin/../bin"), userFile);
    TempDir locked;
    std::filesystem::permissions(locked.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(SettingsWritePath(locked.Path()), userFile);
    // Another user's folder, however open: root's /tmp, or one that lets
    // everyone write. Asked by an ordinary user, as CI (root) cannot.
    TempDir everyones;
    ::chmod(everyones.Path().c_str(), 0777);
    const std::string asked = test::AsOtherUser([&] {
        return SettingsWritePath("/tmp") + "|" + SettingsWritePath(everyones.Path()) + "|" +
               std::to_string(IsOwnProgramFolder(everyones.Path()));
    });
    if (test::RunningAsRoot()) {
        EXPECT_EQ(asked, userFile + "|" + userFile + "|0");
    }
    else EXPECT_EQ(asked, userFile + "|" + everyones.File("KX+Vaze.Ini") + "|1");  // this user's own

    // Until the user has a file, the one shipped beside the program is read.
    EXPECT_EQ(SettingsReadPath(installed), installed + "/KX+Vaze.Ini");
    EXPECT_TRUE(WriteSettings(SettingsWritePath(installed), Flags(true, true)));
    EXPECT_EQ(SettingsReadPath(installed), userFile);
    EXPECT_EQ(ReadSettings(userFile), Flags(true, true));
}

TEST(SettingsTest, NoProbeFileAndNoFileWithoutAUserFolder) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    ScopedEnv h("HOME", "");
    TempDir installed;
    std::filesystem::permissions(installed.Path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_EQ(SettingsWritePath(installed.Path()), "");
    EXPECT_FALSE(WriteSettings(SettingsWritePath(installed.Path()), Flags(true, true)));
    EXPECT_TRUE(std::filesystem::is_empty(installed.Path()));
}

TEST(SettingsTest, WritingThroughALinkKeepsTheLinkAndTheMode) {
    TempDir dir;
    std::filesystem::create_directory(dir.File("dotfiles"));
    const std::string real = dir.File("dotfiles/kxvaze.ini");
    WriteText(real, "[GLOBAL]\nAUTO=0\n");
    std::filesystem::permissions(real, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(real, dir.File("KX+Vaze.Ini"));
    EXPECT_TRUE(WriteSettings(dir.File("KX+Vaze.Ini"), Flags(true, false)));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("KX+Vaze.Ini")));
    EXPECT_EQ(ReadText(real), "[GLOBAL]\nAUTO=1\nLINE=0\n");
    EXPECT_EQ(std::filesystem::status(real).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(SettingsTest, HomeConfigFolderWithoutXdg) {
    TempDir home;
    ScopedEnv xdg("XDG_CONFIG_HOME", "");
    ScopedEnv h("HOME", home.Path());
    EXPECT_EQ(UserSettingsDir(), home.Path() + "/.config/kxvaze");
}

}  // namespace
}  // namespace kx
