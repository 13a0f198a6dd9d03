// What the 8-bit rounding adds to a sound, weighted as hearing weighs it:
// our TPDF and shaped dither beside sox's `-b 8 dither -s` (and its plain
// TPDF) on the same input, at both of the module's rates.
//
// The error is the output in 8-bit steps minus the input times 128. Its
// power spectrum (Welch, Hann, 4096 points) is weighted by the A curve and
// by ITU-R 468 (both 0 dB at 1 kHz) and summed: dB re one step squared.
// For the tone also the largest harmonic against the noise around it
// (shaped noise is not flat, so each harmonic is held against its own
// neighbourhood; a noise bin alone reaches +5 dB now and then), and the
// bytes of an appended second of digital silence that are no longer
// silent.
#include "convert/ConvertToModuleWav.h"
#include "convert/Dither.h"
#include "convert/Fft.h"
#include "convert/HearingWeighting.h"
#include "convert/HarmonicLevels.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr double kPi = std::numbers::pi;

struct Weighted {
    double a = 0.0, itu = 0.0, flat = 0.0;  // powers in steps^2
};

// Welch's estimate, scaled so that white noise of variance s gives flat = s.
Weighted WeightedNoise(const std::vector<double>& error, int rate) {
    constexpr std::size_t n = 4096;
    std::vector<double> window(n);
    double sumW2 = 0.0;
    for (std::size_t i = 0; i < n; ++i) sumW2 += (window[i] = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / n)) * window[i];
    Weighted w;
    int segments = 0;
    for (std::size_t at = 0; at + n <= error.size(); at += n / 2, ++segments) {
        std::vector<std::complex<double>> x(n);
        for (std::size_t i = 0; i < n; ++i) x[i] = error[at + i] * window[i];
        kx::Fft(x);
        for (std::size_t k = 0; k < n; ++k) {
            const double f = double(std::min(k, n - k)) * rate / double(n);
            const double p = std::norm(x[k]) / (double(n) * sumW2);
            w.flat += p;
            w.a += p * kx::AWeightingPower(f);
            w.itu += p * kx::Itu468Power(f);
        }
    }
    if (segments > 0) w.flat /= segments, w.a /= segments, w.itu /= segments;
    return w;
}

// The order-10 filters shaped dither had before (floored 468 weighting,
// the same design), run beside today's to show what the new ones gain.
std::span<const double> OrderTenFilter(int rate) {
    static constexpr double k15625[] = {0.806646878, 0.756742360, 0.645858382, 0.578770277, 0.488956097,
                                        0.414039751, 0.328584139, 0.251850024, 0.167172292, 0.089781282};
    static constexpr double k7812[] = {1.005271759, 0.869971397, 0.781904074, 0.674005868, 0.579013112,
                                       0.476593883, 0.380958547, 0.281218837, 0.186637434, 0.087356755};
    if (rate < 11718) return k7812;
    return k15625;
}

double Db(double p) { return 10.0 * std::log10(std::max(p, 1e-30)); }

bool WriteFloatWav(const fs::path& path, const std::vector<float>& s, int rate) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    const bool ok = sf_write_float(f, s.data(), sf_count_t(s.size())) == sf_count_t(s.size());
    sf_close(f);
    return ok;
}

// An 8-bit unsigned WAV's bytes.
std::optional<std::vector<std::uint8_t>> ReadBytes(const fs::path& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return std::nullopt;
    std::vector<short> s(std::size_t(info.frames));
    sf_read_short(f, s.data(), sf_count_t(s.size()));
    sf_close(f);
    std::vector<std::uint8_t> bytes(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) bytes[i] = std::uint8_t((s[i] >> 8) + 128);
    return bytes;
}

