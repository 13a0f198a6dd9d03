#include "sim/SimModule.h"

#include "link/Commands.h"

#include <algorithm>

namespace kx {
namespace {

constexpr std::uint8_t kAck = 0x06;
// An empty tail write carries no byte, so the module answers the end of the
// data on its own. When the end byte closes a full block, the block's sum
// goes first and this answer later, so that the PC takes them one at a time.
constexpr int kTailAnswerDelayMs = 100;

SimReply Reply(std::initializer_list<std::uint8_t> bytes, int delayMs = 0) {
    return SimReply{std::vector<std::uint8_t>(bytes), delayMs};
}

}  // namespace

TSimModule::TSimModule(const SimOptions& options) : opt_(options), memory_(options.MemorySize, 0) {}

void TSimModule::Reset() {
    state_ = State::Idle;
    frame_.clear();
    reading_ = false;
    muted_ = false;
    cutCode_ = -1;
}

bool TSimModule::AtMemoryEnd() const {
    if (state_ != State::Data) return false;
    return std::int64_t(slots_[writeCode_].StartPage) * 256 + writeCount_ >= std::int64_t(memory_.size()) - 1;
}

void TSimModule::Receive(std::uint8_t b, SimOutput& out) {
    if (muted_) return;
    switch (state_) {
    case State::Idle: Command(b, out); break;
    case State::Header: HeaderByte(b, out); break;
    case State::Data: DataByte(b, out); break;
    case State::ReadCode: {
        state_ = State::Idle;
        if (b >= slots_.size()) break;  // no such slot: no reply
        readCode_ = b;
        readBlock_ = 0;
        reading_ = true;
        const auto& s = slots_[b];
        const auto r = EncodeSlotRead(SlotReadReply{s.StartPage, s.Length, static_cast<std::uint8_t>(s.Flags)});
        out.Replies.push_back(SimReply{{r.begin(), r.end()}, 0});
        break;
    }
    case State::Position:
        current_[positionIndex_] = b;
        state_ = State::Idle;
        break;
    }
}

void TSimModule::Command(std::uint8_t b, SimOutput& out) {
    if (b != kSlotHeaderStart) cutCode_ = -1;
    switch (b) {
    case kModuleIdentify: {
        const auto r = EncodeIdentify(IdentifyReply{opt_.MemorySize, opt_.BlockSize});
        out.Replies.push_back(SimReply{{r.begin(), r.end()}, opt_.IdentifyDelayMs});
        return;
    }
    case kFirmwareQuery:
        if (opt_.Firmware) {
            SimReply r;
            r.Bytes.assign(opt_.Firmware->begin(), opt_.Firmware->end());
            r.Bytes.push_back(0x00);
            out.Replies.push_back(std::move(r));
        }
        return;
    case kSlotHeaderStart:
        frame_.assign(1, b);
        state_ = State::Header;
        return;
    case kSlotRead:
        state_ = State::ReadCode;
        return;
    case kBlockRequest:
        if (reading_) BlockRequested(out);
        return;
    case kReadEnd:  // also the test stop of A1
        if (reading_) {
            reading_ = false;
        } else if (!opt_.NoTestAnswer) {
            out.Replies.push_back(Reply({kAck}));
        }
        return;
    case 0x61: case 0x62: case 0x63:
        positionIndex_ = b - 0x61;
        state_ = State::Position;
        return;
    case kPositionsStore:
        stored_ = current_;
        out.Replies.push_back(Reply({kAck}));
        return;
    case kPositionsRead:
        out.Replies.push_back(Reply({stored_[0], stored_[1], stored_[2], 0x00, 0x00}));
        return;
    case 0x31: case 0x32: case 0x33: case 0x34: case 0x35:  // test play
        out.HangUpAfterMs = opt_.HangUpAfterPlayMs;
        [[fallthrough]];
    case 0x22: case 0xA7: case 0x24: case 0x25:             // test stop
        if (!opt_.NoTestAnswer) out.Replies.push_back(Reply({kAck}));
        return;
    default:
        return;  // unknown bytes are ignored, as a module would
    }
}

void TSimModule::HeaderByte(std::uint8_t b, SimOutput& out) {
    frame_.push_back(b);
    if (frame_.size() < kSlotHeaderSize) return;
    const auto h = DecodeSlotHeader(frame_);
    frame_.clear();
    state_ = State::Idle;
    if (!h || h->SlotCode >= int(slots_.size())) return;  // a broken header gets no answer
    if (h->SlotCode == cutCode_) {
        cutCode_ = -1;
        slots_[h->SlotCode].Length = h->Length;
        slots_[h->SlotCode].Flags = h->Flags;
        out.Replies.push_back(Reply({kAck}));
        return;
    }
    cutCode_ = -1;
    slots_[h->SlotCode] = SlotInfo{h->StartPage, h->Length, h->Flags, 0};
    writeCode_ = h->SlotCode;
    writeCount_ = 0;
    sum_ = 0;
    reading_ = false;
    state_ = State::Data;
    out.Replies.push_back(Reply({kAck}));
}

void TSimModule::Store(std::int64_t address, std::uint8_t b) {
    if (address < 0 || address >= std::int64_t(memory_.size())) return;
    if (address == opt_.CorruptOffset) b = (b == 0x7F) ? 0x80 : 0x7F;
    memory_[address] = b;
}

void TSimModule::DataByte(std::uint8_t b, SimOutput& out) {
    auto& slot = slots_[writeCode_];
    const std::int64_t base = std::int64_t(slot.StartPage) * 256;
    const std::int64_t address = base + writeCount_;
    if (b == 0x00) {
        // A 00 is the end byte when it sits where the header's length puts
        // it; anywhere else it is the closing command of a slot whose data
        // stopped early. The PC never sends an end byte to the last byte of
        // memory, it cuts the slot there instead.
        const bool endByte = writeCount_ == slot.Length - 1 && address < std::int64_t(memory_.size()) - 1;
        Store(address, 0x00);
        slot.Stored = writeCount_ + 1;
        state_ = State::Idle;
        constexpr std::int64_t kLongestLength = 0xFFFFFF;
        const bool atLimit = address >= std::int64_t(memory_.size()) - 1 || slot.Stored >= kLongestLength;
        cutCode_ = atLimit ? writeCode_ : -1;
        if (!endByte) {
            out.Replies.push_back(Reply({kAck}, opt_.SlotEndDelayMs));
            return;
        }
        ++writeCount_;
        if (writeCount_ % kDataBlockSize == 0) {
            if (!CountBlock(out)) return;
            const std::uint8_t sum = (blocks_ == opt_.WrongSumAtBlock) ? std::uint8_t(sum_ + 1) : sum_;
            out.Replies.push_back(Reply({sum}));
            out.Replies.push_back(Reply({kAck}, kTailAnswerDelayMs + opt_.SlotEndDelayMs));
        } else {
            out.Replies.push_back(Reply({kAck}, opt_.SlotEndDelayMs));
        }
        return;
    }
    Store(address, b);
    sum_ = static_cast<std::uint8_t>(sum_ + b);
    slot.Stored = ++writeCount_;
    if (writeCount_ % kDataBlockSize != 0) return;
    if (!CountBlock(out)) return;
    const std::uint8_t sum = (blocks_ == opt_.WrongSumAtBlock) ? std::uint8_t(sum_ + 1) : sum_;
    out.Replies.push_back(Reply({sum}));
}

void TSimModule::BlockRequested(SimOutput& out) {
    if (!CountBlock(out)) return;
    const auto& slot = slots_[readCode_];
    const std::int64_t base = std::int64_t(slot.StartPage) * 256 + readBlock_ * kDataBlockSize;
    SimReply r;
    r.Bytes.reserve(kBlockFrameSize);
    r.Bytes.push_back(0xFF);
    r.Bytes.push_back(0x00);
    // Past what the slot's download stored come zeros, never the bytes of
    // an earlier, longer download.
    for (int j = 0; j < kDataBlockSize; ++j) {
        const std::int64_t a = base + j;
        const bool stored = readBlock_ * kDataBlockSize + j < slot.Stored;
        r.Bytes.push_back(stored && a < std::int64_t(memory_.size()) ? memory_[a] : 0x00);
    }
    // The block holding the slot's last byte ends the slot.
    const std::int64_t lastIndex = std::max<std::int64_t>(slot.Length - 1, 0);
    if (!opt_.NoEndMark && lastIndex / kDataBlockSize == readBlock_) r.Bytes.back() = 0x00;
    // A slot read back wrongly: no block of it ever ends the slot.
    if (readCode_ == opt_.BadReadSlot && r.Bytes.back() == 0x00) r.Bytes.back() = 0x55;
    ++readBlock_;
    out.Replies.push_back(std::move(r));
}

bool TSimModule::CountBlock(SimOutput& out) {
    ++blocks_;
    if (blocks_ == opt_.HangUpAtBlock) {
        out.HangUp = true;
        state_ = State::Idle;
        return false;
    }
    if (!stopFired_ && opt_.StopAfterBlocks >= 0 && blocks_ > opt_.StopAfterBlocks) {
        stopFired_ = true;
        muted_ = true;
        state_ = State::Idle;
        return false;
    }
    return true;
}

}  // namespace kx
