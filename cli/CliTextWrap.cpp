/*
 * Reflows a text in two steps: it is first cut into pieces at spaces and line breaks outside
 * brackets, then the pieces are packed greedily into lines.
 */
#include "CliTextWrap.h"

#include <vector>

namespace kx::cli {

namespace {
// Words, with the spaces inside brackets kept: a synopsis's "[--dither
// none|tpdf|shaped]" is one piece.
std::vector<std::string> Pieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    int depth = 0;
    for (const char c : text) {
        if (c == '[') ++depth;
        // A stray "]" leaves the depth at 0, so the words after it are still split.
        if (c == ']' && depth > 0) --depth;
        if ((c == ' ' || c == '\n') && depth == 0) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            // A line break inside brackets becomes a space, since the piece must stay on one line.
            piece += c == '\n' ? ' ' : c;
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}
}  // namespace

std::string Wrapped(const std::string& text, const std::string& first, const std::string& indent, std::size_t width) {
    std::string out;
    std::string line = first;
    bool empty = true;
    for (const std::string& piece : Pieces(text)) {
        // The 1 is the joining space: at width 80 a line of 70 characters takes a piece of 9 (80
        // in all) but not one of 10. A line without a piece yet is never broken, so an overlong
        // piece cannot loop or leave a blank line.
        if (!empty && line.size() + 1 + piece.size() > width) {
            out += line + "\n";
            line = indent;
            empty = true;
        }
        line += (empty ? "" : " ") + piece;
        empty = false;
    }
    return out + line + "\n";
}

}  // namespace kx::cli
