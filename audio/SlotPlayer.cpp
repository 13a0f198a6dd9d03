#include "SlotPlayer.h"

#include <algorithm>
#include <utility>

namespace kx {
namespace {
// About 16 ms at 15625 Hz: how late a stop or an abort may come.
constexpr std::size_t kPiece = 256;
// Runs kept for HeardOffset: those that ended within the last seconds of
// the stream, far more than any output holds back, and never more than
// this many (a loop of a few bytes makes a run per pass).
constexpr int kRunsSeconds = 4;
constexpr std::size_t kRunsMax = 1 << 16;
}  // namespace

// What the worker and the caller share; the worker keeps it alive after the
// caller has let it go.
struct TSlotPlayer::Shared {
    std::vector<std::uint8_t> start, loop, end;
    std::int64_t startAt = -1, loopAt = -1, endAt = -1;  // image offsets, -1 without an image
    int rate = kRate16k;

    std::atomic<bool> running{true}, stop{false}, abort{false};

    std::mutex lock;
    std::condition_variable changed;
    bool opened = false, done = false;
    std::string openError, error;
    // Where the stream stands, for HeardOffset.
    std::vector<PlayedRun> runs;
    std::int64_t written = 0;
    // Read from the caller's thread too: the worker lets it go under the
    // lock.
    std::unique_ptr<TAudioOutput> output;

    // Writes bytes in small pieces; false when it was left early (abort,
    // or a stop when leaveOnStop).
    bool WriteAll(std::span<const std::uint8_t> bytes, std::int64_t imageAt, bool leaveOnStop) {
        if (!bytes.empty() && imageAt >= 0) {
            std::lock_guard g(lock);
            runs.push_back({written, imageAt, std::int64_t(bytes.size())});
            // Dropped in batches, so that a pass costs no copy of them all.
            const std::int64_t keepFrom = written - std::int64_t(kRunsSeconds) * rate;
            std::size_t old = 0;
            while (old < runs.size() && runs[old].StreamFrom + runs[old].Length < keepFrom) ++old;
            if (runs.size() > kRunsMax) old = std::max(old, runs.size() - kRunsMax);
            if (old >= 256 || runs.size() > kRunsMax) runs.erase(runs.begin(), runs.begin() + std::ptrdiff_t(old));
        }
        while (!bytes.empty()) {
            if (abort || (leaveOnStop && stop)) return false;
            const auto piece = bytes.first(std::min(kPiece, bytes.size()));
            if (std::string e = output->Write(piece); !e.empty()) {
                std::lock_guard g(lock);
                error = std::move(e);
                abort = true;
                return false;
            }
            {
                std::lock_guard g(lock);
                written += std::int64_t(piece.size());
            }
            bytes = bytes.subspan(piece.size());
        }
        return true;
    }
};

TSlotPlayer::TSlotPlayer(TAudioOutputFactory factory) : factory_(std::move(factory)) {}

TSlotPlayer::~TSlotPlayer() { Abort(); }

std::string TSlotPlayer::Play(const SlotSound& parts, int tag, std::span<const std::uint8_t> image) {
    Abort();
    auto s = std::make_shared<Shared>();
    s->output = factory_ ? factory_() : nullptr;
    if (!s->output) return "no audio output";
    s->start.assign(parts.Start.begin(), parts.Start.end());
    s->loop.assign(parts.Loop.begin(), parts.Loop.end());
    s->end.assign(parts.End.begin(), parts.End.end());
    s->rate = parts.Rate;
    auto offset = [&](std::span<const std::uint8_t> part) -> std::int64_t {
        if (image.empty() || part.empty() || part.data() < image.data() ||
            part.data() + part.size() > image.data() + image.size())
            return -1;
        return part.data() - image.data();
    };
    s->startAt = offset(parts.Start);
    s->loopAt = offset(parts.Loop);
    s->endAt = offset(parts.End);

    worker_ = std::thread(&TSlotPlayer::Run, s);
    std::unique_lock g(s->lock);
    if (!s->changed.wait_for(g, kOpenWait, [&] { return s->opened; })) {
        g.unlock();
        s->abort = true;
        worker_.detach();
        return "the sound server does not answer";
    }
    if (!s->openError.empty()) {
        const std::string e = s->openError;
        g.unlock();
        worker_.join();
        return e;
    }
    g.unlock();
    tag_ = tag;
    shared_ = std::move(s);
    return "";
}

void TSlotPlayer::Stop() {
    if (shared_) shared_->stop = true;
}

void TSlotPlayer::Abort() {
    if (!worker_.joinable()) {
        shared_.reset();
        return;
    }
    std::shared_ptr<Shared> s = std::exchange(shared_, nullptr);
    if (s) {
        s->abort = true;
        std::unique_lock g(s->lock);
        s->changed.wait_for(g, kEndWait, [&] { return s->done; });
        if (!s->done) {
            // The server holds the worker: it closes its output on its own.
            g.unlock();
            worker_.detach();
            return;
        }
    }
    worker_.join();
}

bool TSlotPlayer::Playing() const { return shared_ && shared_->running.load(); }

bool TSlotPlayer::Stopping() const { return shared_ && shared_->stop.load(); }

std::string TSlotPlayer::TakeError() {
    if (!shared_) return {};
    std::lock_guard g(shared_->lock);
    return std::exchange(shared_->error, {});
}

std::optional<std::int64_t> TSlotPlayer::HeardOffset() const {
    if (!Playing()) return std::nullopt;
    Shared& s = *shared_;
    std::lock_guard g(s.lock);
    if (s.runs.empty() || s.written == 0 || !s.output) return std::nullopt;
    // The output's clock, not ours: a server that is slow to start plays
    // later than the bytes were taken.
    const std::optional<std::int64_t> heard = s.output->HeardUsec();
    if (!heard) return std::nullopt;
    return ImageOffsetAt(s.runs, HeardStreamPosition(s.written, *heard, s.rate));
}

void TSlotPlayer::Run(std::shared_ptr<Shared> s) {
    const std::string e = s->output->Open(s->rate);
    {
        std::lock_guard g(s->lock);
        s->opened = true;
        s->openError = e;
    }
    s->changed.notify_all();
    if (e.empty()) {
        s->WriteAll(s->start, s->startAt, true);
        // An empty loop would spin: it plays nothing and goes on to the end.
        if (!s->loop.empty())
            while (!s->stop && !s->abort && s->WriteAll(s->loop, s->loopAt, true)) {
            }
        s->WriteAll(s->end, s->endAt, false);
        if (s->abort) s->output->Flush();
        else s->output->Drain();
    }
    std::unique_ptr<TAudioOutput> closing;
    {
        std::lock_guard g(s->lock);
        closing = std::move(s->output);
    }
    closing.reset();
    s->running = false;
    {
        std::lock_guard g(s->lock);
        s->done = true;
    }
    s->changed.notify_all();
}

}  // namespace kx
