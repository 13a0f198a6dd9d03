// Help texts that fit an 80-column terminal.
#pragma once

#include <cstddef>
#include <string>

namespace kx::cli {

constexpr std::size_t kHelpWidth = 80;

// text's words reflowed into lines of at most width characters, the first
// line after first, the others after indent. Line breaks in text are
// spaces; a bracketed group ("[--rate 15625|7812]") is kept on one line; a
// word longer than a line stands alone.
std::string Wrapped(const std::string& text, const std::string& first, const std::string& indent,
                    std::size_t width = kHelpWidth);

}  // namespace kx::cli
