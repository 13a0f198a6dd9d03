/*
 * Decides which entries of the port table are shown and words what is said about them. A table
 * entry is looked up in the device tree, tested for a reason to leave it out, and otherwise copied
 * with its node's facts into a listed port. The text functions then work from that copy alone,
 * except for the busy text of a device path, which asks the tree again. An empty string means
 * "nothing to report" throughout, both for reasons and for missing properties.
 */
#include "PortListing.h"

#include "SerialErrors.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>

namespace kx {

namespace {
// udev writes unsafe characters of USB strings as \xNN.
std::string DecodeUdevText(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // The bound makes sure both characters after the x exist. For "\x20" at the start of a
        // four-character string, 0 + 3 < 4 holds.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x') {
            char* end = nullptr;
            const std::string hex = s.substr(i + 2, 2);
            long v = std::strtol(hex.c_str(), &end, 16);
            // Both characters must have been consumed as a number; in "\x2g" the parse stops after
            // the 2, and the backslash is copied like any other character.
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(v);
                // Three here and one from the loop step past the whole four-character escape.
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Trims both ends and turns each inner run of blanks into one space. A blank is only noted, and
// written when a further character follows, so a trailing one never reaches the result.
std::string Tidy(std::string s) {
    std::string out;
    bool space = false;
    for (char c : s) {
        if (c == ' ' || c == '\t' || c == '\n') {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// The first of the keys that is set; plain udev values carry '_' for spaces.
std::string FirstOf(const std::map<std::string, std::string>& p, const char* encoded, const char* database,
                     const char* plain, const char* sysfs) {
    // Each source is tidied before it is tested, so a value of nothing but blanks counts as unset
    // and the next source is tried.
    if (auto v = Tidy(DecodeUdevText(Property(p, encoded))); !v.empty()) return v;
    if (auto v = Tidy(Property(p, database)); !v.empty()) return v;
    std::string v = Property(p, plain);
    for (char& c : v)
        if (c == '_') c = ' ';
    if (v = Tidy(v); !v.empty()) return v;
    return Tidy(Property(p, sysfs));
}

}  // namespace

std::string Property(const std::map<std::string, std::string>& p, const char* key) {
    auto it = p.find(key);
    return it == p.end() ? std::string() : it->second;
}

TAdapterParts AdapterParts(const std::map<std::string, std::string>& properties) {
    TAdapterParts parts;
    parts.Vendor = FirstOf(properties, "ID_VENDOR_ENC", "ID_VENDOR_FROM_DATABASE", "ID_VENDOR", "manufacturer");
    parts.Model = FirstOf(properties, "ID_MODEL_ENC", "ID_MODEL_FROM_DATABASE", "ID_MODEL", "product");
    parts.Serial = Tidy(Property(properties, "ID_SERIAL_SHORT"));
    if (parts.Serial.empty()) parts.Serial = Tidy(Property(properties, "serial"));
    return parts;
}

std::string AdapterName(const std::map<std::string, std::string>& properties) {
    const auto [vendor, model, serial] = AdapterParts(properties);
    // Many models begin with their vendor's name; it is said once.
    std::string name = model.empty() || vendor.empty() || model.rfind(vendor, 0) == 0 ? model : vendor + " " + model;
    // The name is still empty here when the model is unknown, so the vendor stands in for it. With
    // neither known, a serial number alone gives "(A50285BI)", without a leading space.
    if (name.empty()) name = vendor;
    if (!serial.empty()) name += (name.empty() ? "(" : " (") + serial + ")";
    return name;
}

std::string ByIdLink(const std::map<std::string, std::string>& properties) {
    std::istringstream links(Property(properties, "DEVLINKS"));
    // DEVLINKS holds several links separated by blanks; the first one in the by-id folder wins.
    // Without the property the stream is empty and the loop does not run.
    for (std::string link; links >> link;)
        if (link.rfind("/dev/serial/by-id/", 0) == 0) return link;
    return {};
}

std::string WhyNotListed(const std::optional<TDeviceNode>& node, bool overridden) {
    if (!node) return SerialErrorText(ENOENT);
    if (!node->CharDevice) return "not a device";
    // An override skips only the hardware checks below; the node must still exist and be a
    // character device.
    if (overridden) return {};
    if (!node->HasHardware) return "no hardware behind it";
    // An absent UartType passes: only a reported 0 rules the port out.
    if (node->UartType && *node->UartType == 0) return "no UART behind it";
    return {};
}

TListedPort ListedPort(const TComPortEntry& entry, const TDeviceNode& node) {
    TListedPort port;
    port.Number = entry.Number;
    port.Device = entry.Device;
    port.AccessError = node.AccessError;
    port.LockedBy = node.LockedBy;
    port.AccessAdvice = node.AccessAdvice;
    port.LockHolderCommand = node.LockHolderCommand;
    port.Adapter = AdapterName(node.Properties);
    port.ById = ByIdLink(node.Properties);
    return port;
}

std::vector<TListedPort> ListComPorts(const std::vector<TComPortEntry>& table, bool overridden,
                                      const TDeviceTree& tree, std::size_t limit,
                                      const std::function<void(int)>& looking) {
    std::vector<TListedPort> ports;
    for (const auto& e : table) {
        // The limit counts ports already listed, not entries examined, and is tested first so that
        // a full list causes no further lookups or progress calls.
        if (ports.size() >= limit) break;
        if (looking) looking(e.Number);
        auto node = tree.Node(e.Device);
        // A missing node always yields a reason, so the dereference below is reached only when
        // there is a node.
        if (!WhyNotListed(node, overridden).empty()) continue;
        ports.push_back(ListedPort(e, *node));
    }
    return ports;
}

std::vector<TListedPort> ListComPorts(const std::function<void(int)>& looking) {
    // Being set is what counts here, whatever the variable's value.
    const bool overridden = std::getenv(kPortsEnvVar) != nullptr;
    return ListComPorts(ComPortTable(), overridden, SystemDeviceTree(), kMaxListedPorts, looking);
}

std::string PortDescription(const TListedPort& port) {
    std::string text = port.Device;
    if (!port.Adapter.empty()) text += " " + port.Adapter;
    // A table entry may itself be a by-id link, which would otherwise appear twice in the text.
    if (!port.ById.empty() && port.ById != port.Device) text += " " + port.ById;
    return text;
}

std::string PortProblem(const TListedPort& port) {
    // An access error is reported ahead of a lock, and the advice is added only to the two
    // permission errors; other errors get their plain text.
    if ((port.AccessError == EACCES || port.AccessError == EPERM) && !port.AccessAdvice.empty())
        return SerialErrorText(port.AccessError) + " (" + port.AccessAdvice + ")";
    if (port.AccessError != 0) return SerialErrorText(port.AccessError);
    if (port.LockedBy != 0) return BusyText(port.LockedBy, port.LockHolderCommand);
    return {};
}

std::string BusyText(int holder, const std::string& command) {
    // A holder of -1 still counts as busy in PortProblem, but there is no PID to name, so the text
    // stays plain.
    if (holder <= 0) return SerialErrorText(EBUSY);
    return SerialErrorText(EBUSY) + ": held by " +
           (command.empty() ? "PID " + std::to_string(holder) : command + " (PID " + std::to_string(holder) + ")");
}

std::string BusyText(const TDeviceTree& tree, const std::string& device) {
    const auto node = tree.Node(device);
    return node ? BusyText(node->LockedBy, node->LockHolderCommand) : SerialErrorText(EBUSY);
}

std::string PortHint(const TListedPort& port) {
    const std::string problem = PortProblem(port);
    return problem.empty() ? PortDescription(port) : PortDescription(port) + ": " + problem;
}

}  // namespace kx
