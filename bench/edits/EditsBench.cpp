// What an edit costs in the form when A1 holds 1 MiB and 16 MiB: a click on
// an option (the channel rate, the momentary box, a mode), a servo slider
// dragged one step (without and with "Lines", which draws the curve over
// A1's picture), and, for scale, an edit that does change the
// image (Clear sample on a small slot). Each is one undo step, as in the
// window. Prints the CPU time per edit (median of many) and the ratio of
// 16 MiB to 1 MiB; the goal is at most 1.5. A bare copy of the image is
// timed beside it: what an edit cost when every step copied the slots.
#include "app/MainForm.h"
#include "platform/HeadlessApplication.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double MedianMs(int rounds, const std::function<void()>& edit) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        const double t0 = CpuMs();
        edit();
        ms.push_back(CpuMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Figures {
    double click, mode, slider, sliderLines, clear, copy;
};

Figures Measure(std::size_t bytes, int rounds) {
    kx::THeadlessApplication app;
    auto form = std::make_unique<kx::TMainForm>(app, kx::TFormEnvironment{"/nonexistent"});
    form->FormShow();
    form->ModuleMemorySize = 16 << 20;
    form->ModuleMemoryKnown = true;
    std::vector<std::uint8_t> image(bytes);
    for (std::size_t i = 0; i + 1 < bytes; ++i) image[i] = std::uint8_t(1 + (i * 7) % 254);
    image.back() = 0;
    kx::SampleHeader& h = form->Slots[1].Header;
    h.Phase1Len = std::int32_t(bytes - 1);
    h.TotalLen = std::int32_t(bytes);
    form->SlotData[1] = image;
    form->Slots[3].Header.Phase1Len = 999;
    form->Slots[3].Header.TotalLen = 1000;
    form->SlotData[3] = std::vector<std::uint8_t>(1000, 0x60);
    for (int k = 1; k <= kx::kSlotCount; ++k) form->ShowSlotOptions(k);
    for (int k = 1; k <= kx::kSlotCount; ++k) form->ApplySlotOptions(k);
    app.Messages.clear();

    Figures f{};
    const std::size_t steps = form->History.Count();
    bool eight = false;
    f.click = MedianMs(rounds, [&] { ((eight = !eight) ? form->A8kHz : form->A16kHz).Click(); });
    int mode = 0;
    f.mode = MedianMs(rounds, [&] { form->ModeGroup(1)->SetItemIndex(mode = 1 - mode); });
    kx::TTrackBar& slider = *form->ServoSlider(5);
    int step = 1;
    auto dragOneStep = [&] {
        // A drag of one step, press to release: one undo step.
        form->ServoSliderPressed(slider);
        slider.SetPosition(slider.Position() + (step = -step));
        form->ServoSliderReleased(slider);
    };
    f.slider = MedianMs(rounds, dragOneStep);
    // With "Lines" the picture shows the curve and is drawn anew each step.
    form->A1Hilf.SetChecked(true);
    f.sliderLines = MedianMs(rounds, dragOneStep);
    form->A1Hilf.SetChecked(false);
    f.clear = MedianMs(rounds, [&] {
        form->SlotMenuItem(3, kx::TSlotMenuRow::Clear)->Click();
        form->MIUndo.Click();               // and back
    });
    if (form->History.Count() < steps + 4 * std::size_t(rounds)) std::fprintf(stderr, "edits made no steps\n");
    std::vector<std::uint8_t> copy;
    f.copy = MedianMs(rounds, [&] {
        copy = image;
        copy[0] ^= 1;
    });
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 41;
    setenv("KXVAZE_PORTS", "1=/nonexistent/port", 1);
    const Figures small = Measure(std::size_t(1) << 20, rounds);
    const Figures big = Measure(std::size_t(16) << 20, rounds);
    std::printf("CPU ms per edit (median of %d)    1 MiB   16 MiB   16/1\n", rounds);
    auto row = [](const char* name, double a, double b) {
        std::printf("%-32s %7.3f  %7.3f  %5.2f\n", name, a, b, a > 0 ? b / a : 0.0);
    };
    row("rate click (8kHz / 16kHz)", small.click, big.click);
    row("mode of A1", small.mode, big.mode);
    row("servo slider, one step", small.slider, big.slider);
    row("servo slider, Lines shown", small.sliderLines, big.sliderLines);
    row("Clear sample B1 + undo", small.clear, big.clear);
    row("reference: one copy of A1", small.copy, big.copy);
    const bool ok = big.click <= 1.5 * small.click && big.slider <= 1.5 * small.slider &&
                    big.sliderLines <= 1.5 * small.sliderLines && big.mode <= 1.5 * small.mode;
    std::printf("goal (clicks and slider steps at 16 MiB within 1.5x of 1 MiB): %s\n", ok ? "met" : "NOT met");
    return 0;
}
