// Walking a path one component at a time, as the kernel does, so that the
// rule for links in shared sticky folders holds at every step and not only
// for the last name: the folder a file is finally written in is the one
// the walk ended in, held open, never found again by name.
#pragma once

#include <string>

#include <sys/stat.h>

namespace kx {

struct WalkedPath {
    int Error = 0;         // errno of the step that failed
    bool PlantedLink = false;  // refused for a link of another user in a shared sticky folder
    bool PlantedLast = false;  // that link is the last name, not a folder on the way
    int Folder = -1;       // O_PATH descriptor of the last folder, owned by the caller
    std::string Base;      // the name in Folder ("" when the path names a folder itself)
    std::string Shown;     // the path with its links followed, for messages
    bool Exists = false;
    struct stat Stat {};   // of Base in Folder, not followed, when Exists
};

// Follows every link of path, the last one included, refusing one that
// another user owns in a sticky, world-writable folder unless the folder's
// owner owns it too (the protected_symlinks rule, whatever the machine's
// setting).
WalkedPath WalkPath(const std::string& path);

}  // namespace kx
