// Runs a TSimModule on a pseudo-terminal: the module's side of the line,
// with optional pacing at the line rate and a trace of every byte.
#pragma once

#include "sim/SimModule.h"
#include "sim/SimOptions.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <string>

namespace kx {

class TPtyLink {
public:
    explicit TPtyLink(const SimOptions& options);
    ~TPtyLink();
    TPtyLink(const TPtyLink&) = delete;
    TPtyLink& operator=(const TPtyLink&) = delete;

    // Opens the terminal; returns an error text or "".
    std::string Open();
    // The slave's path, for the PC side.
    const std::string& DevicePath() const { return path_; }

    // Serves the line until stop becomes true (checked at least every
    // 200 ms) or, without a link path, until a hang-up. Returns 0 on a
    // normal end. onNewPath is told each new device after a re-plug.
    // paceNow, when given and set, turns the line rate on from then on (and
    // is cleared): a test paces a module it started fast.
    int Run(const std::atomic<bool>& stop, void (*onNewPath)(const std::string&),
            std::atomic<bool>* paceNow = nullptr);

private:
    struct Pending {
        long long dueUs;  // when the last of these bytes has crossed the line
        std::vector<std::uint8_t> bytes;
        bool endsReply = true;
    };
    std::string OpenTerminal();
    void CloseTerminal();
    // Follows the PC side's opens and closes of the terminal.
    void WatchPeers();
    void ReadPeerEvents();
    void TakePeerEvents();
    bool OpenedSince() const;  // an open among the events not yet handled
    // The PC side's last close: what a real device forgets then. Unless
    // another program opened the line since, the bytes left on it are taken
    // first and a claim left on it is ended.
    void PeerGone();
    void Received(const std::uint8_t* data, std::size_t n, long long nowUs);
    void WriteDue(long long nowUs);
    void HangUpNow();
    void WriteAll(const std::vector<std::uint8_t>& bytes);
    void TraceLine(const char* dir, const std::uint8_t* data, std::size_t n);
    void FlushRxTrace();
    void Pace();

    SimOptions opt_;
    TSimModule module_;
    int master_ = -1;
    // The module's own hold on the terminal, so that it can do what a real
    // device's last close does (end an exclusive claim); with it held, the
    // PC side's closes are seen through inotify instead of a hang-up.
    int slave_ = -1;
    int notify_ = -1;
    int peers_ = 0;
    std::deque<std::uint32_t> peerEvents_;
    std::string path_;
    std::FILE* trace_ = nullptr;
    std::vector<std::uint8_t> rxTrace_;
    std::deque<Pending> pending_;
    long long rxClockNs_ = 0;
    long long txClockNs_ = 0;
    long long lastRxUs_ = 0;
    bool hangUp_ = false;
    long long hangUpAtUs_ = -1;  // a hang-up to come (after a test play)
};

}  // namespace kx