bool Have(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

struct Sound {
    std::string name;
    std::vector<float> samples;
    bool tone = false;
};

std::vector<Sound> Sounds(int rate, const fs::path& dir) {
    std::vector<Sound> sounds;
    const std::size_t n = std::size_t(4 * rate);
    Sound tone{"tone -40 dBFS", std::vector<float>(n), true};
    for (std::size_t i = 0; i < n; ++i) tone.samples[i] = float(0.01 * std::sin(2 * kPi * 440.0 * double(i) / rate));
    sounds.push_back(tone);
    // A struck note dying away from -6 to -66 dBFS: the dither's noise is
    // heard at its tail.
    Sound fade{"fade", std::vector<float>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double v = std::sin(2 * kPi * 330 * t) + 0.4 * std::sin(2 * kPi * 660 * t) + 0.2 * std::sin(2 * kPi * 990 * t);
        fade.samples[i] = float(0.5 / 1.6 * std::pow(10.0, -60.0 * t / 4.0 / 20.0) * v);
    }
    sounds.push_back(fade);
    if (Have("espeak-ng")) {
        const fs::path said = dir / "speech22k.wav";
        const std::string cmd = "espeak-ng -w " + said.string() +
                                " 'The quick brown fox jumps over the lazy dog, then sleeps in the sun.' 2>/dev/null";
        std::vector<float> speech;
        kx::ConvertOptions options;
        options.rate = rate;
        if (std::system(cmd.c_str()) == 0 && kx::ReadSoundAtRate(said, options, speech).ok) {
            // Speech at a quiet recording's level, peaks at -20 dBFS.
            float peak = 0.0f;
            for (float x : speech) peak = std::max(peak, std::abs(x));
            for (float& x : speech) x *= 0.1f / std::max(peak, 1e-6f);
            sounds.push_back({"speech -20 dBFS pk", speech});
        }
    } else {
        std::printf("(espeak-ng is not installed: no speech; apt-get install espeak-ng)\n");
    }
    return sounds;
}

void Report(const std::string& method, const Sound& s, const std::vector<std::uint8_t>& bytes, int rate,
            std::size_t silentTail) {
    std::vector<double> error(s.samples.size());
    for (std::size_t i = 0; i < error.size(); ++i) error[i] = (double(bytes[i]) - 128.0) - double(s.samples[i]) * 128.0;
    const Weighted w = WeightedNoise(error, rate);
    std::string harmonic = "-";
    if (s.tone) {
        const kx::ToneSpectrum t = kx::MeasureTone(std::span(bytes).first(s.samples.size()), 440.0, rate);
        char text[32];
        std::snprintf(text, sizeof text, "%+.1f dB", Db(t.WorstHarmonicToFloor));
        harmonic = text;
    }
    std::size_t hiss = 0;
    for (std::size_t i = s.samples.size(); i < bytes.size(); ++i) hiss += bytes[i] != 0x80;
    std::printf("  %-20s %-16s %8.1f %8.1f %8.1f   %-12s %5.1f %%\n", s.name.c_str(), method.c_str(), Db(w.flat), Db(w.a),
                Db(w.itu), harmonic.c_str(), silentTail ? 100.0 * double(hiss) / double(silentTail) : 0.0);
}

}  // namespace

int main() {
    char pattern[] = "/tmp/bench_dither.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    const bool sox = Have("sox");
    if (!sox) std::printf("(sox is not installed: no sox rows; apt-get install sox)\n");
    for (int rate : {15625, 7812}) {
        std::printf("\n%d Hz: noise the rounding adds (dB re one 8-bit step squared), largest harmonic over the floor,\n"
                    "and the share of a following second of digital silence that is no longer silent\n",
                    rate);
        for (const auto& [name, filter] : {std::pair{"shaped", kx::NoiseShapingFilter(rate)},
                                           std::pair{"shaped o10 (before)", OrderTenFilter(rate)}})
            std::printf("  filter %-20s order %2zu, on white error: ITU-468 %+.2f dB, A %+.2f dB, flat %+.2f dB\n", name,
                        filter.size(), Db(kx::WeightedNoiseGain(filter, rate, kx::Itu468Power)),
                        Db(kx::WeightedNoiseGain(filter, rate, kx::AWeightingPower)),
                        Db(kx::WeightedNoiseGain(filter, rate, [](double) { return 1.0; })));
        std::printf("  %-20s %-16s %8s %8s %8s   %-12s %s\n", "sound", "dither", "flat", "A", "ITU-468", "harmonic",
                    "silence lost");
        for (const Sound& s : Sounds(rate, dir)) {
            std::vector<float> withSilence = s.samples;
            withSilence.insert(withSilence.end(), std::size_t(rate), 0.0f);
            for (kx::DitherKind k : {kx::DitherKind::Tpdf, kx::DitherKind::Shaped})
                Report("ours " + kx::DitherName(k), s, kx::QuantiseDithered(withSilence, k, rate), rate, std::size_t(rate));
            std::vector<std::uint8_t> before;
            kx::TDitherQuantiser(kx::DitherKind::Shaped, OrderTenFilter(rate)).Push(withSilence, before);
            Report("ours shaped o10", s, before, rate, std::size_t(rate));
            if (!sox) continue;
            const fs::path in = dir / "in.wav", out = dir / "out.wav";
            if (!WriteFloatWav(in, withSilence, rate)) continue;
            for (const char* option : {"", " -s"}) {
                const std::string cmd = "sox " + in.string() + " -b 8 " + out.string() + " dither" + option + " 2>/dev/null";
                if (std::system(cmd.c_str()) != 0) continue;
                if (const auto bytes = ReadBytes(out); bytes && bytes->size() == withSilence.size())
                    Report(std::string("sox dither") + option, s, *bytes, rate, std::size_t(rate));
            }
        }
    }
    fs::remove_all(dir);
    std::printf("\nGoal: ours shaped at least 1.5 dB (ITU-468) below ours TPDF and below sox -s, at both rates.\n");
    return 0;
}
