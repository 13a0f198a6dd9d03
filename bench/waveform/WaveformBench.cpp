// Draws a 1 MiB slot both ways, the column spans and the plain segments,
// and prints how many times faster the column spans are.
#include "model/ServoCurve.h"
#include "model/WaveformRaster.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct BigSlot {
    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> curve;
    kx::WaveformScene scene;

    explicit BigSlot(bool noise) : image(1 << 20), curve(kx::kServoCurveLength) {
        const int n = int(image.size()) - 1;
        std::uint32_t seed = 1;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // A loud tone, or noise: either way every column spans most of the height.
            image[i] = noise ? std::uint8_t(1 + (seed >> 24) % 254)
                             : std::uint8_t(128 + std::lround(120 * std::sin(i * 0.05)));
        }
        image[n] = 0x00;
        for (std::size_t j = 0; j < curve.size(); ++j) curve[j] = std::uint8_t(2 + j % 250);
        scene.Header.Phase1Len = n;
        scene.Header.TotalLen = n + 1;
        scene.Image = image;
        scene.ServoLines = true;
        scene.ServoCurve = curve;
    }
};

const BigSlot& Slot(bool noise = false) {
    static const BigSlot tone(false), noisy(true);
    return noise ? noisy : tone;
}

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
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    bool same = true;
    for (bool noise : {false, true}) {
        kx::TBitmap a(kx::kWaveWidth, kx::kWaveHeight), b(kx::kWaveWidth, kx::kWaveHeight);
        const double spans = BestOf(5, [&] { kx::DrawWaveform(a, Slot(noise).scene); });
        const double segments = BestOf(5, [&] { kx::DrawWaveformBySegments(b, Slot(noise).scene); });
        std::printf("1 MiB slot (%s): column spans %.2f ms, segments %.2f ms, ratio %.1fx, same pixels: %s\n",
                    noise ? "noise" : "tone", spans, segments, segments / spans, a == b ? "yes" : "NO");
        same = same && a == b;
    }
    return same ? 0 : 1;
}
