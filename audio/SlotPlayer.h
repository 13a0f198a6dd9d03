// Plays a slot's sound on a worker thread: the start once, the loop until
// told to stop, then the end; or ends at once when aborted.
#pragma once

#include "AudioOutput.h"
#include "model/SlotSound.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace kx {

class TSlotPlayer {
public:
    explicit TSlotPlayer(TAudioOutputFactory factory);
    ~TSlotPlayer();
    TSlotPlayer(const TSlotPlayer&) = delete;
    TSlotPlayer& operator=(const TSlotPlayer&) = delete;

    // Ends what plays, opens a new output and starts the sound (copied).
    // "" when it plays, else why the output could not be opened (nothing
    // plays then).
    std::string Play(const SlotSound& sound, int tag);
    // Leaves the start or the loop where it is and plays the end.
    void Stop();
    // Ends at once: nothing more is heard. Returns when the worker is gone.
    void Abort();

    // Still sounding (the end phase included).
    bool Playing() const { return running_.load(); }
    // The tag given to Play while playing, else 0.
    int Tag() const { return running_.load() ? tag_ : 0; }
    // Whether Stop was asked for since the last Play.
    bool Stopping() const { return stop_.load(); }
    // The last write error of the worker, once; "" when none.
    std::string TakeError();

private:
    void Run();
    // Writes bytes in small pieces; false when it was left early (abort,
    // or a stop when leaveOnStop).
    bool WriteAll(std::span<const std::uint8_t> bytes, bool leaveOnStop);

    TAudioOutputFactory factory_;
    std::unique_ptr<TAudioOutput> output_;
    std::vector<std::uint8_t> start_, loop_, end_;
    int tag_ = 0;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::atomic<bool> abort_{false};
    std::mutex errorLock_;
    std::string error_;
};

}  // namespace kx
