/*
 * Reports ports that appear or vanish by watching the folders that hold their names. PortFolders
 * collects the folders, the watch reads inotify events from a non-blocking descriptor, and
 * NamesAPort drops the names that cannot be ports. The caller waits on Fd and then calls Receive,
 * which empties the queue and afterwards tries again to watch the folders that have no watch yet.
 * The map from watch descriptor to folder ties these steps together, since an event carries only
 * the descriptor and a bare name.
 */
#include "PortFolderWatch.h"

#include "platform/PathParts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <sys/inotify.h>
#include <unistd.h>

namespace kx {

namespace {
constexpr const char* kDevFolder = "/dev";
constexpr const char* kSerialFolder = "/dev/serial";
constexpr const char* kByIdFolder = "/dev/serial/by-id";


std::string Join(const std::string& folder, const std::string& name) {
    if (folder == ".") return name;
    return folder == "/" ? "/" + name : folder + "/" + name;
}

class TPortFolderWatch : public TTtyEventSource {
public:
    // When inotify cannot be started fd_ stays negative, and the object lives on without giving
    // events: Receive and WatchMissingFolders return at once.
    TPortFolderWatch(std::vector<std::string> folders, std::vector<TComPortEntry> table)
        : folders_(std::move(folders)), table_(std::move(table)),
          fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        WatchMissingFolders();
    }
    ~TPortFolderWatch() override {
        // Closing the inotify descriptor also ends the watches made through it.
        if (fd_ >= 0) ::close(fd_);
    }
    int Fd() const override { return fd_; }

    std::vector<TTtyEvent> Receive() override {
        std::vector<TTtyEvent> events;
        if (fd_ < 0) return events;
        // Room for 16 events with names of the greatest length; a read into a buffer too small for
        // the next event would fail. The alignment lets the bytes be read as inotify_event.
        alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;  // EAGAIN: all is read
            for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                // Records vary in length: len counts the name with its padding, and is 0 when
                // there is no name.
                at += ssize_t(sizeof(inotify_event) + e->len);
                Take(*e, events);
            }
        }
        // Done after the queue is empty, when the folders that went have left the map and new ones
        // may exist: once /dev/serial appears in /dev, it gets its own watch here.
        WatchMissingFolders();
        return events;
    }

private:
    void Take(const inotify_event& e, std::vector<TTtyEvent>& events) {
        // Must come before the lookup, as an overflow belongs to no watch and its descriptor is
        // -1. The empty device path tells the receiver that events were lost.
        if (e.mask & IN_Q_OVERFLOW) {
            events.push_back(TTtyEvent{TTtyAction::Added, {}, {}});
            return;
        }
        auto it = watched_.find(e.wd);
        if (it == watched_.end()) return;
        const std::string folder = it->second;
        if (e.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
            // The folder itself went: watched again if it comes back.
            if (e.mask & IN_IGNORED) watched_.erase(it);
            return;
        }
        if (e.len == 0) return;
        const std::string name(e.name);
        if (!NamesAPort(table_, folder, name)) return;
        // Every other event left here counts as Added, a change of owner or mode included, since
        // that may make a port usable that was not before.
        const bool gone = (e.mask & (IN_DELETE | IN_MOVED_FROM)) != 0;
        events.push_back(TTtyEvent{gone ? TTtyAction::Removed : TTtyAction::Added, Join(folder, name), {}});
    }

    void WatchMissingFolders() {
        if (fd_ < 0) return;
        for (const std::string& folder : folders_) {
            const bool known = std::any_of(watched_.begin(), watched_.end(),
                                           [&](const auto& w) { return w.second == folder; });
            if (known) continue;
            const int wd = ::inotify_add_watch(fd_, folder.c_str(),
                                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB |
                                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
            // A folder that does not exist gives -1 and stays out of the map, so the next call
            // tries it again.
            if (wd >= 0) watched_[wd] = folder;
        }
    }

    std::vector<std::string> folders_;
    std::vector<TComPortEntry> table_;
    int fd_ = -1;
    std::map<int, std::string> watched_;  // watch descriptor -> folder
};
}  // namespace

std::vector<std::string> PortFolders(const std::vector<TComPortEntry>& table) {
    std::vector<std::string> folders;
    auto add = [&](const std::string& f) {
        // A linear search instead of a set keeps the order in which the folders were first added.
        if (std::find(folders.begin(), folders.end(), f) == folders.end()) folders.push_back(f);
    };
    for (const auto& e : table)
        if (!e.Device.empty()) add(FolderOf(e.Device));
    add(kDevFolder);
    add(kSerialFolder);
    add(kByIdFolder);
    return folders;
}

bool NamesAPort(const std::vector<TComPortEntry>& table, const std::string& folder, const std::string& name) {
    const std::string path = Join(folder, name);
    for (const auto& e : table)
        if (e.Device == path) return true;
    if (folder == kByIdFolder) return true;
    // rfind with position 0 is a prefix test, so "ttyUSB0" passes. "serial" is no port itself, but
    // its coming or going affects the links below it.
    if (folder == kDevFolder) return name.rfind("tty", 0) == 0 || name == "serial";
    if (folder == kSerialFolder) return name == "by-id";
    return false;
}

std::unique_ptr<TTtyEventSource> MakePortFolderWatch(std::vector<std::string> folders,
                                                     std::vector<TComPortEntry> table) {
    return std::make_unique<TPortFolderWatch>(std::move(folders), std::move(table));
}

}  // namespace kx
