/*
 * Keeps an INI file as its list of raw lines and looks up or edits entries directly in that list,
 * so comments, blank lines and unknown entries survive. Load bounds what it reads and passes the
 * text to FromText, which splits it into lines. Reads and edits then scan from the top, noting at
 * each section line whether the wanted section has begun. Changes stay in memory until Save joins
 * the lines through Text and writes them out.
 */
#include "IniFile.h"

#include "files/FileWrite.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace kx {

namespace {

// An all-blank string comes back empty. The casts matter because std::isspace is undefined for
// negative char values, which bytes above 127 can be.
std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The section name of a "[Name]" line.
std::optional<std::string> SectionOf(const std::string& line) {
    std::string t = Trim(line);
    // Shorter than two characters cannot hold both brackets.
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    auto close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Text after the bracket is ignored, so "[ Main ] ; note" gives "Main".
    return Trim(t.substr(1, close - 1));
}

bool IsComment(const std::string& line) {
    std::string t = Trim(line);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

// Key of a "Key=Value" line.
std::optional<std::string> KeyOf(const std::string& line) {
    // A commented-out entry such as ";Lines=1" must not count as a key, or a write would replace
    // the comment.
    if (IsComment(line)) return std::nullopt;
    auto eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

}  // namespace

std::optional<int> ParseIniInteger(const std::string& text) {
    std::string t = Trim(text);
    // std::from_chars accepts a minus but no plus, so a leading plus is taken off first.
    if (!t.empty() && t[0] == '+') t.erase(0, 1);
    if (t.empty()) return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The number must use up the whole text: "12x" is refused, and so is a value outside int.
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return value;
}

TIniFile TIniFile::FromText(const std::string& text) {
    TIniFile ini;
    std::size_t start = 0;
    // Text ending in a newline adds no empty last line, because start then equals the size.
    while (start < text.size()) {
        auto nl = text.find('\n', start);
        std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
            // One CRLF line is enough to make Text end every line that way.
            ini.crlf_ = true;
        }
        ini.lines_.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return ini;
}

TIniFile TIniFile::Load(const std::string& path) {
    // Only a regular file is read: a FIFO would block the program.
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return {};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    // Read up to one byte past the bound, whatever the file claims.
    std::string text(kMaxIniBytes + 1, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // A file shorter than the buffer ends the read early; gcount tells how many bytes really came,
    // and the padding is cut off.
    text.resize(std::size_t(in.gcount()));
    bool tooLong = text.size() > kMaxIniBytes;
    for (std::size_t start = 0; !tooLong && start < text.size();) {
        const std::size_t nl = text.find('\n', start);
        const std::size_t end = nl == std::string::npos ? text.size() : nl;
        // The length is counted up to the newline, so a carriage return before it counts too.
        tooLong = end - start > kMaxIniLine;
        start = end + 1;
    }
    if (tooLong) {
        // The refused object has no lines: reads find nothing and callers get their defaults,
        // while the flag keeps Save from overwriting the file with that emptiness.
        TIniFile refused;
        refused.refused_ = true;
        return refused;
    }
    return FromText(text);
}

std::optional<std::string> TIniFile::ReadString(const std::string& section, const std::string& key) const {
    bool inSection = false;
    for (const std::string& line : lines_) {
        if (auto s = SectionOf(line)) {
            // A section name may occur more than once; each occurrence is searched and the first
            // matching key wins. Keys above the first section line are never found.
            inSection = SameName(*s, section);
            continue;
        }
        if (!inSection) continue;
        // Only the first equals sign divides key from value, so "Path=a=b" gives "a=b".
        if (auto k = KeyOf(line); k && SameName(*k, key)) return Trim(line.substr(line.find('=') + 1));
    }
    return std::nullopt;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    auto s = ReadString(section, key);
    if (!s) return def;
    return ParseIniInteger(*s).value_or(def);
}

// Replaces the first matching line, else adds the entry to the section, else appends a new section
// at the end of the file.
void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::string entry = key + "=" + value;
    bool inSection = false;
    std::optional<std::size_t> sectionEnd;  // index after the section's last entry
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto s = SectionOf(lines_[i])) {
            inSection = SameName(*s, section);
            if (inSection) sectionEnd = i + 1;
            continue;
        }
        if (!inSection) continue;
        if (auto k = KeyOf(lines_[i]); k && SameName(*k, key)) {
            lines_[i] = entry;
            return;
        }
        // Blank lines do not move the insertion point. With "[A]", "x=1", "", "[B]" it stays at 2,
        // so a new key of A lands right under "x=1" and the gap before "[B]" remains.
        if (!Trim(lines_[i]).empty()) sectionEnd = i + 1;
    }
    if (sectionEnd) {
        lines_.insert(lines_.begin() + std::ptrdiff_t(*sectionEnd), entry);
        return;
    }
    while (!lines_.empty() && Trim(lines_.back()).empty()) lines_.pop_back();
    // One blank line sets the new section apart; a file without content gets none at its top.
    if (!lines_.empty()) lines_.push_back("");
    lines_.push_back("[" + section + "]");
    lines_.push_back(entry);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto s = SectionOf(lines_[i])) {
            inSection = SameName(*s, section);
            continue;
        }
        if (inSection)
            if (auto k = KeyOf(lines_[i]); k && SameName(*k, key)) {
                // Only the first match goes, the same line ReadString would have answered from.
                // Returning at once also means no index is used after the erase.
                lines_.erase(lines_.begin() + std::ptrdiff_t(i));
                return;
            }
    }
}

std::string TIniFile::Text() const {
    std::string eol = crlf_ ? "\r\n" : "\n";
    std::string out;
    for (const std::string& line : lines_) out += line + eol;
    return out;
}

bool TIniFile::Save(const std::string& path) const {
    // Writing here would replace the refused file with only what was set since Load.
    if (refused_) return false;
    const std::string text = Text();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    return WriteWholeFile(path, std::span(bytes, text.size())).Error == 0;
}

}  // namespace kx
