// Where sound played on the PC goes: unsigned 8-bit mono samples at the
// slot's rate. One realisation talks to the desktop's sound server; tests
// put in one that keeps the bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace kx {

class TAudioOutput {
public:
    virtual ~TAudioOutput() = default;
    // "" when the output takes sound at rate from now on, else why not.
    virtual std::string Open(int rate) = 0;
    // Blocks until the bytes are taken (about as fast as they play); ""
    // or why it failed.
    virtual std::string Write(std::span<const std::uint8_t> bytes) = 0;
    // Blocks until everything written has been heard.
    virtual void Drain() = 0;
    // Drops what was written but not heard yet.
    virtual void Flush() = 0;
    // How much of what was written has been heard by now, by the output's
    // own clock: it stands still until the output starts playing (a sound
    // server that resumes a suspended sink takes its time) and moves on as
    // it plays. nullopt when it cannot say. Called from another thread
    // than the rest, also while Write blocks.
    virtual std::optional<std::int64_t> HeardUsec() { return std::nullopt; }
};

using TAudioOutputFactory = std::function<std::unique_ptr<TAudioOutput>()>;

// A factory that asks *factory as it is at each call, so that it can be
// swapped later; an empty one gives no output.
inline TAudioOutputFactory FactoryThrough(const TAudioOutputFactory* factory) {
    return [factory]() -> std::unique_ptr<TAudioOutput> { return *factory ? (*factory)() : nullptr; };
}

}  // namespace kx
