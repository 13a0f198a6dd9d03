// The command line of `kxvaze-cli convert`, apart from the program around it.
#pragma once

#include <ostream>
#include <optional>
#include <vector>
#include <string>

namespace kx {

constexpr const char* kConvertUsage =
    "usage: kxvaze-cli convert INPUT OUTPUT.wav [--rate 15625|7812] [--normalize] [--dither none|tpdf|shaped]\n"
    "       [--fade-in MS] [--fade-out MS]";

// The command's operands and options, as the command line parser read them.
struct ConvertRequest {
    std::vector<std::string> Files;   // INPUT, OUTPUT
    std::optional<std::string> Rate;  // --rate
    bool Normalize = false;           // --normalize
    std::optional<std::string> Dither;   // --dither
    std::optional<std::string> FadeIn;   // --fade-in
    std::optional<std::string> FadeOut;  // --fade-out
};

// Returns the exit code: 0 done (one summary line on out), 1 a file missing
// or too many (usage on err), 2 a bad value, an input that could not be
// converted or an output not written (the reason on err).
int RunConvertCommand(const ConvertRequest& request, std::ostream& out, std::ostream& err);

}  // namespace kx
