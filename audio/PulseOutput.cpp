#include "PulseOutput.h"

#include <pulse/error.h>
#include <pulse/simple.h>

namespace kx {
namespace {

class TPulseOutput : public TAudioOutput {
public:
    ~TPulseOutput() override {
        if (pa_) pa_simple_free(pa_);
    }

    std::string Open(int rate) override {
        pa_sample_spec format{};
        format.format = PA_SAMPLE_U8;
        format.rate = std::uint32_t(rate);
        format.channels = 1;
        // Small server buffers: the first piece written is heard at once
        // (no prebuffering beyond one piece), and a stop within 50 ms. The
        // simple API asks the server to adjust its latency to them.
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        attr.tlength = std::uint32_t(rate / 20);
        attr.prebuf = std::uint32_t(rate / 100);
        attr.minreq = std::uint32_t(rate / 100);
        attr.fragsize = std::uint32_t(-1);
        int error = 0;
        pa_ = pa_simple_new(nullptr, "KX+Vaze", PA_STREAM_PLAYBACK, nullptr, "Play on PC", &format, nullptr, &attr,
                            &error);
        if (!pa_) return pa_strerror(error);
        return "";
    }

    std::string Write(std::span<const std::uint8_t> bytes) override {
        int error = 0;
        if (pa_simple_write(pa_, bytes.data(), bytes.size(), &error) < 0) return pa_strerror(error);
        return "";
    }

    void Drain() override {
        int error = 0;
        pa_simple_drain(pa_, &error);
    }

    std::int64_t LatencyUsec() override {
        int error = 0;
        const pa_usec_t usec = pa_simple_get_latency(pa_, &error);
        return usec == pa_usec_t(-1) ? 0 : std::int64_t(usec);
    }

    void Flush() override {
        int error = 0;
        pa_simple_flush(pa_, &error);
    }

private:
    pa_simple* pa_ = nullptr;
};

}  // namespace

std::unique_ptr<TAudioOutput> MakePulseOutput() { return std::make_unique<TPulseOutput>(); }

}  // namespace kx
