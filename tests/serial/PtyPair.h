// A pseudo-terminal pair for the serial tests: the component opens the
// slave by its path, the test plays the device on the master.
#pragma once

#include <cstdint>
#include <string>

namespace kx::test {

class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Ok() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    int Master() const { return master_; }

    void Send(const std::string& bytes);
    // Reads what the component sent, waiting up to ms for at least want bytes.
    std::string Receive(std::size_t want, int ms);
    void CloseMaster();

private:
    int master_ = -1;
    int slaveKeeper_ = -1;  // keeps the slave alive between opens
    std::string slavePath_;
};

// The line settings the slave has now, read through the master.
struct LineSettings {
    unsigned Speed = 0;
    int DataBits = 0;
    bool ParityOn = false, ParityOdd = false, ParitySticky = false, TwoStopBits = false;
    bool RtsCts = false, XonXoffOut = false, XonXoffIn = false, ParityCheck = false;
    bool Raw = false;  // no line editing, no echo, no output processing
};
bool ReadLineSettings(int masterFd, LineSettings& out);

}  // namespace kx::test
