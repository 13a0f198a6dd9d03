// kxvaze-cli ports: the COM items the port scan makes, with their devices;
// with --all, every device of the port table and why it is or is not
// listed; with --json the same for scripts. Nothing is opened: listing reads
// udev, sysfs and /proc only.
#include "CliEntryPoints.h"
#include "CliJson.h"
#include "CliSession.h"

#include "serial/ComMap.h"
#include "serial/PortListing.h"

#include <cstdlib>
#include <ostream>

namespace kx::cli {

namespace {
// Devices of the built-in table that do not exist are left out; entries of
// an override are all shown, so a mistyped path shows up.
void ListAll(std::ostream& out) {
    const bool overridden = std::getenv(kPortsEnvVar) != nullptr;
    for (const auto& e : ComPortTable()) {
        const auto node = SystemDeviceTree().Node(e.Device);
        if (!node && !overridden) continue;
        std::string status = WhyNotListed(node, overridden);
        if (status.empty()) {
            const TListedPort port = ListedPort(e, *node);
            status = PortProblem(port);
            if (status.empty()) status = "available";
            if (const std::string name = PortDescription(port); name != e.Device)
                status += " " + name.substr(e.Device.size() + 1);
        }
        out << "COM" << e.Number << " " << e.Device << " " << status << "\n";
    }
}

std::string JsonOrNull(const std::string& s) { return s.empty() ? "null" : JsonString(s); }

// The same devices as ListAll, one object each.
void ListJson(std::ostream& out) {
    const bool overridden = std::getenv(kPortsEnvVar) != nullptr;
    out << "[";
    const char* separator = "\n  ";
    for (const auto& e : ComPortTable()) {
        const auto node = SystemDeviceTree().Node(e.Device);
        if (!node && !overridden) continue;
        const std::string why = WhyNotListed(node, overridden);
        TListedPort port;
        if (why.empty()) port = ListedPort(e, *node);
        const std::string problem = why.empty() ? PortProblem(port) : why;
        const TAdapterParts adapter = node ? AdapterParts(node->Properties) : TAdapterParts{};
        out << separator << "{\"com\": " << JsonString("COM" + std::to_string(e.Number)) << ", \"number\": " << e.Number
            << ", \"device\": " << JsonString(e.Device) << ", \"by_id\": " << JsonOrNull(port.ById)
            << ", \"vendor\": " << JsonOrNull(adapter.Vendor) << ", \"model\": " << JsonOrNull(adapter.Model)
            << ", \"serial\": " << JsonOrNull(adapter.Serial) << ", \"usable\": " << (problem.empty() ? "true" : "false")
            << ", \"problem\": " << JsonOrNull(problem) << ", \"holder\": ";
        if (port.LockedBy > 0)
            out << "{\"pid\": " << port.LockedBy << ", \"command\": " << JsonOrNull(port.LockHolderCommand) << "}";
        else if (port.LockedBy < 0)
            out << "{\"pid\": null, \"command\": null}";
        else
            out << "null";
        out << "}";
        separator = ",\n  ";
    }
    out << (separator[0] == '\n' ? "]\n" : "\n]\n");
}
}  // namespace

int RunPorts(const TCliArgs& args, TCliIO& io) {
    const bool all = args.Has("all");
    const bool json = args.Has("json");
    std::optional<TPortChoice> port;
    if (args.Port) {
        port = ParsePortArgument(*args.Port, io.Err);
        if (!port) return kExitBadArgument;
    }
    if (const std::string error = ComPortTableError(); !error.empty() && (!port || port->DevicePath.empty())) {
        io.Err << error << "\n";
        return kExitBadArgument;
    }
    if (all || json) {
        if (port) {
            io.Err << (json ? "ports --json" : "ports --all") << " lists the whole table; it takes no --port\n";
            return kExitUsage;
        }
        if (json) ListJson(io.Out);
        else ListAll(io.Out);
        return kExitOk;
    }
    TCliSession session(port);
    TMainForm& f = *session.Form;
    int listed = 0;
    for (int i = 3; i < f.MCOM.Count(); ++i) {
        const TMenuItem& item = *f.MCOM.Items(i);
        ++listed;
        // A greyed item is a port this user may not open: that is a problem
        // to fix, not a port to use.
        if (item.Enabled()) {
            io.Out << item.Caption() << " " << item.Hint() << "\n";
        } else {
            io.Err << item.Caption() << " " << item.Hint() << "\n";
        }
    }
    if (listed == 0) io.Err << "no serial ports found\n";
    if (session.Interrupted()) return session.InterruptedExit(io.Err, "");
    return kExitOk;
}

}  // namespace kx::cli
