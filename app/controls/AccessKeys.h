// The letters Alt reaches in a menu, chosen so that the captions keep their
// text: the view only marks a letter of each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kx {

class TMenuItem;

// For each caption of one menu, the index of its access key: the first
// letter or digit of a word that no caption before it has taken, else any
// such one, else npos. Captions that are separators or empty get npos; keys
// in `taken` (lower case) are already used by items that mark their own.
std::vector<std::size_t> ChooseAccessKeys(const std::vector<std::string>& captions, std::string taken = {});

// The index of item's access key among its siblings, npos for none (also
// for items that mark their own, and in a menu without child keys).
std::size_t AccessKeyOf(const TMenuItem& item);

}  // namespace kx
