// The command line of `kxvaze-cli convert`, apart from the program around it.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace kx {

constexpr const char* kConvertUsage =
    "usage: kxvaze-cli convert INPUT OUTPUT.wav [--rate 15625|7812] [--normalize]";

// args are the words after "convert". Returns the exit code: 0 done (one
// summary line on out), 1 bad command line (usage on err), 2 the input
// could not be converted or the output not written (the reason on err).
int RunConvertCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace kx
