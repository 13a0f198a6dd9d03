// Serial lines coming and going, as udev announces them. udev's events come
// after its rules have run, so the node's group and the by-id links are set
// by the time the program looks.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kx {

enum class TTtyAction { Added, Removed };

struct TTtyEvent {
    TTtyAction Action = TTtyAction::Added;
    std::string Device;  // DEVNAME, "/dev/ttyUSB0"
    std::string ById;    // the /dev/serial/by-id link, when udev made one
};

// One udev event, given by its properties (ACTION, SUBSYSTEM, DEVPATH,
// DEVNAME, DEVLINKS, ...); nullopt unless it adds or removes a tty with
// hardware behind it (virtual consoles and pseudo-terminals do not count).
std::optional<TTtyEvent> DecodeTtyEvent(const std::map<std::string, std::string>& properties);

// Where the events come from: a descriptor that becomes readable, and what
// was read from it when it did.
class TTtyEventSource {
public:
    virtual ~TTtyEventSource() = default;
    virtual int Fd() const = 0;  // -1: no events will come
    virtual std::vector<TTtyEvent> Receive() = 0;
};

// udev's monitor on the tty subsystem. Without udev (some containers) it
// makes no descriptor and the COM menu is rescanned by hand.
std::unique_ptr<TTtyEventSource> MakeUdevTtyMonitor();

}  // namespace kx
