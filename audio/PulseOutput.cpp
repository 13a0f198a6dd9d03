/*
 * Plays 8-bit mono sound through a PulseAudio stream served by libpulse's own thread. Open must
 * succeed first, because the other calls use the loop, context and stream it creates. Callers then
 * take the loop's lock, check the state and wait; the callbacks signal the loop so that the
 * waiting caller checks again. A wait gives up the lock, which lets HeardUsec in while Write is
 * blocked.
 */
#include "PulseOutput.h"

#include <pulse/error.h>
#include <pulse/thread-mainloop.h>
#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>

namespace kx {
namespace {

class TPulseOutput : public TAudioOutput {
public:
    ~TPulseOutput() override {
        if (!loop_) return;
        pa_threaded_mainloop_lock(loop_);
        // Open can fail at any step, so the stream and the context may each be missing here.
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        pa_threaded_mainloop_unlock(loop_);
        // Stopping joins the loop's thread, which needs the lock to finish, so the lock must be
        // released first.
        pa_threaded_mainloop_stop(loop_);
        pa_threaded_mainloop_free(loop_);
    }

    std::string Open(int rate) override {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_) return "out of memory";
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), "KX+Vaze");
        if (!context_) return "out of memory";
        pa_context_set_state_callback(context_, &Wake, loop_);
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return Error();
        if (pa_threaded_mainloop_start(loop_) < 0) return "cannot start the sound thread";
        // The loop's thread is running from here on, so its callbacks can touch the context only
        // while Open waits.
        Locked g(loop_);
        for (;;) {
            // The state is read before the first wait, since a change made before the lock was
            // taken has already sent its signal.
            const pa_context_state_t state = pa_context_get_state(context_);
            if (state == PA_CONTEXT_READY) break;
            if (!PA_CONTEXT_IS_GOOD(state)) return Error();
            pa_threaded_mainloop_wait(loop_);
        }
        pa_sample_spec format{};
        format.format = PA_SAMPLE_U8;
        format.rate = std::uint32_t(rate);
        format.channels = 1;
        stream_ = pa_stream_new(context_, "Play on PC", &format, nullptr);
        if (!stream_) return Error();
        pa_stream_set_state_callback(stream_, &WakeStream, loop_);
        pa_stream_set_write_callback(stream_, &WakeWrite, loop_);
        // Small server buffers: the first piece written is heard at once
        // (no prebuffering beyond one piece), and a stop within 50 ms.
        pa_buffer_attr attr{};
        attr.maxlength = std::uint32_t(-1);
        // At 15625 Hz this is 781 bytes, about 50 ms; prebuf and minreq are 156 bytes, about 10
        // ms.
        attr.tlength = std::uint32_t(rate / 20);
        attr.prebuf = std::uint32_t(rate / 100);
        attr.minreq = std::uint32_t(rate / 100);
        attr.fragsize = std::uint32_t(-1);
        // The server reports how far it has played the stream: HeardUsec.
        const auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, flags, nullptr, nullptr) < 0) return Error();
        for (;;) {
            const pa_stream_state_t state = pa_stream_get_state(stream_);
            if (state == PA_STREAM_READY) break;
            if (!PA_STREAM_IS_GOOD(state)) return Error();
            pa_threaded_mainloop_wait(loop_);
        }
        return "";
    }

    std::string Write(std::span<const std::uint8_t> bytes) override {
        Locked g(loop_);
        while (!bytes.empty()) {
            if (!Good()) return Error();
            const std::size_t room = pa_stream_writable_size(stream_);
            if (room == std::size_t(-1)) return Error();
            if (room == 0) {
                // Woken by the write callback when there is room, or by a state change, after
                // which Good ends the loop if the connection failed.
                pa_threaded_mainloop_wait(loop_);
                continue;
            }
            const std::size_t n = std::min(room, bytes.size());
            // With no free callback libpulse copies the data, so the caller's bytes need not
            // outlive the call.
            if (pa_stream_write(stream_, bytes.data(), n, nullptr, 0, PA_SEEK_RELATIVE) < 0) return Error();
            bytes = bytes.subspan(n);
        }
        return "";
    }

    void Drain() override { Await(&pa_stream_drain); }

    void Flush() override { Await(&pa_stream_flush); }

    // The server's last report of the stream, moved on by the time since
    // only while the server says it plays: libpulse's own interpolation
    // runs on while a suspended sink holds the stream.
    std::optional<std::int64_t> HeardUsec() override {
        Locked g(loop_);
        if (!Good()) return std::nullopt;
        // A fresh report for each call, one at a time: the automatic ones
        // grow sparse, and a sink that starts late should show soon.
        if (!updating_)
            if (pa_operation* op = pa_stream_update_timing_info(stream_, &Updated, this)) {
                // Updated cannot clear the flag too early: it runs under the lock held here.
                updating_ = true;
                pa_operation_unref(op);
            }
        const pa_timing_info* t = pa_stream_get_timing_info(stream_);
        // No report has arrived yet, so there is no position to give.
        if (!t) return std::nullopt;
        const pa_sample_spec* format = pa_stream_get_sample_spec(stream_);
        std::int64_t usec = std::int64_t(pa_bytes_to_usec(std::uint64_t(std::max<std::int64_t>(t->read_index, 0)), format));
        // Both queries return a negative value on error, which counts as not held.
        const bool held = pa_stream_is_suspended(stream_) == 1 || pa_stream_is_corked(stream_) == 1;
        if (!held) {
            // For example, 7812 bytes read at 15625 Hz are 499968 µs; with 2000 in transport and
            // 30000 still in the sink, 471968 have been heard.
            usec += std::int64_t(t->transport_usec) - std::int64_t(t->sink_usec);
            if (t->playing) usec += std::int64_t(pa_timeval_age(&t->timestamp));
        }
        // Estimates can fall between reports; keeping the largest means the position never runs
        // backwards or below 0.
        heard_ = std::max(heard_, usec);
        return heard_;
    }

