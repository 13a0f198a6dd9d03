#include "SerialErrors.h"

#include <cstring>

namespace kx {

const std::array<const char*, 3> SerialErrorTexts{"", "The port is not active", "String too long for Tx buffer"};

std::string SerialErrorText(int code) {
    if (code < 0 && -code < static_cast<int>(SerialErrorTexts.size())) return SerialErrorTexts[-code];
    if (code <= 0) return "No error";
    char buf[256];
    // GNU strerror_r returns the text, possibly not in buf.
    const char* text = strerror_r(code, buf, sizeof buf);
    return text ? text : "Unknown error";
}

}  // namespace kx
