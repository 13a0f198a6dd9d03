// How well the jaw follows speech: syllables made of phonemes synthesized
// one by one with espeak-ng, so that every segment's border is known, each
// with the openness a jaw should have there (silence 0, m/b/p 0.05,
// s/sh/f 0.15, "a" 1.0, "oo" 0.45, "ee" 0.35). The servo is modelled as
// reaching each position it is sent `lag` later; the error is the mean
// distance between where it is and the target, over every sample. Ours
// (the curve for that lag, with its defaults and with the hiss gate)
// beside a real-time envelope follower (7 ms
// attack, 25 ms release, full band, the same span of 25 dB below its loud
// level, no lead: it cannot see ahead), at servo lags of 0 and 100 ms, on
// plain speech and on speech whose hiss is as loud as its vowels.
#include "convert/ConvertToModuleWav.h"
#include "convert/Dither.h"
#include "convert/ServoFromSound.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr int kRate = 15625;
constexpr std::size_t kPage = 256;

struct Segment {
    std::vector<float> samples;
    double target;
    bool hiss;
};

std::vector<float> Phoneme(const fs::path& dir, const std::string& name) {
    const fs::path file = dir / ("ph" + std::to_string(std::hash<std::string>{}(name)) + ".wav");
    const std::string cmd = "espeak-ng -w " + file.string() + " '[[" + name + "]]' 2>/dev/null";
    std::vector<float> s;
    kx::ConvertOptions options;
    options.rate = kRate;
    if (std::system(cmd.c_str()) != 0 || !kx::ReadSoundAtRate(file, options, s).ok) return {};
    // Only the sounding part: espeak-ng pads each utterance with silence.
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::abs(x));
    const float floor = peak * 0.005f;
    std::size_t from = 0, to = s.size();
    while (from < to && std::abs(s[from]) <= floor) ++from;
    while (to > from && std::abs(s[to - 1]) <= floor) --to;
    // A stop's closure is silence of its own; it still takes its time.
    if (to - from < kRate / 16) return std::vector<float>(kRate / 16, 0.0f);
    return std::vector<float>(s.begin() + std::ptrdiff_t(from), s.begin() + std::ptrdiff_t(to));
}

double Rms(const std::vector<float>& s) {
    double p = 0;
    for (float x : s) p += double(x) * x;
    return s.empty() ? 0 : std::sqrt(p / double(s.size()));
}

struct Speech {
    std::vector<std::uint8_t> image;
    std::vector<double> target;  // per sample
};

Speech Make(const fs::path& dir, bool loudHiss) {
    static const std::map<std::string, std::pair<double, bool>> kinds = {
        {"m", {0.05, false}}, {"b", {0.05, false}}, {"p", {0.05, false}}, {"s", {0.15, true}},  {"S", {0.15, true}},
        {"f", {0.15, true}},  {"a:", {1.0, false}}, {"u:", {0.45, false}}, {"i:", {0.35, false}}};
    static std::map<std::string, std::vector<float>> cache;
    for (const auto& [name, kind] : kinds)
        if (!cache.count(name)) cache[name] = Phoneme(dir, name);
    const std::pair<const char*, const char*> syllables[] = {{"m", "a:"}, {"s", "a:"}, {"p", "u:"}, {"S", "i:"},
                                                             {"f", "a:"}, {"b", "u:"}, {"m", "i:"}, {"S", "a:"},
                                                             {"p", "a:"}, {"f", "u:"}, {"s", "i:"}, {"b", "a:"}};
    double vowelRms = 0;
    for (const char* v : {"a:", "u:", "i:"}) vowelRms += Rms(cache[v]) / 3;
    std::vector<float> sound;
    Speech sp;
    const auto silence = [&](double ms) {
        const std::size_t n = std::size_t(ms * kRate / 1000);
        sound.insert(sound.end(), n, 0.0f);
        sp.target.insert(sp.target.end(), n, 0.0);
    };
    silence(300);
    for (const auto& [c, v] : syllables) {
        for (const char* name : {c, v}) {
            std::vector<float> s = cache[name];
            const auto& kind = kinds.at(name);
            if (loudHiss && kind.second && Rms(s) > 0)
                for (float& x : s) x *= float(vowelRms / Rms(s));
            sound.insert(sound.end(), s.begin(), s.end());
            sp.target.insert(sp.target.end(), s.size(), kind.first);
        }
        silence(150);
    }
    silence(300);
    float peak = 0;
    for (float x : sound) peak = std::max(peak, std::abs(x));
    for (float& x : sound) x *= 0.9f / std::max(peak, 1e-6f);
    sp.image = kx::QuantiseDithered(sound, kx::DitherKind::Tpdf, kRate);
    return sp;
}

