/*
 * Wraps libsoxr and libsamplerate behind one block-wise interface for a single channel.
 * MakeResampler checks the rates and picks the class, and Made hands the object out only if its
 * library state was created. Process then loops over the library call, growing the output as
 * needed, until the block is consumed and, on the last one, the filter is drained. The filter's
 * state carries over between calls, so blocks must come in order and each sound needs its own
 * object.
 */
#include "convert/Resampler.h"

#include <samplerate.h>
#include <soxr.h>

#include <cmath>

namespace kx {
namespace {

class TSoxr final : public TResampler {
public:
    TSoxr(double inRate, double outRate, std::string& error) : ratio_(outRate / inRate) {
        // 16 bits are twice the module's 8; the passband reaches 95 % of the
        // output's Nyquist frequency (7.4 kHz at 15625 Hz) and the stopband
        // begins at it, so nothing above folds back.
        soxr_quality_spec_t q = soxr_quality_spec(SOXR_16_BITQ, 0);
        q.passband_end = 0.95;
        q.stopband_begin = 1.0;
        soxr_error_t e = nullptr;
        state_ = soxr_create(inRate, outRate, 1, &e, nullptr, &q, nullptr);
        if (e) error = std::string("resampler: ") + e;
    }
    ~TSoxr() override { soxr_delete(state_); }
    bool Ok() const { return state_ != nullptr; }

    // Feeds the block until soxr has taken it all; on the last block a further pass with no input
    // then drains the filter.
    std::string Process(std::span<const float> in, bool last, std::vector<float>& out) override {
        std::size_t used = 0;
        for (;;) {
            // The expected output plus a reserve, so there is room even when no input is left:
            // 1000 samples at ratio 0.5 get 1524.
            const std::size_t room = std::size_t(double(in.size() - used) * ratio_) + 1024;
            const std::size_t at = out.size();
            out.resize(at + room);
            std::size_t inDone = 0, outDone = 0;
            // soxr takes a null input as the end of the sound, so this must wait until the whole
            // block is used.
            const bool flushing = used == in.size() && last;
            const soxr_error_t e = soxr_process(state_, flushing ? nullptr : in.data() + used, in.size() - used,
                                                &inDone, out.data() + at, room, &outDone);
            // Trimmed before the error check, so the caller's vector never keeps the unfilled
            // tail.
            out.resize(at + outDone);
            if (e) return std::string("resampler: ") + e;
            used += inDone;
            // While flushing, a completely filled buffer may mean more is waiting, so only a short
            // one ends the loop.
            if (flushing ? outDone < room : used == in.size() && !last) return "";
        }
    }

private:
    double ratio_;
    soxr_t state_ = nullptr;
};

class TSrc final : public TResampler {
public:
    TSrc(int converter, double inRate, double outRate, std::string& error) : ratio_(outRate / inRate) {
        int e = 0;
        // Returning here leaves the state null, which Ok reports and the destructor allows for.
        if (!src_is_valid_ratio(ratio_)) {
            error = "resampler: the rates are too far apart";
            return;
        }
        state_ = src_new(converter, 1, &e);
        if (!state_) error = std::string("resampler: ") + src_strerror(e);
    }
    ~TSrc() override {
        if (state_) src_delete(state_);
    }
    bool Ok() const { return state_ != nullptr; }

    // Unlike soxr, libsamplerate is told of the end by a flag alongside the data, so there is no
    // separate flushing pass.
    std::string Process(std::span<const float> in, bool last, std::vector<float>& out) override {
        std::size_t used = 0;
        for (;;) {
            const std::size_t room = std::size_t(double(in.size() - used) * ratio_) + 1024;
            const std::size_t at = out.size();
            out.resize(at + room);
            SRC_DATA d{};
            d.data_in = in.data() + used;
            d.input_frames = long(in.size() - used);
            d.data_out = out.data() + at;
            d.output_frames = long(room);
            d.end_of_input = last ? 1 : 0;
            d.src_ratio = ratio_;
            const int e = src_process(state_, &d);
            out.resize(at + std::size_t(d.output_frames_gen));
            if (e) return std::string("resampler: ") + src_strerror(e);
            used += std::size_t(d.input_frames_used);
            // On the last block the loop goes on after the input is used up, until a call yields
            // nothing: the filter's tail may take several.
            if (used == in.size() && (!last || d.output_frames_gen == 0)) return "";
        }
    }

private:
    double ratio_;
    SRC_STATE* state_ = nullptr;
};

// The constructors take the error string last and by reference, so the reason for a failure
// reaches the caller although the object itself is discarded.
template <class T, class... A>
std::unique_ptr<TResampler> Made(std::string& error, A... args) {
    auto r = std::make_unique<T>(args..., error);
    if (!r->Ok()) return nullptr;
    return r;
}

}  // namespace

const char* ResamplerName(TResamplerKind kind) {
    switch (kind) {
        case TResamplerKind::Soxr: return "soxr 16-bit, 95 % band";
        case TResamplerKind::SrcBest: return "libsamplerate best";
        case TResamplerKind::SrcMedium: return "libsamplerate medium";
        case TResamplerKind::SrcFastest: return "libsamplerate fastest";
    }
    return "";
}

std::unique_ptr<TResampler> MakeResampler(TResamplerKind kind, double inRate, double outRate, std::string& error) {
    error.clear();
    // Written as negated comparisons so that NaN rates are refused too. The factor of 256 either
    // way is libsamplerate's own limit, applied here to both libraries.
    if (!(inRate > 0) || !(outRate > 0) || outRate / inRate > 256 || inRate / outRate > 256) {
        error = "resampler: the rates are too far apart";
        return nullptr;
    }
    switch (kind) {
        case TResamplerKind::Soxr: return Made<TSoxr>(error, inRate, outRate);
        case TResamplerKind::SrcBest: return Made<TSrc>(error, SRC_SINC_BEST_QUALITY, inRate, outRate);
        case TResamplerKind::SrcMedium: return Made<TSrc>(error, SRC_SINC_MEDIUM_QUALITY, inRate, outRate);
        case TResamplerKind::SrcFastest: return Made<TSrc>(error, SRC_SINC_FASTEST, inRate, outRate);
    }
    return nullptr;
}

}  // namespace kx
