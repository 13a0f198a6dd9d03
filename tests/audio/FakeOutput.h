// An audio output that keeps what it is handed, at about the pace a sound
// card would take it (sped up), and can be told to fail.
#pragma once

#include "audio/AudioOutput.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kx::test {

struct FakeSound {
    std::mutex lock;
    std::vector<std::uint8_t> bytes;
    std::vector<int> rates;  // one per Open
    int drains = 0, flushes = 0;
    std::string openError, writeError;
    // Its clock: what it took less latencyUsec, standing still at 0 until
    // started (a sound server resuming its sink), none while silent.
    std::int64_t latencyUsec = 0;
    std::atomic<bool> started{true}, silent{false};
    // While set, Open and Write wait: a sound server that stopped answering.
    std::atomic<bool> hung{false};
    // Write waits while this many bytes or more are kept (a full buffer).
    std::atomic<std::size_t> holdAt{SIZE_MAX};

    void WaitWhileHung() {
        while (hung) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<std::uint8_t> Bytes() {
        std::lock_guard g(lock);
        return bytes;
    }
    std::size_t Size() {
        std::lock_guard g(lock);
        return bytes.size();
    }
};

class TFakeOutput : public TAudioOutput {
public:
    explicit TFakeOutput(std::shared_ptr<FakeSound> sound) : sound_(std::move(sound)) {}
    std::string Open(int rate) override {
        sound_->WaitWhileHung();
        std::lock_guard g(sound_->lock);
        sound_->rates.push_back(rate);
        rate_ = rate;
        return sound_->openError;
    }
    std::string Write(std::span<const std::uint8_t> b) override {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        sound_->WaitWhileHung();
        while (sound_->Size() >= sound_->holdAt) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::lock_guard g(sound_->lock);
        if (!sound_->writeError.empty()) return sound_->writeError;
        sound_->bytes.insert(sound_->bytes.end(), b.begin(), b.end());
        taken_ += std::int64_t(b.size());
        return "";
    }
    void Drain() override {
        std::lock_guard g(sound_->lock);
        ++sound_->drains;
    }
    void Flush() override {
        std::lock_guard g(sound_->lock);
        ++sound_->flushes;
    }
    std::optional<std::int64_t> HeardUsec() override {
        if (sound_->silent) return std::nullopt;
        if (!sound_->started) return 0;
        std::lock_guard g(sound_->lock);
        return std::max<std::int64_t>(taken_ * 1000000 / rate_ - sound_->latencyUsec, 0);
    }

private:
    std::shared_ptr<FakeSound> sound_;
    int rate_ = 1;
    std::int64_t taken_ = 0;  // under sound_->lock
};

inline TAudioOutputFactory FakeFactory(std::shared_ptr<FakeSound> sound) {
    return [sound] { return std::make_unique<TFakeOutput>(sound); };
}

// Waits (without a clock of its own to test) until done() or about 20 s.
template <class F>
bool Eventually(F done) {
    for (int i = 0; i < 4000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Whether bytes are start, then a run of loop's bytes that starts over at
// its beginning (possibly cut anywhere), then end; the loop's run must be
// at least minLoopBytes long.
inline bool StartLoopEnd(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& start,
                         const std::vector<std::uint8_t>& loop, const std::vector<std::uint8_t>& end,
                         std::size_t minLoopBytes) {
    if (bytes.size() < start.size() + end.size() + minLoopBytes) return false;
    if (!std::equal(start.begin(), start.end(), bytes.begin())) return false;
    if (!std::equal(end.begin(), end.end(), bytes.end() - std::ptrdiff_t(end.size()))) return false;
    const std::size_t middle = bytes.size() - start.size() - end.size();
    if (middle > 0 && loop.empty()) return false;
    for (std::size_t i = 0; i < middle; ++i)
        if (bytes[start.size() + i] != loop[i % loop.size()]) return false;
    return true;
}

}  // namespace kx::test
