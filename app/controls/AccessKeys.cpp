#include "AccessKeys.h"

#include "Menu.h"

#include <cctype>

namespace kx {

namespace {
bool KeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
char Lower(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }
}  // namespace

std::vector<std::size_t> ChooseAccessKeys(const std::vector<std::string>& captions, std::string taken) {
    std::vector<std::size_t> keys(captions.size(), std::string::npos);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        const std::string& c = captions[i];
        if (c == "-") continue;
        auto free = [&](std::size_t at) { return KeyChar(c[at]) && taken.find(Lower(c[at])) == std::string::npos; };
        std::size_t key = std::string::npos;
        for (std::size_t at = 0; at < c.size() && key == std::string::npos; ++at)
            if ((at == 0 || !KeyChar(c[at - 1])) && free(at)) key = at;
        for (std::size_t at = 0; at < c.size() && key == std::string::npos; ++at)
            if (free(at)) key = at;
        if (key == std::string::npos) continue;
        keys[i] = key;
        taken += Lower(c[key]);
    }
    return keys;
}

std::size_t AccessKeyOf(const TMenuItem& item) {
    const TMenuItem* parent = item.Parent();
    if (!parent || item.AccessKey()) return std::string::npos;
    if (!parent->ChildKeys()) return std::string::npos;
    std::vector<std::string> captions;
    std::string taken;
    int self = -1;
    for (int i = 0; i < parent->Count(); ++i) {
        const TMenuItem& sibling = *parent->Items(i);
        if (&sibling == &item) self = int(captions.size());
        if (sibling.AccessKey()) {
            const std::string& c = sibling.Caption();
            for (std::size_t at = 0; at + 1 < c.size(); ++at)
                if (c[at] == '&' && c[at + 1] != '&') taken += Lower(c[at + 1]);
            continue;
        }
        captions.push_back(sibling.Caption());
    }
    if (self < 0) return std::string::npos;
    return ChooseAccessKeys(captions, taken)[std::size_t(self)];
}

}  // namespace kx
