// Bytes from the module, however garbled: every reply decoder, the upload's
// phase split and the serial message framing stay inside their buffers.
#include "link/Commands.h"
#include "link/UploadSplit.h"
#include "serial/MessageFraming.h"

#include <cstdlib>

using namespace kx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t start = data[0], end = data[1], append = data[2];
    // Spans -16 to 239, so the firmware text is tried with negative counts and with counts larger
    // than the buffer.
    const int rxCount = int(data[3]) - 16;
    std::span<const std::uint8_t> rx(data + 4, size - 4);

    if (auto id = DecodeIdentify(rx)) {
        auto enc = EncodeIdentify(*id);
        if (DecodeIdentify(enc) != id) std::abort();
    }
    // Compares decoded values, not raw bytes: the sixth reply byte is ignored on reading and
    // written as 00, so the bytes themselves may differ.
    if (auto sr = DecodeSlotRead(rx)) {
        (void)ExpectedUploadLength(*sr);
        if (DecodeSlotRead(EncodeSlotRead(*sr)) != sr) std::abort();
        SampleHeader h;
        DecodeSlotFlags(sr->Flags, h);
    }
    (void)DecodePositionsRead(rx);
    (void)DecodeSlotHeader(rx);
    if (FirmwareTextFrom(rx, rxCount).size() > 33) std::abort();
    (void)AddToRunningSum(0, rx);

    PhaseSplit split = SplitPhases(rx, start & 1);
    // The sign is checked before the cast below, where a negative length would turn into a huge
    // unsigned number.
    if (split.Phase1Len < 0 || split.Phase2Len < 0 || split.Phase3Len < 0) std::abort();
    if (std::size_t(split.Phase1Len) > rx.size()) std::abort();

    TMessageFraming f;
    for (std::uint8_t b : rx) {
        // A message can never hold more bytes than were fed in.
        if (FrameMessageByte(f, start, end, append, b) && f.MessageText.size() > rx.size()) std::abort();
    }
    return 0;
}
