#include "PermissionAdvice.h"

#include <climits>
#include <cstdlib>
#include <vector>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx {

namespace {
// An id without an entry in the group database is shown as its number, so the advice still names
// something.
std::string GroupName(gid_t gid) {
    if (const group* g = ::getgrgid(gid)) return g->gr_name;
    return std::to_string(gid);
}

std::string UserName(uid_t uid) {
    if (const passwd* p = ::getpwuid(uid)) return p->pw_name;
    return std::to_string(uid);
}

// This process already has the group: the node's other rules keep it out.
bool ProcessHasGroup(gid_t gid) {
    if (::getegid() == gid) return true;
    // Size 0 asks only for the count of groups; the second call fills the vector made to that
    // size. Should it fail, got is -1 and the loop does not run.
    const int n = ::getgroups(0, nullptr);
    if (n <= 0) return false;
    std::vector<gid_t> groups(std::size_t(n), 0);
    const int got = ::getgroups(n, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[std::size_t(i)] == gid) return true;
    return false;
}

// The user was added to the group after this login: the group counts only
// from the next one.
bool UserListedInGroup(gid_t gid) {
    const passwd* p = ::getpwuid(::getuid());
    if (!p) return false;
    // The login group stands in the passwd entry and need not appear in the member list, so it is
    // compared separately.
    if (p->pw_gid == gid) return true;
    const std::string user = p->pw_name;
    if (const group* g = ::getgrgid(gid))
        for (char** m = g->gr_mem; m && *m; ++m)
            if (user == *m) return true;
    return false;
}

std::string RealPath(const std::string& path) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    return path;
}
}  // namespace

std::string PermissionAdvice(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    const std::string node = RealPath(device);
    const bool groupMayUse = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Joining root's group is no advice to give.
    if (!groupMayUse || st.st_gid == 0) {
        if (st.st_uid == 0) return "only root may open " + node + "; a udev rule can give it a group";
        return "only " + UserName(st.st_uid) + " may open " + node;
    }
    const std::string group = GroupName(st.st_gid);
    if (ProcessHasGroup(st.st_gid))
        return node + " belongs to the group " + group + ", which this user has: an access list or a security "
               "module keeps it out";
    if (UserListedInGroup(st.st_gid))
        return node + " belongs to the group " + group + ", joined since this login: log out and in again";
    std::string advice = node + " belongs to the group " + group + ": sudo usermod -aG " + group +
                         " \"$USER\", then log out and in again";
    // The package's udev rule gives USB adapters to the user at the screen.
    const std::string name = node.substr(node.rfind('/') + 1);
    if (name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
        advice += "; or, at the desktop, with " + std::string(kUdevRuleName) + " installed, plug the adapter in again";
    return advice;
}

}  // namespace kx
