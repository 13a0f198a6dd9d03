#include "SlotPlayer.h"

#include <algorithm>
#include <utility>

namespace kx {
namespace {
// About 16 ms at 15625 Hz: how late a stop or an abort may come.
constexpr std::size_t kPiece = 256;
}  // namespace

TSlotPlayer::TSlotPlayer(TAudioOutputFactory factory) : factory_(std::move(factory)) {}

TSlotPlayer::~TSlotPlayer() { Abort(); }

std::string TSlotPlayer::Play(const SlotSound& parts, int tag) {
    Abort();
    output_ = factory_ ? factory_() : nullptr;
    if (!output_) return "no audio output";
    if (std::string e = output_->Open(parts.Rate); !e.empty()) {
        output_.reset();
        return e;
    }
    start_.assign(parts.Start.begin(), parts.Start.end());
    loop_.assign(parts.Loop.begin(), parts.Loop.end());
    end_.assign(parts.End.begin(), parts.End.end());
    tag_ = tag;
    stop_ = false;
    abort_ = false;
    running_ = true;
    worker_ = std::thread([this] { Run(); });
    return "";
}

void TSlotPlayer::Stop() { stop_ = true; }

void TSlotPlayer::Abort() {
    abort_ = true;
    if (worker_.joinable()) worker_.join();
    output_.reset();
    running_ = false;
}

std::string TSlotPlayer::TakeError() {
    std::lock_guard lock(errorLock_);
    return std::exchange(error_, {});
}

bool TSlotPlayer::WriteAll(std::span<const std::uint8_t> bytes, bool leaveOnStop) {
    while (!bytes.empty()) {
        if (abort_ || (leaveOnStop && stop_)) return false;
        const auto piece = bytes.first(std::min(kPiece, bytes.size()));
        if (std::string e = output_->Write(piece); !e.empty()) {
            std::lock_guard lock(errorLock_);
            error_ = std::move(e);
            abort_ = true;
            return false;
        }
        bytes = bytes.subspan(piece.size());
    }
    return true;
}

void TSlotPlayer::Run() {
    WriteAll(start_, true);
    // An empty loop would spin: it plays nothing and goes on to the end.
    if (!loop_.empty())
        while (!stop_ && !abort_ && WriteAll(loop_, true)) {
        }
    WriteAll(end_, false);
    if (abort_) output_->Flush();
    else output_->Drain();
    running_ = false;
}

}  // namespace kx
