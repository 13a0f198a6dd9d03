// Draws a 1 MiB and a 16 MiB slot three ways: from the slot's summary (what
// a repaint costs; the goal is under 1 ms at 16 MiB, on a screen of scale 1
// or 2, where the picture has four times the pixels), by column spans over
// every byte, and by plain segments; prints the times, the time to make the
// summary (once per change of the slot) and whether the pixels agree.
#include "model/ServoCurve.h"
#include "model/WaveformRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Times the waveform drawing paths on synthetic slots and checks that they paint the same picture.
// A slot holds its bytes, a servo curve, a ready scene and one summary for each bitmap height;
// Slot() builds four of them once and shares them between the benchmarks and main. The registered
// benchmarks run first under the library's own timing. After them main times each path again with
// BestOf, compares the bitmaps those runs left behind, and turns any difference into exit status
// 1.
struct BigSlot {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> curve;
    kx::WaveformScene scene;

    kx::WaveformSummary summary, summary2x;

    BigSlot(bool noise, std::size_t bytes) : image(bytes), curve(kx::kServoCurveLength) {
        const int n = int(image.size()) - 1;
        std::uint32_t seed = 1;
        for (int i = 0; i < n; ++i) {
            // The multiplication wraps at 32 bits and the seed starts from 1 each time, so every
            // run draws the same noise. The top byte is folded into 1..254 (255 gives 1 + 1 = 2)
            // and the tone stays within 8..248, so neither writes a zero.
            seed = seed * 1664525u + 1013904223u;
            // A loud tone, or noise: either way every column spans most of the height.
            image[i] = noise ? std::uint8_t(1 + (seed >> 24) % 254)
                             : std::uint8_t(128 + std::lround(120 * std::sin(i * 0.05)));
        }
        // The loop filled indices 0..n-1, so this is the last byte and the only zero. Phase 1
        // leaves it out and the total length counts it: 1048575 and 1048576 for a 1 MiB slot.
        image[n] = 0x00;
        for (std::size_t j = 0; j < curve.size(); ++j) curve[j] = std::uint8_t(2 + j % 250);
        scene.Header.Phase1Len = n;
        scene.Header.TotalLen = n + 1;
        scene.Image = image;
        scene.ServoLines = true;
        scene.ServoCurve = curve;
        // Both summaries need the finished image, so they come after the fill. Each is made for
        // one bitmap height.
        summary = kx::SummariseWaveform(image, kx::kWaveHeight);
        summary2x = kx::SummariseWaveform(image, 2 * kx::kWaveHeight);
    }

    kx::WaveformScene Summarised(int scale = 1) const {
        kx::WaveformScene s = scene;
        // The scene gets a pointer into this slot, so it must not outlive the slot; those from
        // Slot() are static. Any scale other than 2 gets the single-height summary.
        s.Summary = scale == 2 ? &summary2x : &summary;
        return s;
    }
};

constexpr std::size_t kMiB = 1 << 20;

// The first call builds all four slots, 34 MiB of image bytes and their summaries, whichever one
// is asked for; later calls only choose a reference.
const BigSlot& Slot(bool noise = false, bool big = false) {
    static const BigSlot tone(false, kMiB), noisy(true, kMiB);
    static const BigSlot bigTone(false, 16 * kMiB), bigNoisy(true, 16 * kMiB);
    return big ? (noise ? bigNoisy : bigTone) : (noise ? noisy : tone);
}

