// An output buffer that puts the program's name before every line, so that
// each error line says where it comes from.
#pragma once

#include <streambuf>
#include <string>

namespace kx::cli {

class TPrefixBuf : public std::streambuf {
public:
    TPrefixBuf(std::streambuf& to, std::string prefix) : to_(to), prefix_(std::move(prefix)) {}

protected:
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        if (lineStart_ && to_.sputn(prefix_.data(), std::streamsize(prefix_.size())) != std::streamsize(prefix_.size()))
            return traits_type::eof();
        lineStart_ = traits_type::to_char_type(c) == '\n';
        return to_.sputc(traits_type::to_char_type(c));
    }
    int sync() override { return to_.pubsync(); }

private:
    std::streambuf& to_;
    std::string prefix_;
    bool lineStart_ = true;
};

}  // namespace kx::cli
