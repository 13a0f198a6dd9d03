// A strict JSON checker for the tests (RFC 8259): the whole text one value,
// strings valid UTF-8 without raw control codes. Says where it failed.
#pragma once

#include <cstddef>
#include <string>

namespace kx::test {

namespace json_detail {
// Recursive-descent reader over the text: Value picks a rule from the next character, and calls
// itself for array elements and member values. All rules share the index i. On success a rule
// leaves i just past what it read; on failure it returns false, which every caller passes straight
// up.
struct TReader {
    // Held by reference, so the text must outlive the reader.
    const std::string& s;
    std::size_t i = 0;
    std::string why;

    bool Fail(const char* what) {
        // Only the first reason is kept, with the byte offset where i stood then. The constant
        // false lets a rule fail and return in one statement.
        if (why.empty()) why = std::string(what) + " at " + std::to_string(i);
        return false;
    }
    void Space() {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
    }
    bool Literal(const char* word) {
        const std::string w = word;
        // compare clamps the length at the end of the text, so a cut "tru" is unequal rather than
        // read past the end.
        if (s.compare(i, w.size(), w) != 0) return Fail("bad literal");
        i += w.size();
        return true;
    }
    bool Number() {
        const std::size_t start = i;
        if (i < s.size() && s[i] == '-') ++i;
        // A leading zero ends the integer part. For "01" the number is just 0, and the leftover 1
        // is refused by the caller, at top level as "text after the value".
        if (i < s.size() && s[i] == '0') ++i;
        else if (i < s.size() && s[i] >= '1' && s[i] <= '9') while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
        else return Fail("bad number");
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (i >= s.size() || !isdigit(static_cast<unsigned char>(s[i]))) return Fail("bad fraction");
            while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
            if (i >= s.size() || !isdigit(static_cast<unsigned char>(s[i]))) return Fail("bad exponent");
            while (i < s.size() && isdigit(static_cast<unsigned char>(s[i]))) ++i;
        }
        return i > start;
    }
    // Expects i on the opening quote, which Value checks before calling, for keys and values
    // alike.
    bool String() {
        ++i;  // the opening quote
        while (i < s.size()) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if (c == '"') {
                ++i;
                return true;
            }
            if (c < 0x20) return Fail("raw control code in a string");
            if (c == '\\') {
                ++i;
                if (i >= s.size()) return Fail("cut escape");
                const char e = s[i];
                if (e == 'u') {
                    for (int k = 1; k <= 4; ++k)
                        if (i + std::size_t(k) >= s.size() || !isxdigit(static_cast<unsigned char>(s[i + std::size_t(k)])))
                            return Fail("bad \\u escape");
                    // i is on the u: skip it and its four hex digits.
                    i += 5;
                    continue;
                }
                if (std::string("\"\\/bfnrt").find(e) == std::string::npos) return Fail("bad escape");
                ++i;
                continue;
            }
            // Sequence length from the lead byte. Stray continuation bytes, C0, C1 and anything
            // above F4 give 0 and are refused.
            std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
            if (n == 0 || i + n > s.size()) return Fail("not UTF-8");
            for (std::size_t k = 1; k < n; ++k)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return Fail("not UTF-8");
            // The second byte settles what the lead byte leaves open: ED A0 80 would be U+D800, E0
            // 80 80 a long form of U+0000, F4 90 80 80 U+110000. Reading i + 1 is in bounds since
            // n was checked above.
            if (c == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0) return Fail("a surrogate");
            if (c == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return Fail("overlong");
            if (c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) return Fail("overlong");
            if (c == 0xF4 && static_cast<unsigned char>(s[i + 1]) >= 0x90) return Fail("beyond U+10FFFF");
            i += n;
        }
        return Fail("unterminated string");
    }
    bool Value(int depth) {
        // Bounds the recursion, so deeply nested input fails instead of exhausting the stack.
        if (depth > 64) return Fail("too deep");
        Space();
        if (i >= s.size()) return Fail("missing value");
        const char c = s[i];
        if (c == '"') return String();
        if (c == 't') return Literal("true");
        if (c == 'f') return Literal("false");
        if (c == 'n') return Literal("null");
        if (c == '[' || c == '{') {
            const char close = c == '[' ? ']' : '}';
            ++i;
            Space();
            // An empty container is accepted only here. After a comma the loop demands another
            // item, so [1,] fails as "bad number" and {"a":1,} for its missing key.
            if (i < s.size() && s[i] == close) {
                ++i;
                return true;
            }
            for (;;) {
                if (close == '}') {
                    Space();
                    if (i >= s.size() || s[i] != '"') return Fail("a key must be a string");
                    if (!String()) return false;
                    Space();
                    if (i >= s.size() || s[i] != ':') return Fail("missing colon");
                    ++i;
                }
                if (!Value(depth + 1)) return false;
                Space();
                if (i < s.size() && s[i] == ',') {
                    ++i;
                    continue;
                }
                if (i < s.size() && s[i] == close) {
                    ++i;
                    return true;
                }
                return Fail("missing comma or close");
            }
        }
        return Number();
    }
};
}  // namespace json_detail

inline bool ValidJson(const std::string& text, std::string& why) {
    json_detail::TReader r{text, 0, {}};
    // The comma operator skips trailing white space before the end is tested.
    const bool ok = r.Value(0) && (r.Space(), r.i == text.size() || r.Fail("text after the value"));
    why = r.why;
    return ok;
}

}  // namespace kx::test
