// A COM number stays with the adapter it was chosen from. The kernel names
// USB adapters in the order they come (ttyUSB0, ttyUSB1, ...): one replugged
// while a program still holds its old node comes back under the next name,
// and so under the next number of the table. The number is remembered with
// the adapter's /dev/serial/by-id name, and follows that name.
#pragma once

#include "ComMap.h"
#include "PortListing.h"

#include <map>
#include <string>
#include <vector>

namespace kx {

// COM number -> the by-id name of the adapter it was chosen from.
using TPortBindings = std::map<int, std::string>;

// The table with the bindings applied: a bound adapter found under another
// number of the table takes its bound number, and what held that number
// (another adapter on its old node) takes the number it left. Bindings to
// adapters that are not plugged in change nothing. In port order.
std::vector<TComPortEntry> BindComPortTable(const std::vector<TComPortEntry>& table, const TPortBindings& bindings,
                                            const TDeviceTree& tree);

// The device of a number in a table, "" when it has none.
std::string TableDevice(const std::vector<TComPortEntry>& table, int number);

// Remembers that `number` was chosen from the adapter `byId`: any other
// number bound to it is let go. An empty byId (a port without one) forgets
// the number's binding.
void BindPort(TPortBindings& bindings, int number, const std::string& byId);

// What was bound in `inFile` with one program's own changes (from `before`,
// as it read them, to `after`) made over it: what others bound meanwhile
// stays.
TPortBindings WithOwnBindingChanges(TPortBindings inFile, const TPortBindings& before, const TPortBindings& after);

}  // namespace kx
