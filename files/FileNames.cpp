/*
 * Splits and builds file names by text rules alone, without asking the file system. The functions
 * that take a path first find where its last part begins, so dots in folder names do not count. An
 * extension runs from the last dot, while companion and slot names are cut at the first.
 */
#include "FileNames.h"

namespace kx {

namespace {
std::size_t NameStart(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}
// The file name up to its first ".".
std::string_view StemToFirstDot(std::string_view name) {
    return name.substr(0, name.find('.'));
}
}  // namespace

std::string FileNamePart(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::string FileExtension(std::string_view path) {
    std::string_view name = path.substr(NameStart(path));
    auto dot = name.rfind('.');
    // A name ending in a dot has the extension ".", which is not empty, so WithDefaultExtension
    // adds nothing to it.
    return dot == std::string_view::npos ? std::string() : std::string(name.substr(dot));
}

std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string WithDefaultExtension(std::string_view path, std::string_view ext) {
    std::string out(path);
    if (FileExtension(path).empty()) out += ext;
    return out;
}

std::string CompanionName(std::string_view path) {
    std::size_t start = NameStart(path);
    std::string out(path.substr(0, start));
    out += StemToFirstDot(path.substr(start));
    out += ".srv";
    return out;
}

std::string DefaultExtensionFromFilter(std::string_view filter) {
    auto paren = filter.find('(');
    if (paren == std::string_view::npos) return {};
    auto star = filter.find('*', paren);
    if (star == std::string_view::npos) return {};
    // substr stops at the end of the filter, so a short tail gives fewer than four characters.
    return std::string(filter.substr(star + 1, 4));
}

std::string ProjectSlotName(std::string_view projectPath, int slot) {
    std::string out(StemToFirstDot(projectPath.substr(NameStart(projectPath))));
    out += ' ';
    out += std::to_string(slot);
    out += ".KXS";
    return out;
}

}  // namespace kx
