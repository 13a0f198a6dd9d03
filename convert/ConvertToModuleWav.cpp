#include "convert/ConvertToModuleWav.h"

#include "convert/Dither.h"
#include "convert/Fade.h"
#include "convert/MixDown.h"
#include "convert/NonFinite.h"
#include "convert/ModuleWav.h"
#include "convert/Quantise.h"
#include "convert/Resampler.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace kx {
namespace {

// Frames handled per step, both when reading the file and when feeding the resampler.
constexpr sf_count_t kBlockFrames = 4096;

struct SndFileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

// Leaves ok at its default; it is set to true only at the end of ReadSoundAtRate.
ConvertResult Fail(std::string message) {
    ConvertResult r;
    r.message = std::move(message);
    return r;
}

// Where a read sound goes, block after block at the output rate.
using SoundSink = std::function<void(std::span<const float>)>;

// Reads the input, mixes it down and resamples it block by block into
// sink: memory does not grow with the sound's length. r.outputFrames is
// how many frames the sound must have at the output rate (the resampler's
// own count may differ by a few).
ConvertResult StreamSoundAtRate(const std::string& inputPath, const ConvertOptions& options, const SoundSink& sink) {
    if (options.rate != kRate16k && options.rate != kRate8k)
        return Fail("unsupported output rate " + std::to_string(options.rate) + " (use 15625 or 7812)");

    // "-": the standard input, as sound tools read it.
    const bool fromStdin = inputPath == kStandardStream;
    int fd = STDIN_FILENO;
    if (!fromStdin) {
        // libsndfile says "Format not recognised" for a missing file or a
        // folder too; tell the user what is really wrong. The file is opened
        // once: a second open of a pipe would find its writer gone, or miss
        // what the first one read.
        fd = ::open(inputPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return Fail(inputPath + ": cannot open it (" + std::strerror(errno) + ")");
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            return Fail(inputPath + ": is a folder, not a sound file");
        }
    }

    SF_INFO info{};
    // libsndfile closes the file it was given, also when it cannot read it,
    // but never the standard input.
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open_fd(fd, SFM_READ, &info, fromStdin ? SF_FALSE : SF_TRUE));
    if (!file) return Fail(inputPath + ": not a sound file that can be read (" + sf_strerror(nullptr) + ")");
    if (info.channels < 1 || info.samplerate < 1)
        return Fail(inputPath + ": the file gives no channels or no sample rate");
    if (info.frames <= 0) return Fail(inputPath + ": the file holds no sound");

    // Reading float scales integer formats to -1..1; float formats with
    // louder content are clipped later; NaN and infinite samples refuse the
    // file (CountNonFinite).
    sf_command(file.get(), SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    const double ratio = static_cast<double>(options.rate) / info.samplerate;
    std::string error;
    std::unique_ptr<TResampler> resampler;
    if (info.samplerate != options.rate) {
        resampler = MakeResampler(kDefaultResampler, info.samplerate, options.rate, error);
        if (!resampler)
            return Fail(inputPath + ": its rate of " + std::to_string(info.samplerate) + " Hz is too far from " +
                        std::to_string(options.rate) + " Hz to convert");
    }
    // A sound of an hour would fill memory before it could be refused: the
    // reading stops where the output is sure to be too long, whatever the
    // header claims.
    const auto tooLong = [&](std::int64_t frames) {
        return options.maxFrames >= 0 &&
               static_cast<double>(frames) * ratio >= static_cast<double>(options.maxFrames) + 0.5;
    };
    std::int64_t inputFrames = 0;
    std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * static_cast<std::size_t>(info.channels));
    std::vector<float> resampled;
    std::size_t nonFinite = 0;
    for (;;) {
        const sf_count_t got = sf_readf_float(file.get(), block.data(), kBlockFrames);
        if (got > 0)
            nonFinite += CountNonFinite(std::span<const float>(block.data(), static_cast<std::size_t>(got) * info.channels));
        const auto mixed =
            got > 0 ? MixDown(std::span<const float>(block.data(), static_cast<std::size_t>(got) * info.channels),
                              info.channels)
                    : std::vector<float>();
        inputFrames += got > 0 ? got : 0;
        if (tooLong(inputFrames)) {
            ConvertResult r = Fail(inputPath + ": longer than the " + std::to_string(options.maxFrames) +
                                   " bytes that fit");
            r.tooLong = true;
            return r;
        }
        if (!resampler) {
            if (!mixed.empty()) sink(mixed);
        } else {
            resampled.clear();
            if (const std::string e = resampler->Process(mixed, got <= 0, resampled); !e.empty())
                return Fail(inputPath + ": " + e);
            if (!resampled.empty()) sink(resampled);
        }
        if (got <= 0) break;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR)
        return Fail(inputPath + ": read error (" + sf_strerror(file.get()) + ")");
    if (nonFinite > 0)
        return Fail(inputPath + ": " + std::to_string(nonFinite) + " of its samples are not numbers (NaN) or infinite");
    if (inputFrames == 0) return Fail(inputPath + ": the file holds no sound");

