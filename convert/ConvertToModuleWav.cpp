#include "convert/ConvertToModuleWav.h"

#include "convert/Dither.h"
#include "convert/Fade.h"
#include "convert/MixDown.h"
#include "convert/ModuleWav.h"
#include "convert/Quantise.h"

#include <samplerate.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace kx {
namespace {

constexpr sf_count_t kBlockFrames = 4096;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};
struct SrcDeleter {
    void operator()(SRC_STATE* s) const { src_delete(s); }
};

ConvertResult Fail(std::string message) {
    ConvertResult r;
    r.message = std::move(message);
    return r;
}

// Feeds the mono input through the resampler block by block so that a long
// input never needs a second full copy.
std::string Resample(const std::vector<float>& in, double ratio, std::vector<float>& out) {
    int error = 0;
    std::unique_ptr<SRC_STATE, SrcDeleter> state(src_new(SRC_SINC_BEST_QUALITY, 1, &error));
    if (!state) return std::string("resampler: ") + src_strerror(error);
    out.clear();
    out.reserve(static_cast<std::size_t>(std::ceil(static_cast<double>(in.size()) * ratio)) + 64);
    std::vector<float> block(8192);
    std::size_t pos = 0;
    for (;;) {
        const std::size_t left = in.size() - pos;
        const std::size_t take = std::min<std::size_t>(left, kBlockFrames);
        SRC_DATA d{};
        d.data_in = in.data() + pos;
        d.input_frames = static_cast<long>(take);
        d.data_out = block.data();
        d.output_frames = static_cast<long>(block.size());
        d.end_of_input = take == left ? 1 : 0;
        d.src_ratio = ratio;
        if (const int e = src_process(state.get(), &d)) return std::string("resampler: ") + src_strerror(e);
        pos += static_cast<std::size_t>(d.input_frames_used);
        out.insert(out.end(), block.begin(), block.begin() + d.output_frames_gen);
        if (d.end_of_input && d.input_frames_used == d.input_frames && d.output_frames_gen == 0) break;
    }
    return "";
}

}  // namespace

ConvertResult ReadSoundAtRate(const std::string& inputPath, const ConvertOptions& options,
                              std::vector<float>& sound) {
    sound.clear();
    if (options.rate != kRate16k && options.rate != kRate8k)
        return Fail("unsupported output rate " + std::to_string(options.rate) + " (use 15625 or 7812)");

    // libsndfile says "Format not recognised" for a missing file or a folder
    // too; tell the user what is really wrong.
    const int fd = ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Fail(inputPath + ": cannot open it (" + std::strerror(errno) + ")");
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    if (folder) return Fail(inputPath + ": is a folder, not a sound file");

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(inputPath.c_str(), SFM_READ, &info));
    if (!file) return Fail(inputPath + ": not a sound file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels < 1 || info.samplerate < 1)
        return Fail(inputPath + ": the file gives no channels or no sample rate");
    if (info.frames <= 0) return Fail(inputPath + ": the file holds no sound");

    // Reading float scales integer formats to -1..1; float formats with
    // louder content are clipped later, NaN becomes silence.
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const double ratio = static_cast<double>(options.rate) / info.samplerate;
    // A sound of an hour would fill memory before it could be refused: the
    // reading stops where the output is sure to be too long, whatever the
    // header claims.
    const auto tooLong = [&](std::size_t frames) {
        return options.maxFrames >= 0 &&
               static_cast<double>(frames) * ratio >= static_cast<double>(options.maxFrames) + 0.5;
    };
    std::vector<float> mono;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlockFrames);
        if (got <= 0) break;
        const auto mixed = MixDown(
            std::span<const float>(block.data(), static_cast<std::size_t>(got) * info.channels), info.channels);
        mono.insert(mono.end(), mixed.begin(), mixed.end());
        if (tooLong(mono.size())) {
            ConvertResult r = Fail(inputPath + ": longer than the " + std::to_string(options.maxFrames) +
                                   " bytes that fit");
            r.tooLong = true;
            return r;
        }
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return Fail(inputPath + ": read error (" + sf_strerror(file.get()) + ")");
    file.reset();
    if (mono.empty()) return Fail(inputPath + ": the file holds no sound");

    ConvertResult r;
    r.inputRate = info.samplerate;
    r.inputChannels = info.channels;
    r.inputFrames = static_cast<std::int64_t>(mono.size());
    r.outputRate = options.rate;

    if (!src_is_valid_ratio(ratio))
        return Fail(inputPath + ": its rate of " + std::to_string(info.samplerate) + " Hz is too far from " +
                    std::to_string(options.rate) + " Hz to convert");
    const auto wanted = static_cast<std::size_t>(std::llround(static_cast<double>(mono.size()) * ratio));
    if (wanted == 0) return Fail(inputPath + ": the sound is too short to give one sample at " +
                                 std::to_string(options.rate) + " Hz");
    std::vector<float> out;
    if (info.samplerate == options.rate) {
        out = std::move(mono);
    } else {
        if (const std::string e = Resample(mono, ratio, out); !e.empty()) return Fail(inputPath + ": " + e);
        mono = {};
    }
    // The resampler's own count may differ by a frame or two; the duration
    // is what the user hears, so hold it exactly.
    out.resize(wanted, 0.0f);

    if (options.normalize) Normalise(out);
    sound = std::move(out);
    r.ok = true;
    r.outputFrames = static_cast<std::int64_t>(sound.size());
    return r;
}

ConvertResult ConvertToModuleBytes(const std::string& inputPath, const ConvertOptions& options,
                                   std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    std::vector<float> sound;
    ConvertResult r = ReadSoundAtRate(inputPath, options, sound);
    if (!r.ok) return r;
    ApplyFades(sound, MsToSamples(options.fadeInMs, options.rate), MsToSamples(options.fadeOutMs, options.rate));
    bytes = QuantiseDithered(sound, options.dither, options.rate);
    return r;
}

ConvertResult ConvertToModuleWav(const std::string& inputPath, const std::string& outputPath,
                                 const ConvertOptions& options) {
    std::vector<std::uint8_t> bytes;
    ConvertResult r = ConvertToModuleBytes(inputPath, options, bytes);
    if (!r.ok) return r;
    if (const std::string e = WriteModuleWav(outputPath, bytes, static_cast<std::uint32_t>(options.rate)); !e.empty())
        return Fail(e);
    return r;
}

std::string ConvertSummary(const std::string& inputPath, const std::string& outputPath, const ConvertResult& r) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f",
                  r.outputRate > 0 ? static_cast<double>(r.outputFrames) / r.outputRate : 0.0);
    return inputPath + " (" + std::to_string(r.inputRate) + " Hz, " + std::to_string(r.inputChannels) +
           (r.inputChannels == 1 ? " channel, " : " channels, ") + std::to_string(r.inputFrames) + " frames) -> " +
           outputPath + " (8-bit mono, " + std::to_string(r.outputRate) + " Hz, " + std::to_string(r.outputFrames) +
           " bytes, " + seconds + " s)";
}

}  // namespace kx
