// The width of the terminal the progress line is drawn on. A resize
// (SIGWINCH) only sets a flag; the width is read again at the next redraw.
#pragma once

#include <csignal>

namespace kx::cli {

class TTerminalWidth {
public:
    // fd: the terminal's descriptor; -1 for none (no width, nothing cut).
    explicit TTerminalWidth(int fd);
    ~TTerminalWidth();
    TTerminalWidth(const TTerminalWidth&) = delete;
    TTerminalWidth& operator=(const TTerminalWidth&) = delete;

    // Columns, 0 when unknown.
    int Columns();

private:
    int fd_;
    int columns_ = 0;
    struct sigaction oldWinch_ {};
};

}  // namespace kx::cli
