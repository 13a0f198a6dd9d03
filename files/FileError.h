// What a file command reports when it refuses: the message (named by the
// menu item that holds its text) and the numbers that go into its text.
#pragma once

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

namespace kx {

// A file that ends before the bytes it announces: reported as a read error.
constexpr int kReadError = EIO;

enum class FileMsg {
    None,
    Datei1,   // unknown file extension
    Fehler1,  // I/O error + ErrorNumber
    Fehler2,  // unknown or unsupported sample format
    Wave1,    // not a wave file (standard message box)
    PCM1,
    Mono1,
    Rate1,    // wrong sample rate + Rate
    Bit1,
    Format,   // no data chunk where expected
    Flash1,   // memory limit reached
    Gross1,   // a slot larger than the module's memory + Size, Limit
};

struct FileError {
    FileMsg Msg = FileMsg::None;
    int ErrorNumber = 0;     // Fehler1
    std::int64_t Rate = 0;   // Rate1: the rate the file gives
    std::int64_t Size = 0;   // Gross1: the slot's image in bytes
    std::int64_t Limit = 0;  // Gross1: the most a slot may hold
    // Fehler1, Fehler2: what is wrong with the file, in words ("the file
    // ends after 40 bytes, in the header of A1 (bytes 0 to 47)"); "" when
    // the number says it all.
    std::string Detail = {};

    bool operator==(const FileError&) const = default;
};

inline FileError IoError(int number) { return {FileMsg::Fehler1, number, 0}; }

inline FileError UnknownFormat(std::string detail) { return {FileMsg::Fehler2, 0, 0, 0, 0, std::move(detail)}; }

inline FileError ImageTooLarge(std::int64_t size, std::int64_t limit) { return {FileMsg::Gross1, 0, 0, size, limit}; }

}  // namespace kx