    ConvertResult r;
    r.inputRate = info.samplerate;
    r.inputChannels = info.channels;
    r.inputFrames = inputFrames;
    r.outputRate = options.rate;
    r.outputFrames = std::llround(static_cast<double>(inputFrames) * ratio);
    if (r.outputFrames == 0)
        return Fail(inputPath + ": the sound is too short to give one sample at " + std::to_string(options.rate) +
                    " Hz");
    r.ok = true;
    return r;
}

// More than the resampler's count is ever off by.
constexpr std::size_t kCountSlack = 256;

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Fades and quantises a sound as it streams by: only the samples a fade may
// still change are held (the fade-in's until the sound is known to be
// longer, the fade-out's and a few for the resampler's count to the end).
class TStreamingQuantiser {
public:
    TStreamingQuantiser(const ConvertOptions& options, std::vector<std::uint8_t>& bytes)
        : fadeIn_(MsToSamples(options.fadeInMs, options.rate)),
          keep_(MsToSamples(options.fadeOutMs, options.rate) + kCountSlack),
          fadeOut_(MsToSamples(options.fadeOutMs, options.rate)),
          quantiser_(options.dither, options.rate),
          bytes_(bytes) {}

    void Push(std::span<const float> samples) {
        held_.insert(held_.end(), samples.begin(), samples.end());
        if (!fadedIn_ && held_.size() > fadeIn_) {
            ApplyFades(std::span(held_).first(fadeIn_ + 1), fadeIn_, 0);
            fadedIn_ = true;
        }
        if (fadedIn_ && held_.size() > 2 * keep_ + kBlockFrames) Release(held_.size() - keep_);
    }

    // The sound ends after `frames` frames in all.
    void Finish(std::size_t frames) {
        const std::size_t released = bytes_.size();
        if (frames < released) {
            bytes_.resize(frames);
            held_.clear();
        } else {
            held_.resize(frames - released, 0.0f);
        }
        if (!fadedIn_) ApplyFades(held_, fadeIn_, 0);
        ApplyFades(held_, 0, std::min(fadeOut_, held_.size()));
        Release(held_.size());
    }

private:
    void Release(std::size_t n) {
        quantiser_.Push(std::span(held_).first(n), bytes_);
        held_.erase(held_.begin(), held_.begin() + std::ptrdiff_t(n));
    }

