// Another process with the port open is a user of it, claim or no claim; this
// process and the other end of a pseudo-terminal are not.
#include "serial/PortListing.h"
#include "serial/PortUsers.h"

#include "HeldByChild.h"
#include "ProbePort.h"
#include "PtyPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace kx {
namespace {

TEST(PortUsers, AnotherProcessWithThePortOpenIsSeenListedBusyAndRefused) {
    test::PtyPair pty;
    ASSERT_TRUE(pty.Ok());
    // This process has the device open (the pair keeps the slave open): that
    // is no other user.
    EXPECT_FALSE(OtherPortUser(pty.SlavePath(), ::getpid()));
    EXPECT_EQ(SystemDeviceTree().Node(pty.SlavePath())->LockedBy, 0);
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);

    // Named through a link, as /dev/serial/by-id names an adapter.
    test::TempDir dir;  // of its own: two runs at once must not share the link
    const std::string link = dir.File("by-id-link");
    ASSERT_EQ(::symlink(pty.SlavePath().c_str(), link.c_str()), 0);
    {
        test::THeldByChild child(pty.SlavePath());
        ASSERT_TRUE(child.Holds(pty.SlavePath()));
        for (const std::string& path : {pty.SlavePath(), link}) {
            SCOPED_TRACE(path);
            const auto user = OtherPortUser(path, ::getpid());
            ASSERT_TRUE(user);
            EXPECT_EQ(user->Pid, child.Pid());
            EXPECT_EQ(user->Command, "sleep");
            const auto node = SystemDeviceTree().Node(path);
            ASSERT_TRUE(node);
            EXPECT_EQ(node->LockedBy, child.Pid());
            EXPECT_EQ(BusyText(SystemDeviceTree(), path),
                      std::string(std::strerror(EBUSY)) + ": held by sleep (PID " + std::to_string(child.Pid()) + ")");
            EXPECT_EQ(ProbeComDevice(path), EBUSY);
        }
    }
    EXPECT_FALSE(OtherPortUser(pty.SlavePath(), ::getpid()));
    EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
    std::remove(link.c_str());
}

// A process holding the master side of the pair is the device end of the
// line (what a simulator is), not a user; the master of another pair makes
// it no such thing.
TEST(PortUsers, TheOtherEndOfAPseudoTerminalIsNoUser) {
    test::PtyPair pty, other;
    ASSERT_TRUE(pty.Ok() && other.Ok());
    {
        test::THeldByChild end(pty.SlavePath(), {pty.Master()});
        ASSERT_TRUE(end.Holds(pty.SlavePath()));
        EXPECT_FALSE(OtherPortUser(pty.SlavePath(), ::getpid()));
        EXPECT_EQ(ProbeComDevice(pty.SlavePath()), 0);
    }
    {
        test::THeldByChild user(pty.SlavePath(), {other.Master()});
        ASSERT_TRUE(user.Holds(pty.SlavePath()));
        const auto found = OtherPortUser(pty.SlavePath(), ::getpid());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Pid, user.Pid());
    }
}

}  // namespace
}  // namespace kx
