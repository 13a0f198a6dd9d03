#include "ReceiveWatch.h"

#include <algorithm>

namespace kx {

namespace {
constexpr long long kQueueWatchNs = 10 * kMs;    // bytes left unread: count them this often
constexpr long long kFirstGatherLookNs = 20000;  // the rest of a frame may already be on its way
}  // namespace

void TReceiveWatch::Reset(bool countable) {
    *this = TReceiveWatch{};
    countable_ = countable;
}

long long TReceiveWatch::TakeNextLookNs() {
    long long ns = -1;
    if (base_ > 0) ns = kQueueWatchNs;
    if (unreported_ && gatherNs_ > 0) ns = ns < 0 ? gatherNs_ : std::min(ns, gatherNs_);
    if (lookAgainNow_) ns = 0;
    lookAgainNow_ = false;
    return ns;
}

bool TReceiveWatch::Look(std::size_t queued, std::uint64_t taken, std::uint32_t wanted, std::uint32_t charNs,
                         long long nowNs) {
    const std::uint64_t readSince = taken - takenBase_;
    const std::size_t expected = base_ > readSince ? base_ - readSince : 0;
    const bool fresh = queued > expected;
    base_ = queued;
    takenBase_ = taken;
    if (fresh && !unreported_) {
        // A sender that lags catches up by its reply's end: the end is
        // expected where the first byte puts it.
        gatherStartNs_ = nowNs;
        gatherStartQueued_ = queued;
        gatherEndNs_ = nowNs + (long long)(wanted > queued ? wanted - queued : 0) * charNs;
        gatherLooks_ = quietLooks_ = 0;
    }
    if (fresh) unreported_ = true;
    if (!unreported_) return false;
    if (queued >= wanted || charNs == 0) {
        unreported_ = false;
        gatherLooks_ = quietLooks_ = 0;
        gatherNs_ = 0;
        return true;
    }
    // Wake when the rest should be in, not for every byte: half of what is
    // still due at a time, so that a frame costs a dozen looks and its end
    // is seen within a fraction of a character.
    const long long rest = (long long)(wanted - queued);
    const long long due = std::max(rest - 1, 0LL) * charNs + charNs / 4;
    const long long quarter = charNs / 4;
    // More than the line could carry since the first look: no line paces
    // this sender, the rest follows at once.
    const bool unpaced = (long long)(queued - gatherStartQueued_) > (nowNs - gatherStartNs_) / charNs + 2;
    if (unpaced) {
        gatherNs_ = quarter;
    } else if (nowNs < gatherEndNs_) {
        const long long next = gatherLooks_++ == 0 ? std::min(due, kFirstGatherLookNs) : std::max(due / 2, quarter);
        gatherNs_ = std::max(std::min(next, gatherEndNs_ - nowNs + quarter), quarter);
    } else if (fresh) {
        gatherNs_ = std::max(due / 2, quarter);
    } else {
        // Late and quiet: look again soon, less often the longer it stays so.
        gatherNs_ = std::min((long long)charNs << std::min(quietLooks_++, 6), kQueueWatchNs);
    }
    return false;
}

void TReceiveWatch::HandedOverAt(std::size_t queuedNow, std::uint64_t takenNow) {
    base_ = queuedNow;
    takenBase_ = takenNow;
    HandedOver(queuedNow);
}

void TReceiveWatch::HandedOver(std::size_t queuedNow) {
    if (queuedNow == 0)
        base_ = 0;
    else
        lookAgainNow_ = true;  // they may be new: count them at once
}

}  // namespace kx
