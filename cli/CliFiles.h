// The checks a command makes on its file before it talks to the module, and
// the system's reason for a file error the window shows by number.
#pragma once

#include "app/ProgramTexts.h"

#include <optional>
#include <string>

namespace kx::cli {

// Why path cannot be read as a file ("cannot open x.KXP: Permission
// denied"); nullopt when it can. Opens without blocking (a FIFO).
std::optional<std::string> ReadProblem(const std::string& path);

// Why path cannot be written ("cannot write x.KXP: is a FIFO, not a
// regular file"), by the file writer's own rule; nullopt when it can.
// Creates nothing.
std::optional<std::string> WriteProblem(const std::string& path);

// The window's error text; for its I/O error with a number, followed by
// the system's text for that number.
std::string WithSystemReason(const std::string& text);

}  // namespace kx::cli
