/*
 * Checks the sentence that tells a user why a device node is closed to them and what would open
 * it. As root, the fixture makes files with a chosen owner, group and mode; AsOtherUser then asks
 * for the advice from a process with a single chosen group, and the whole sentence is compared.
 * Which sentence comes depends on the group's read and write bits, on the owner, and on whether
 * the process already has the group or only the user does. Without root the tests are skipped.
 */
#include "serial/PermissionAdvice.h"

#include "support/OtherUser.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {
namespace {

using test::AsOtherUser;
using test::kNobody;

constexpr gid_t kDialoutGid = 20;   // dialout on Debian; only its number matters here
// Must have no entry in the group database, as the expected sentence spells the number out.
constexpr gid_t kNamelessGid = 54321;

// Looks the name up on the machine running the test and falls back to the number, so the expected
// text fits whatever that group is called there.
std::string GroupName(gid_t gid) {
    const group* g = ::getgrgid(gid);
    return g ? g->gr_name : std::to_string(gid);
}

// The advice is about the node's owner, group and mode: a regular file
// shows them as a device node does, and needs no mknod.
class PermissionAdviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so dir_ is never used while
        // empty.
        if (!test::RunningAsRoot()) GTEST_SKIP() << "giving files to other groups needs root (CI runs as root)";
        tmp_.emplace();
        char real[PATH_MAX];
        // The advice names the device with links resolved. If the temporary folder's path went
        // through a link, the expected text would differ from it, so the path is resolved here
        // first.
        ASSERT_NE(::realpath(tmp_->Path().c_str(), real), nullptr);
        // The mode set next lets another user pass through the folder to its nodes.
        dir_ = real;
        ::chmod(dir_.c_str(), 0755);
    }
    std::string Node(const std::string& name, uid_t uid, gid_t gid, mode_t mode) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path).put('x');
        // EXPECT, not ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do.
        EXPECT_EQ(::chown(path.c_str(), uid, gid), 0);
        // The file was created under the umask, which may have removed bits; chmod sets exactly
        // the mode asked for.
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    }
    std::optional<test::TempDir> tmp_;  // made only when the test runs
    std::string dir_;
};

TEST_F(PermissionAdviceTest, NamesTheNodesOwnGroupOrWhoAloneMayOpenIt) {
    // The group the user database gives this user. It is used for the case where the user belongs
    // to the group but the running process does not have it.
    const gid_t nobodyGroup = ::getpwuid(kNobody) ? ::getpwuid(kNobody)->pw_gid : kNobody;
    const std::string dialout = Node("ttyUSB0", 0, kDialoutGid, 0660);
    const std::string nameless = Node("ttyUSB1", 0, kNamelessGid, 0660);
    const std::string rootGroup = Node("ttyS0", 0, 0, 0660);
    // This mode and the next show that the group needs both read and write: 0600 gives it neither
    // and 0640 only read, and both lead to the same advice as group root.
    const std::string noGroupBits = Node("ttyS1", 0, kDialoutGid, 0600);
    const std::string readOnlyGroup = Node("ttyS2", 0, kDialoutGid, 0640);
    // 0620 lets the group write but not read, so joining it would not help; as the owner is not
    // root, the owner is named and no udev rule is suggested.
    const std::string usersOwn = Node("pts3", kNobody, kDialoutGid, 0620);
    const std::string primary = Node("ttyACM0", 0, nobodyGroup, 0660);
    const std::string owner = ::getpwuid(kNobody) ? ::getpwuid(kNobody)->pw_name : std::to_string(kNobody);
    struct Row {
        const char* what;
        std::string device;
        gid_t childGroup;  // the only group the asking process has
        std::string advice;
    };
    // The dialout node appears twice with only childGroup changed. Without the group the advice is
    // to join it; with it, mode 0660 should have let the process in, so the cause is sought
    // outside the mode bits.
    const Row rows[] = {
        {"another group than dialout's number is named by its own name", dialout, kNobody,
         dialout + " belongs to the group " + GroupName(kDialoutGid) + ": sudo usermod -aG " + GroupName(kDialoutGid) +
             " \"$USER\", then log out and in again" + "; or, at the desktop, with 60-kxvaze.rules installed, plug the adapter in again"},
        {"a group without a name is named by its number", nameless, kNobody,
         nameless + " belongs to the group 54321: sudo usermod -aG 54321 \"$USER\", then log out and in again" + "; or, at the desktop, with 60-kxvaze.rules installed, plug the adapter in again"},
        {"group root is no group to join", rootGroup, kNobody,
         "only root may open " + rootGroup + "; a udev rule can give it a group"},
        {"no rights for the group", noGroupBits, kNobody,
         "only root may open " + noGroupBits + "; a udev rule can give it a group"},
        {"the group may read but not write", readOnlyGroup, kNobody,
         "only root may open " + readOnlyGroup + "; a udev rule can give it a group"},
        {"another user's terminal", usersOwn, kNobody, "only " + owner + " may open " + usersOwn},
        {"the user is in the group but this login is not", primary, kDialoutGid,
         primary + " belongs to the group " + GroupName(nobodyGroup) + ", joined since this login: log out and in again"},
        {"the process has the group and is still kept out", dialout, kDialoutGid,
         dialout + " belongs to the group " + GroupName(kDialoutGid) +
             ", which this user has: an access list or a security module keeps it out"},
        {"no such node", dir_ + "/ttyUSB9", kNobody, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The whole sentence is compared, so a change of wording in PermissionAdvice has to be
        // made here as well.
        EXPECT_EQ(AsOtherUser([&] { return PermissionAdvice(r.device); }, r.childGroup), r.advice);
    }
}

TEST_F(PermissionAdviceTest, AByIdLinkIsFollowedAndTheDeviceNamed) {
    const std::string device = Node("ttyUSB0", 0, kDialoutGid, 0660);
    std::filesystem::create_directories(dir_ + "/by-id");
    const std::string link = dir_ + "/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // The target is relative to the link's own folder, by-id, so it leads to the ttyUSB0 made
    // above.
    std::filesystem::create_symlink("../ttyUSB0", link);
    // The sentence begins with the device's path, not the link's, although only the link was
    // passed in.
    EXPECT_EQ(AsOtherUser([&] { return PermissionAdvice(link); }),
              device + " belongs to the group " + GroupName(kDialoutGid) + ": sudo usermod -aG " +
                  GroupName(kDialoutGid) + " \"$USER\", then log out and in again" + "; or, at the desktop, with 60-kxvaze.rules installed, plug the adapter in again");
    // A built-in port is not one the rule gives out.
    const std::string builtIn = Node("ttyS4", 0, kDialoutGid, 0660);
    // Owner, group and mode are those of ttyUSB0 above, so only the name can account for the
    // missing half-sentence about plugging the adapter in again.
    EXPECT_EQ(AsOtherUser([&] { return PermissionAdvice(builtIn); }),
              builtIn + " belongs to the group " + GroupName(kDialoutGid) + ": sudo usermod -aG " +
                  GroupName(kDialoutGid) + " \"$USER\", then log out and in again");
    const std::string rootOnly = Node("ttyS0", 0, 0, 0600);
    std::filesystem::create_symlink("../ttyS0", dir_ + "/by-id/pci-serial");
    // The link is followed for the root-only sentence too, so the name shown is the node's,
    // whichever branch is taken.
    EXPECT_EQ(AsOtherUser([&] { return PermissionAdvice(dir_ + "/by-id/pci-serial"); }),
              "only root may open " + rootOnly + "; a udev rule can give it a group");
}

}  // namespace
}  // namespace kx
