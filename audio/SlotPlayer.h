// Plays a slot's sound on a worker thread: the start once, the loop until
// told to stop, then the end; or ends at once when aborted. The worker owns
// its output from open to close, so that a sound server that stops
// answering never holds up the caller of Stop, Abort or the destructor.
#pragma once

#include "AudioOutput.h"
#include "PlayPosition.h"
#include "model/SlotSound.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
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
    // plays then). image, when given, is the slot image the sound's parts
    // point into: HeardOffset then says where in it playback is.
    std::string Play(const SlotSound& sound, int tag, std::span<const std::uint8_t> image = {});
    // Leaves the start or the loop where it is and plays the end.
    void Stop();
    // Ends at once: nothing more is heard. Waits a moment for the worker
    // to close its output, and leaves it to finish alone after that.
    void Abort();

    // Still sounding (the end phase included).
    bool Playing() const;
    // The tag given to Play while playing, else 0.
    int Tag() const { return Playing() ? tag_ : 0; }
    // Whether Stop was asked for since the last Play.
    bool Stopping() const;
    // The last write error of the worker, once; "" when none.
    std::string TakeError();
    // The image byte heard now, by the output's clock, or nullopt when
    // nothing from the image is heard or the output cannot say.
    std::optional<std::int64_t> HeardOffset() const;

    // How long Play waits for the output to open, and Abort for the
    // worker to end.
    static constexpr std::chrono::milliseconds kOpenWait{3000};
    static constexpr std::chrono::milliseconds kEndWait{150};

private:
    struct Shared;
    static void Run(std::shared_ptr<Shared> s);

    TAudioOutputFactory factory_;
    std::shared_ptr<Shared> shared_;
    int tag_ = 0;
    std::thread worker_;
};

}  // namespace kx
