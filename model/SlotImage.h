// A slot's image that counts the changes made to it: what keeps something
// made from the bytes (the undo history's copy, the waveform summary)
// knows without comparing them whether it is still up to date. Every way
// to change the bytes goes through here and counts; reading never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kx {

class SlotImage {
public:
    using value_type = std::uint8_t;
    using iterator = std::vector<std::uint8_t>::const_iterator;
    using const_iterator = iterator;

    SlotImage() = default;
    SlotImage(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}  // NOLINT: an image is its bytes
    SlotImage(const SlotImage&) = default;
    // Taking other bytes is a change, whatever their count said.
    SlotImage& operator=(const SlotImage& other) { return *this = other.bytes_; }
    SlotImage& operator=(std::vector<std::uint8_t> bytes) {
        bytes_ = std::move(bytes);
        ++version_;
        return *this;
    }

    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
    operator const std::vector<std::uint8_t>&() const { return bytes_; }  // NOLINT
    operator std::span<const std::uint8_t>() const { return bytes_; }    // NOLINT
    // The bytes to change in place: counts as a change now. Keep the
    // reference no longer than the change itself.
    std::vector<std::uint8_t>& Edit() {
        ++version_;
        return bytes_;
    }
    // Different whenever the bytes may have changed since.
    std::uint64_t Version() const { return version_; }

    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    iterator begin() const { return bytes_.begin(); }
    iterator end() const { return bytes_.end(); }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }
    std::uint8_t back() const { return bytes_.back(); }

    void assign(std::size_t n, std::uint8_t v) { Edit().assign(n, v); }
    template <typename It>
    void assign(It first, It last) {
        Edit().assign(first, last);
    }
    void push_back(std::uint8_t v) { Edit().push_back(v); }
    void resize(std::size_t n, std::uint8_t v = 0) { Edit().resize(n, v); }
    void clear() { Edit().clear(); }
    template <typename... A>
    void insert(A&&... a) {
        Edit().insert(std::forward<A>(a)...);
    }

    friend bool operator==(const SlotImage& a, const std::vector<std::uint8_t>& b) { return a.bytes_ == b; }
    friend bool operator==(const SlotImage& a, const SlotImage& b) { return a.bytes_ == b.bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t version_ = 0;
};

}  // namespace kx
