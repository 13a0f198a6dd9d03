// The tests' one simulator launcher: kxvaze-sim as a child process, a raw
// client for its terminal, its trace, and KXVAZE_PORTS values.
#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kx::test {

// Starts kxvaze-sim with the given options and reads its device path from
// its first line. Stops it (SIGTERM, then SIGKILL) on destruction.
class TSimProcess {
public:
    explicit TSimProcess(const std::vector<std::string>& args = {});
    ~TSimProcess();
    TSimProcess(const TSimProcess&) = delete;
    TSimProcess& operator=(const TSimProcess&) = delete;

    bool Started() const { return !path_.empty(); }
    const std::string& DevicePath() const { return path_; }
    const std::string& Error() const { return error_; }
    // The next line the simulator prints (its new path after a re-plug);
    // "" when none comes within timeoutMs.
    std::string NextLine(int timeoutMs);
    // Stops the simulator; returns its exit status (-1 if it had to be killed).
    int Stop();
    // Sends it a signal (SIGUSR1 paces it).
    bool Signal(int sig) const;

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
    std::string path_;
    std::string error_;
};

// "3=/dev/pts/4,7=/dev/pts/5"
std::string PortsValue(const std::vector<std::pair<int, std::string>>& ports);

// A raw client on the simulator's terminal, standing in for the PC side.
class TRawPort {
public:
    explicit TRawPort(const std::string& path);
    ~TRawPort();
    TRawPort(const TRawPort&) = delete;
    TRawPort& operator=(const TRawPort&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    void Close();
    bool Write(const std::vector<std::uint8_t>& bytes);
    // Reads until n bytes came or timeoutMs passed; returns what came.
    std::vector<std::uint8_t> Read(std::size_t n, int timeoutMs);
    // True when the other side has gone (hang-up or read error).
    bool HungUp(int timeoutMs);

private:
    int fd_ = -1;
};

// One line of a simulator trace.
struct TraceEntry {
    bool Rx = false;  // received by the module (written by the PC)
    std::vector<std::uint8_t> Bytes;
    bool operator==(const TraceEntry&) const = default;
};
// The RX and TX lines of a trace file, in order; other lines are skipped.
std::vector<TraceEntry> ReadTrace(const std::string& path);
// Every byte the module received, in order.
std::vector<std::uint8_t> ReceivedBytes(const std::vector<TraceEntry>& trace);
// Hex text of bytes ("50 00 2A"), for readable failures.
std::string Hex(const std::vector<std::uint8_t>& bytes);

}  // namespace kx::test
