/*
 * Renumbers a copy of the port table so that remembered adapters keep their numbers, and edits the
 * map that remembers them. An adapter is recognised by the by-id link the device tree reports for
 * an entry's node, so each binding is matched by asking the tree about the entries in turn.
 */
#include "PortBindings.h"

#include <algorithm>

namespace kx {

std::vector<TComPortEntry> BindComPortTable(const std::vector<TComPortEntry>& table, const TPortBindings& bindings,
                                            const TDeviceTree& tree) {
    std::vector<TComPortEntry> out = table;
    if (bindings.empty()) return out;
    for (const auto& [number, byId] : bindings) {
        if (byId.empty()) continue;
        auto found = std::find_if(out.begin(), out.end(), [&](const TComPortEntry& e) {
            const auto node = tree.Node(e.Device);
            return node && ByIdLink(node->Properties) == byId;
        });
        if (found == out.end() || found->Number == number) continue;
        auto taken = std::find_if(out.begin(), out.end(), [&](const TComPortEntry& e) { return e.Number == number; });
        // The two entries swap numbers, so a table without duplicates stays without them: with the
        // adapter at 2 and bound to 1, the entry at 1 becomes 2 first, since the assignment below
        // overwrites the 2.
        if (taken != out.end()) {
            taken->Number = found->Number;
        }
        found->Number = number;
    }
    std::sort(out.begin(), out.end(), [](const TComPortEntry& a, const TComPortEntry& b) { return a.Number < b.Number; });
    return out;
}

std::string TableDevice(const std::vector<TComPortEntry>& table, int number) {
    for (const auto& e : table)
        if (e.Number == number) return e.Device;
    return {};
}

void BindPort(TPortBindings& bindings, int number, const std::string& byId) {
    if (byId.empty()) {
        bindings.erase(number);
        return;
    }
    for (auto it = bindings.begin(); it != bindings.end();)
        it = it->second == byId && it->first != number ? bindings.erase(it) : std::next(it);
    bindings[number] = byId;
}

TPortBindings WithOwnBindingChanges(TPortBindings inFile, const TPortBindings& before, const TPortBindings& after) {
    for (const auto& [number, id] : before)
        if (!after.count(number)) BindPort(inFile, number, "");
    // An unchanged binding is skipped, so a newer one in the file survives. With 3=A before, 5=A
    // after and 3=A, 7=B in the file, the result is 5=A, 7=B.
    for (const auto& [number, id] : after) {
        const auto was = before.find(number);
        if (was == before.end() || was->second != id) BindPort(inFile, number, id);
    }
    return inFile;
}

}  // namespace kx
