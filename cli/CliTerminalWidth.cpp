#include "CliTerminalWidth.h"

#include <atomic>

#include <sys/ioctl.h>

namespace kx::cli {

namespace {
// Set by the handler, taken by the next redraw; a handler may only touch
// lock-free atomics.
std::atomic<bool> g_resized{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnResize(int) { g_resized.store(true); }

int ReadColumns(int fd) {
    winsize ws {};
    if (fd < 0 || ::ioctl(fd, TIOCGWINSZ, &ws) != 0) return 0;
    return ws.ws_col;
}
}  // namespace

TTerminalWidth::TTerminalWidth(int fd) : fd_(fd) {
    g_resized.store(false);
    struct sigaction sa {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &sa, &oldWinch_);
    columns_ = ReadColumns(fd_);
}

TTerminalWidth::~TTerminalWidth() { sigaction(SIGWINCH, &oldWinch_, nullptr); }

int TTerminalWidth::Columns() {
    if (g_resized.exchange(false)) columns_ = ReadColumns(fd_);
    return columns_;
}

}  // namespace kx::cli
