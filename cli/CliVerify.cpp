/*
 * Checks that the module holds what was sent to it, by reading it back and comparing. CaptureSent
 * turns the form's slots into the expected bytes and flags of each slot, plus the switch positions
 * if they are in use. VerifyAgainstModule then has the form upload slot after slot and compares
 * each with that capture. The read-back lands in the same form fields the capture was made from,
 * so the capture must be taken first. The first mismatch or error ends the check with its text;
 * nullopt means that all compared parts agree.
 */
#include "CliVerify.h"
#include "CliDialogTexts.h"

#include "CliProgress.h"
#include "link/Commands.h"
#include "link/DownloadPlan.h"
#include "model/SlotNames.h"
#include "model/SlotPlacement.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace kx::cli {

namespace {

// The mask keeps the result at two digits: 10 gives "0A".
std::string HexByte(unsigned v) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", v & 0xFFu);
    return s;
}

std::string PositionsText(const std::array<int, 3>& p) {
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

// Serves both sides of the comparison: the sliders as sent, and again after slot 1 was read back.
std::array<int, 3> SwitchPositions(TMainForm& form) {
    return {form.SwitchSlider(1)->Position(), form.SwitchSlider(2)->Position(), form.SwitchSlider(3)->Position()};
}

}  // namespace

TSentState CaptureSent(TMainForm& form) {
    TSentState sent;
    const std::array<SampleHeader, kSlotCount> headers = SlotHeadersOf(form.Slots);
    // All slots are placed in one call, since it takes every header at once. Headers, places and
    // sent.Slots count from 0, the form's SlotData from 1.
    const std::vector<SlotPlace> places = PlaceSlots(headers, form.BlockSize, form.ModuleMemorySize);
    for (int k = 1; k <= kSlotCount; ++k) {
        const SampleHeader& h = headers[std::size_t(k - 1)];
        const std::int64_t start = places[std::size_t(k - 1)].Start;
        TSentSlot& s = sent.Slots[std::size_t(k - 1)];
        // The switch flag comes from the window's checkbox here, not from the slot's header.
        s.Flags = std::uint8_t(SlotFlags(h, form.A1Schalt.Checked()));
        s.Sent = places[std::size_t(k - 1)].Fit != SlotFit::PastEnd;
        if (h.Phase1Len > 0) {
            // Only slot 1 is planned with the servo curve; the others get an empty one.
            const std::span<const std::uint8_t> curve =
                k == 1 ? std::span<const std::uint8_t>(form.ServoCurve) : std::span<const std::uint8_t>();
            SlotDataPlan plan =
                PlanSlotData(form.SlotData[std::size_t(k)], h.ThreePhases != 0, curve, start, form.ModuleMemorySize);
            s.Image = std::move(plan.Bytes);
            // The read-back is compared with its end byte, so a plan that ended in another way
            // gets one added. A slot without a first phase is expected as that byte alone.
            if (plan.End != SlotDataEnd::EndByte) s.Image.push_back(DataEnd());
        } else {
            s.Image = {DataEnd()};
        }
    }
    if (form.SteuerSchalt.Checked()) sent.Positions = SwitchPositions(form);
    return sent;
}

std::optional<std::size_t> FirstDifference(std::span<const std::uint8_t> expected,
                                           std::span<const std::uint8_t> actual) {
    // The four-iterator form stops at the end of the shorter range. If one range is the beginning
    // of the other, the result is the shorter length: 3 bytes against 2 equal ones give 2. Callers
    // must therefore test the index against both sizes before using it.
    const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
    if (e == expected.end() && a == actual.end()) return std::nullopt;
    return std::size_t(e - expected.begin());
}

std::optional<std::string> VerifyAgainstModule(TMainForm& form, THeadlessApplication& app, const TSentState& sent) {
    // Indexed by slot number: A3 is slot 5 and so comes last, and entry 0 is a filler.
    constexpr std::string_view texts[kSlotCount + 1] = {"", ProgramText("LeseA1"), ProgramText("LeseA2"),
                                                        ProgramText("LeseB1"), ProgramText("LeseB2"),
                                                        ProgramText("LeseA3")};
    std::optional<std::array<int, 3>> positionsBack;
    for (int k = 1; k <= kSlotCount; ++k) {
        const TSentSlot& s = sent.Slots[std::size_t(k - 1)];
        if (!s.Sent) continue;  // the module keeps what it held; the window's slot is already empty
        // Taken before the upload, so that only errors shown during this slot's read count against
        // it.
        const std::size_t mark = app.Messages.size();
        form.Status.SetPanelText(0, std::string(texts[k]));
        form.UploadSlot(k);
        // Stopped between blocks: what came back is no slot to compare.
        if (form.StopAsked()) return std::string("verify: stopped before slot ") + SlotName(k) + " was read back";
        if (auto e = ErrorShownSince(app, mark))
            return *e + "\n" + "verify: reading back slot " + SlotName(k) + " failed";
        if (k == 1 && sent.Positions) positionsBack = SwitchPositions(form);

        const SampleHeader& h = form.Slots[std::size_t(k)].Header;
        const std::vector<std::uint8_t>& data = form.SlotData[std::size_t(k)];
        // Only TotalLen bytes belong to the slot; the buffer may hold more. A negative length
        // counts as 0, and one beyond the buffer is cut to its size.
        const std::span<const std::uint8_t> back(
            data.data(), std::min(data.size(), std::size_t(std::max<std::int32_t>(h.TotalLen, 0))));
        if (auto at = FirstDifference(s.Image, back))
            return std::string("verify: slot ") + SlotName(k) + " differs at byte " + std::to_string(*at) +
                   ": sent " + (*at < s.Image.size() ? HexByte(s.Image[*at]) : std::string("nothing more")) +
                   ", module holds " + (*at < back.size() ? HexByte(back[*at]) : std::string("nothing more"));
        // Here the switch flag comes from the header read back, to be held against the checkbox
        // state captured earlier.
        const std::uint8_t flagsBack = std::uint8_t(SlotFlags(h, h.SwitchFunction != 0));
        if (flagsBack != s.Flags)
            return std::string("verify: slot ") + SlotName(k) + " options differ: sent flags " + HexByte(s.Flags) +
                   ", module holds " + HexByte(flagsBack);
    }
    // Positions are compared only if they were captured; if none were read back, that counts as a
    // difference.
    if (sent.Positions && positionsBack != sent.Positions)
        return "verify: switch positions differ: sent " + PositionsText(*sent.Positions) + ", module holds " +
               (positionsBack ? PositionsText(*positionsBack) : std::string("none"));
    // Reached only when everything agreed; after a failure the panel keeps its last text.
    form.Status.SetPanelText(0, std::string(ProgramText("Ok1")));
    return std::nullopt;
}

}  // namespace kx::cli