// Where a servo that reaches what it is sent `lag` samples later is, sample
// by sample, for positions sent at each page's start.
double CurveError(const Speech& sp, const std::vector<double>& share, std::size_t lag) {
    double sum = 0;
    for (std::size_t t = 0; t < sp.target.size(); ++t) {
        const double at = t >= lag ? share[std::min((t - lag) / kPage, share.size() - 1)] : 0.0;
        sum += std::abs(at - sp.target[t]);
    }
    return sum / double(sp.target.size());
}

double Ours(const Speech& sp, double lagMs, bool gate) {
    kx::ServoFromSoundSettings s;
    s.LowPercent = 0;
    s.HighPercent = 100;
    s.LagMs = lagMs;
    s.HissGate = gate;
    const std::size_t pages = (sp.image.size() + kPage - 1) / kPage;
    const auto curve = kx::ServoFromSound(sp.image, kRate, pages, s);
    std::vector<double> share(curve.size());
    for (std::size_t p = 0; p < curve.size(); ++p) share[p] = (curve[p] - 127) / 100.0;
    return CurveError(sp, share, kx::LagSamples(lagMs, kRate));
}

// A jaw board: the envelope of the whole band, mapped as ours is, followed
// by the servo `lag` late.
double RealTime(const Speech& sp, double lagMs) {
    const double attack = 1 - std::exp(-1000.0 / (7 * kRate)), release = 1 - std::exp(-1000.0 / (25 * kRate));
    std::vector<double> env(sp.image.size());
    double e = 0;
    for (std::size_t i = 0; i < env.size(); ++i) {
        const double a = std::abs(int(sp.image[i]) - 128) / 127.0;
        e += (a > e ? attack : release) * (a - e);
        env[i] = e;
    }
    std::vector<double> sounding;
    for (double v : env)
        if (v > 0.001) sounding.push_back(v);
    std::nth_element(sounding.begin(), sounding.begin() + std::ptrdiff_t(sounding.size() * 9 / 10), sounding.end());
    const double top = 20 * std::log10(sounding[sounding.size() * 9 / 10]);
    const std::size_t lag = kx::LagSamples(lagMs, kRate);
    double sum = 0;
    for (std::size_t t = 0; t < sp.target.size(); ++t) {
        double at = 0;
        if (t >= lag && env[t - lag] > 0.001)
            at = std::clamp((20 * std::log10(env[t - lag]) - (top - 25)) / 25, 0.0, 1.0);
        sum += std::abs(at - sp.target[t]);
    }
    return sum / double(sp.target.size());
}

}  // namespace

int main() {
    if (std::system("command -v espeak-ng >/dev/null 2>&1") != 0) {
        std::printf("bench_servo: espeak-ng is not installed (apt-get install espeak-ng); nothing measured\n");
        return 0;
    }
    char pattern[] = "/tmp/bench_servo.XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const fs::path dir = pattern;
    std::printf("Mean distance of the jaw from its target (0..1) on 12 synthesized syllables at 15625 Hz:\n");
    std::printf("  %-16s %-9s %12s %16s %16s\n", "speech", "servo lag", "ours", "ours, hiss gate", "real-time board");
    for (bool loudHiss : {false, true}) {
        const Speech sp = Make(dir, loudHiss);
        for (double lag : {0.0, 100.0})
            std::printf("  %-16s %6.0f ms %12.3f %16.3f %16.3f\n", loudHiss ? "hiss as loud" : "plain", lag,
                        Ours(sp, lag, false), Ours(sp, lag, true), RealTime(sp, lag));
    }
    std::printf("  goal: ours at most 0.12 at both lags\n");
    fs::remove_all(dir);
    return 0;
}
