// A small INI file reader and writer that keeps what it does not touch:
// other sections, other keys, comments and the line endings.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kx {

class TIniFile {
public:
    TIniFile() = default;
    // Parses text ("[Section]" lines, then "Key=Value" lines).
    static TIniFile FromText(const std::string& text);
    // A missing or unreadable file gives an empty one. So does one larger
    // than kMaxIniBytes or with a line longer than kMaxIniLine: no settings
    // file of ours is, and reading it would take the memory it asks for;
    // such a file is kept as it is (Save refuses to replace it).
    static TIniFile Load(const std::string& path);
    static constexpr std::size_t kMaxIniBytes = 1 << 20;
    static constexpr std::size_t kMaxIniLine = 16 << 10;
    // Load found a file it would not read.
    bool Refused() const { return refused_; }

    // Section and key names match without regard to case, as INI readers
    // do.
    std::optional<std::string> ReadString(const std::string& section, const std::string& key) const;
    // A missing key or a value that is not a whole number gives def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Takes the key's line out of the section, if it is there.
    void DeleteKey(const std::string& section, const std::string& key);

    std::string Text() const;
    // Writes the file as WriteWholeFile does (a failed write leaves the old
    // file; a link's target is written; the mode is kept); false when it
    // failed, or when Load refused the file there.
    bool Save(const std::string& path) const;

private:
    std::vector<std::string> lines_;
    bool crlf_ = false;
    bool refused_ = false;
};

// A whole number with optional surrounding blanks and sign, within int.
std::optional<int> ParseIniInteger(const std::string& text);

}  // namespace kx
