/*
 * Builds a quoted JSON string in one pass over the bytes: a helper measures the UTF-8 sequence at
 * each position, and the loop copies it, escapes it or puts a replacement character for one bad
 * byte.
 */
#include "CliJson.h"

#include <cstdio>

namespace kx::cli {

namespace {
// Length of the valid UTF-8 sequence at s[i], 0 when there is none.
std::size_t Utf8SequenceAt(const std::string& s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    std::size_t n = 0;
    unsigned min = 0;
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) n = 2, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF) n = 3, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4) n = 4, min = 0x10000;
    else return 0;
    // Must come before the loop, which reads the following bytes unchecked.
    if (i + n > s.size()) return 0;
    // Keeps the lead byte's payload bits. For E2 82 AC, n is 3 and 0xE2 & 0x0F gives 2; the loop
    // then makes 0x82 and 0x20AC.
    unsigned code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and beyond U+10FFFF are not UTF-8.
    if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
    return n;
}
}  // namespace

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const std::size_t n = Utf8SequenceAt(s, i);
        // Skips one byte only, so a valid character right after it survives; a cut-off E2 82 at
        // the end gives two replacements.
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (n > 1) {
            out.append(s, i, n);
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
        i += n;
    }
    return out + "\"";
}

}  // namespace kx::cli
