#include "InfoBox.h"

namespace kx {

std::string InfoBoxText(const std::string& languageTag, const std::string& firmwareText) {
    const std::string cr = "\r";
    std::string text = "        KX+Vaze (2.01" + languageTag + ")" + cr;
    text += "    KX+Vaze, a free sound tool for the KX+ module " + std::string("02") + "/" + "13" + cr;
    // No web address of its own: the line stays, empty.
    text += "        " + cr;
    text += cr;
    text += "Firmware: ";
    if (firmwareText.size() > 1) text += firmwareText;
    return text;
}

}  // namespace kx
