// When received bytes are worth handing to the user-interface thread, and
// when to look at the receive queue next. One rule for both waiters: the
// event thread, and the user-interface thread where its toolkit waits on
// the port itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kx {

constexpr long long kMs = 1000000;  // nanoseconds

class TReceiveWatch {
public:
    // A new open of the port; countable: the queue can be counted.
    void Reset(bool countable);

    bool Countable() const { return countable_; }
    // Wait for the port to become readable: no bytes are left unread, so
    // readable means new bytes.
    bool WantsReadable() const { return base_ == 0; }
    // Waiting for new bytes, any of which is worth a hand-over at once: being
    // woken by them says all a count would, and the read finds how many.
    bool HandsOverWhenReadable(std::uint32_t wanted) const { return base_ == 0 && !unreported_ && wanted <= 1; }
    // Nanoseconds until the queue should be counted again; -1: only when
    // readable. Reading it once takes back a "look again now".
    long long TakeNextLookNs();

    // After a wait: queued bytes in the device, the component's read count,
    // how many bytes a handler needs and one character's time. True: hand
    // the bytes over now.
    bool Look(std::size_t queued, std::uint64_t taken, std::uint32_t wanted, std::uint32_t charNs, long long nowNs);
    // After the hand-over: what the handler left in the queue.
    void HandedOver(std::size_t queuedNow);
    // After a hand-over made without a look (HandsOverWhenReadable) that
    // left bytes: the device's count right after it and the read count
    // then. Those bytes are held, not new.
    void HandedOverAt(std::size_t queuedNow, std::uint64_t takenNow);

private:
    bool countable_ = false;
    // Queue at the last look and the read count then: bytes beyond what is
    // left of that are new.
    std::size_t base_ = 0;
    std::uint64_t takenBase_ = 0;
    bool lookAgainNow_ = false;  // bytes were left after a hand-over
    // New bytes not yet handed over: too few to complete a message, so the
    // waiter sleeps until the rest should be in.
    bool unreported_ = false;
    int gatherLooks_ = 0;
    int quietLooks_ = 0;
    long long gatherNs_ = 0;
    long long gatherEndNs_ = 0;
    long long gatherStartNs_ = 0;
    std::size_t gatherStartQueued_ = 0;
};

}  // namespace kx