void BM_DrawWaveformSummary(benchmark::State& state) {
    const int scale = int(state.range(2));
    kx::TBitmap bmp(kx::kWaveWidth * scale, kx::kWaveHeight * scale);
    // Fetched before the timed loop, so that building the slots and copying the scene stay out of
    // the measurement.
    const kx::WaveformScene scene = Slot(state.range(0), state.range(1)).Summarised(scale);
    for (auto _ : state) {
        kx::DrawWaveform(bmp, scene);
        benchmark::DoNotOptimize(bmp.Pixels.data());
    }
}
// The product gives 2 x 2 x 2 = 8 runs. The order of the names must match the indices the function
// reads: range(0) noise, range(1) size, range(2) scale.
BENCHMARK(BM_DrawWaveformSummary)
    ->ArgNames({"noise", "16MiB", "scale"})
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_DrawWaveformColumns(benchmark::State& state) {
    kx::TBitmap bmp(kx::kWaveWidth, kx::kWaveHeight);
    for (auto _ : state) {
        kx::DrawWaveform(bmp, Slot(state.range(0)).scene);
        benchmark::DoNotOptimize(bmp.Pixels.data());
    }
}
BENCHMARK(BM_DrawWaveformColumns)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DrawWaveformSegments(benchmark::State& state) {
    kx::TBitmap bmp(kx::kWaveWidth, kx::kWaveHeight);
    for (auto _ : state) {
        kx::DrawWaveformBySegments(bmp, Slot(state.range(0)).scene);
        benchmark::DoNotOptimize(bmp.Pixels.data());
    }
}
BENCHMARK(BM_DrawWaveformSegments)->ArgName("noise")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

template <class F>
double BestOf(int runs, F f) {
    // Larger than any real time, so the first run replaces it. The minimum is kept because other
    // load on the machine can only make a run slower. What f draws stays in its bitmap for the
    // caller to compare.
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        std::chrono::duration<double, std::milli> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever is left is a mistake and ends the
    // program before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool same = true;
    for (bool big : {false, true}) {
        for (bool noise : {false, true}) {
            const BigSlot& slot = Slot(noise, big);
            kx::TBitmap a(kx::kWaveWidth, kx::kWaveHeight), b(kx::kWaveWidth, kx::kWaveHeight),
                c(kx::kWaveWidth, kx::kWaveHeight);
            const kx::WaveformScene summarised = slot.Summarised();
            // The summary path is cheap enough for 20 runs; the paths that read every byte get
            // fewer, and fewer still at 16 MiB.
            const double fromSummary = BestOf(20, [&] { kx::DrawWaveform(c, summarised); });
            const double spans = BestOf(big ? 2 : 5, [&] { kx::DrawWaveform(a, slot.scene); });
            const double segments = BestOf(big ? 1 : 5, [&] { kx::DrawWaveformBySegments(b, slot.scene); });
            const double making = BestOf(big ? 2 : 5, [&] {
                benchmark::DoNotOptimize(kx::SummariseWaveform(slot.image, kx::kWaveHeight).Pages.data());
            });
            std::printf("%2d MiB slot (%s): from summary %.3f ms, column spans %.2f ms, segments %.2f ms; "
                        "making the summary %.2f ms; same pixels: %s\n",
                        big ? 16 : 1, noise ? "noise" : "tone", fromSummary, spans, segments, making,
                        a == b && c == b ? "yes" : "NO");
            // One mismatch keeps this false for the remaining slots, which are still drawn and
            // printed.
            same = same && a == b && c == b;

            // At scale 2 from the summary made for that height.
            kx::TBitmap a2(2 * kx::kWaveWidth, 2 * kx::kWaveHeight), c2 = a2;
            const kx::WaveformScene summarised2x = slot.Summarised(2);
            const double fromSummary2x = BestOf(20, [&] { kx::DrawWaveform(c2, summarised2x); });
            // Drawn once and untimed: at this scale the full scan serves only as the reference
            // picture.
            kx::DrawWaveform(a2, slot.scene);
            std::printf("%2d MiB slot (%s) at scale 2: from summary %.3f ms; same pixels: %s\n", big ? 16 : 1,
                        noise ? "noise" : "tone", fromSummary2x, a2 == c2 ? "yes" : "NO");
            same = same && a2 == c2;
        }
    }
    return same ? 0 : 1;
}
