// The names of the files a save writes before it puts one in place, and the
// removal of those a killed program left: where the file system cannot make
// a file without a name, the new file has one until its rename, and a
// SIGKILL leaves it. Any of the programs removes such leftovers when it
// starts (in its working folder) and before each save (in the save's
// folder).
#pragma once

#include <string>

namespace kx {

// ".kxvaze-tmp-<pid>-<8 random letters>": who made it, unpredictable.
constexpr char kTemporaryPrefix[] = ".kxvaze-tmp-";

// A fresh name for this process, "" when no random bytes could be had.
std::string NewTemporaryName();

// Removes, in the folder open as dirfd, the temporaries of this user whose
// maker has ended: a regular file of ours with the name's form, whose pid
// is gone and whose lock nobody holds. Returns how many it removed.
int RemoveStaleTemporaries(int dirfd);
int RemoveStaleTemporaries(const std::string& folder);

}  // namespace kx