    std::size_t fadeIn_;
    std::size_t keep_;
    std::size_t fadeOut_;
    bool fadedIn_ = false;
    TDitherQuantiser quantiser_;
    std::vector<float> held_;
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace

ConvertResult ReadSoundAtRate(const std::string& inputPath, const ConvertOptions& options,
                              std::vector<float>& sound) {
    sound.clear();
    ConvertResult r =
        StreamSoundAtRate(inputPath, options, [&](std::span<const float> b) { sound.insert(sound.end(), b.begin(), b.end()); });
    if (!r.ok) {
        sound = {};
        return r;
    }
    // The duration is what the user hears, so it is held exactly.
    sound.resize(static_cast<std::size_t>(r.outputFrames), 0.0f);
    if (options.normalize) Normalise(sound);
    return r;
}

ConvertResult ConvertToModuleBytes(const std::string& inputPath, const ConvertOptions& options,
                                   std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (options.normalize && IsRegularFile(inputPath)) {
        // The gain needs the loudest sample of the whole sound before the
        // first byte: a file is read twice rather than held.
        TPeaks peaks;
        std::vector<float> tail;  // the last few, which the final count may cut
        std::size_t taken = 0;
        ConvertResult r = StreamSoundAtRate(inputPath, options, [&](std::span<const float> b) {
            tail.insert(tail.end(), b.begin(), b.end());
            if (tail.size() > 2 * kCountSlack) {
                const std::size_t n = tail.size() - kCountSlack;
                peaks.Take(std::span(tail).first(n));
                taken += n;
                tail.erase(tail.begin(), tail.begin() + std::ptrdiff_t(n));
            }
        });
        if (!r.ok) return r;
        const auto frames = static_cast<std::size_t>(r.outputFrames);
        peaks.Take(std::span(tail).first(frames > taken ? std::min(tail.size(), frames - taken) : 0));
        const float gain = NormaliseGain(peaks);
        TStreamingQuantiser quantiser(options, bytes);
        std::vector<float> scaled;
        r = StreamSoundAtRate(inputPath, options, [&](std::span<const float> b) {
            scaled.assign(b.begin(), b.end());
            for (float& x : scaled) x *= gain;
            quantiser.Push(scaled);
        });
        if (!r.ok) {
            bytes = {};
            return r;
        }
        quantiser.Finish(static_cast<std::size_t>(r.outputFrames));
        return r;
    }
    if (options.normalize) {
        // A pipe is read once: the sound is held to find its loudest sample.
        std::vector<float> sound;
        ConvertResult r = ReadSoundAtRate(inputPath, options, sound);
        if (!r.ok) return r;
        ApplyFades(sound, MsToSamples(options.fadeInMs, options.rate), MsToSamples(options.fadeOutMs, options.rate));
        bytes = QuantiseDithered(sound, options.dither, options.rate);
        return r;
    }
    TStreamingQuantiser quantiser(options, bytes);
    ConvertResult r = StreamSoundAtRate(inputPath, options, [&](std::span<const float> b) { quantiser.Push(b); });
    if (!r.ok) {
        bytes = {};
        return r;
    }
    quantiser.Finish(static_cast<std::size_t>(r.outputFrames));
    return r;
}

ConvertResult ConvertToModuleWav(const std::string& inputPath, const std::string& outputPath,
                                 const ConvertOptions& options) {
    std::vector<std::uint8_t> bytes;
    ConvertResult r = ConvertToModuleBytes(inputPath, options, bytes);
    if (!r.ok) return r;
    // A failed write replaces the good result, so its counts are lost and only the message
    // remains.
    if (const std::string e = WriteModuleWav(outputPath, bytes, static_cast<std::uint32_t>(options.rate)); !e.empty())
        return Fail(e);
    return r;
}

std::string ConvertSummary(const std::string& inputPath, const std::string& outputPath, const ConvertResult& r) {
    char seconds[32];
    // One sample is one byte, so 31250 at 15625 Hz gives "2.000"; a rate of 0 gives 0 instead of a
    // division by zero.
    std::snprintf(seconds, sizeof seconds, "%.3f",
                  r.outputRate > 0 ? static_cast<double>(r.outputFrames) / r.outputRate : 0.0);
    return inputPath + " (" + std::to_string(r.inputRate) + " Hz, " + std::to_string(r.inputChannels) +
           (r.inputChannels == 1 ? " channel, " : " channels, ") + std::to_string(r.inputFrames) + " frames) -> " +
           outputPath + " (8-bit mono, " + std::to_string(r.outputRate) + " Hz, " + std::to_string(r.outputFrames) +
           " bytes, " + seconds + " s)";
}

}  // namespace kx
