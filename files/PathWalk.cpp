/*
 * Resolves a path by hand, keeping a queue of names still to visit and an open descriptor of the
 * folder reached so far. Each name is looked up relative to that descriptor; a link's text is put
 * back at the front of the queue, and a folder replaces the descriptor. The walk ends at the last
 * name, present or missing, or at a folder when no name is left, and the result carries that open
 * folder so that later work need not look it up again.
 */
#include "PathWalk.h"

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>
#include <vector>
#include <fcntl.h>
#include <unistd.h>

namespace kx {

namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit

// The names of path, put before or after what is left of a walk.
void Split(std::string_view path, std::deque<std::string>& into, bool front) {
    // Empty parts are dropped, so "a//b/" gives a and b. The names are gathered first and inserted
    // as a block, since a link "x/y" met before "z" must leave x, y, z in that order.
    std::vector<std::string> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.emplace_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    if (front) into.insert(into.begin(), parts.begin(), parts.end());
    else into.insert(into.end(), parts.begin(), parts.end());
}

// A link owned by this user or by the folder's owner may be followed even in a shared sticky
// folder.
bool Planted(const struct stat& link, const struct stat& folder) {
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

WalkedPath WalkPath(const std::string& path) {
    WalkedPath w;
    if (path.empty()) {
        w.Error = ENOENT;
        return w;
    }
    std::deque<std::string> rest;
    Split(path, rest, false);
    // "name/", "name/." ask for a folder: what the kernel would say to a
    // file there.
    const bool wantsFolder = path.back() == '/' || rest.empty() || rest.back() == "." || rest.back() == "..";
    int dir = ::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        w.Error = errno;
        return w;
    }
    std::string shown = path.front() == '/' ? "/" : "";
    int hops = 0;
    // The error comes in by value, so errno is read before close can change it.
    auto fail = [&](int error) {
        ::close(dir);
        w.Error = error;
        return w;
    };
    while (!rest.empty()) {
        const std::string name = rest.front();
        rest.pop_front();
        if (name == ".") continue;
        struct stat st {};
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // Only a missing last name counts as success, with Exists left false: a file may be
            // created there. This also covers a link whose target is missing, and Folder is then
            // the target's folder. A missing folder on the way stays ENOENT.
            if (errno == ENOENT && rest.empty() && !wantsFolder) {
                w.Folder = dir;
                w.Base = name;
                w.Shown = Joined(shown, name);
                return w;
            }
            return fail(errno);
        }
        if (S_ISLNK(st.st_mode)) {
            struct stat folder {};
            if (::fstat(dir, &folder) != 0) return fail(errno);
            if (Planted(st, folder)) {
                w.PlantedLink = true;
                w.PlantedLast = rest.empty();
                w.Shown = Joined(shown, name);
                return fail(EACCES);
            }
            // Forty links pass and the forty-first fails, which also ends a loop of links.
            if (++hops > kMaxLinks) return fail(ELOOP);
            char buf[PATH_MAX];
            const ssize_t n = ::readlinkat(dir, name.c_str(), buf, sizeof buf);
            if (n < 0) return fail(errno);
            // readlinkat cuts a long text without saying so, so a full buffer is taken as too
            // long.
            if (std::size_t(n) >= sizeof buf) return fail(ENAMETOOLONG);
            const std::string link(buf, std::size_t(n));
            if (link.empty()) return fail(ENOENT);
            Split(link, rest, true);
            // An absolute link starts again from the root. A relative one goes on from the folder
            // that holds the link, so dir and shown stay.
            if (link.front() == '/') {
                const int root = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                if (root < 0) return fail(errno);
                ::close(dir);
                dir = root;
                shown.assign(1, '/');
            }
            continue;
        }
        // A final ".." is no name to write: it is opened below like any folder, and the loop then
        // ends.
        if (rest.empty() && name != "..") {
            w.Folder = dir;
            w.Base = name;
            w.Shown = Joined(shown, name);
            w.Exists = true;
            w.Stat = st;
            if (wantsFolder && !S_ISDIR(st.st_mode)) return fail(ENOTDIR);
            return w;
        }
        if (!S_ISDIR(st.st_mode)) return fail(ENOTDIR);
        // If the name was swapped for a link since fstatat, these flags make the open fail instead
        // of following it.
        const int next = ::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) return fail(errno);
        ::close(dir);
        dir = next;
        shown = Joined(shown, name);
    }
    // The path names a folder itself ("/", ".", "a/.."): no name to write.
    w.Folder = dir;
    w.Shown = shown.empty() ? "." : shown;
    w.Exists = true;
    if (::fstat(dir, &w.Stat) != 0) return fail(errno);
    return w;
}

}  // namespace kx