private:
    struct Locked {
        explicit Locked(pa_threaded_mainloop* l) : loop(l) { pa_threaded_mainloop_lock(loop); }
        ~Locked() { pa_threaded_mainloop_unlock(loop); }
        pa_threaded_mainloop* loop;
    };

    static void Wake(pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); }
    static void WakeStream(pa_stream*, void* loop) { Wake(nullptr, loop); }
    static void WakeWrite(pa_stream*, std::size_t, void* loop) { Wake(nullptr, loop); }
    static void WakeDone(pa_stream*, int, void* loop) { Wake(nullptr, loop); }
    // Runs on the loop's thread with its lock held, so the flag needs no lock of its own.
    static void Updated(pa_stream*, int, void* self) { static_cast<TPulseOutput*>(self)->updating_ = false; }

    bool Good() const {
        return PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) &&
               PA_STREAM_IS_GOOD(pa_stream_get_state(stream_));
    }

    // Asks for an operation and waits for the server to finish it, or for
    // the connection to end.
    void Await(pa_operation* (*ask)(pa_stream*, pa_stream_success_cb_t, void*)) {
        Locked g(loop_);
        // Nothing is asked of a dead connection, and a failed request returns without waiting.
        pa_operation* op = Good() ? ask(stream_, &WakeDone, loop_) : nullptr;
        if (!op) return;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING && Good()) pa_threaded_mainloop_wait(loop_);
        // Also reached when the connection ends first; the result is not passed on to the caller.
        pa_operation_unref(op);
    }

    std::string Error() const { return pa_strerror(context_ ? pa_context_errno(context_) : PA_ERR_INTERNAL); }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    // Under the main loop's lock.
    bool updating_ = false;
    std::int64_t heard_ = 0;
};

}  // namespace

std::unique_ptr<TAudioOutput> MakePulseOutput() { return std::make_unique<TPulseOutput>(); }

}  // namespace kx
