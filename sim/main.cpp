// kxvaze-sim: a simulated KX+ module on a pseudo-terminal.
#include "sim/PtyLink.h"
#include "sim/SimOptions.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};
std::atomic<bool> g_paceNow{false};

void OnSignal(int) { g_stop.store(true); }
void OnPacingSignal(int) { g_paceNow.store(true); }

void PrintPath(const std::string& path) {
    std::printf("%s\n", path.c_str());
    // Stdout is fully buffered when it is a pipe; without the flush a program waiting for the path
    // would not get it.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const auto parsed = kx::ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (const auto* usage = std::get_if<kx::SimUsage>(&parsed)) {
        std::fputs(usage->Text.c_str(), usage->IsError ? stderr : stdout);
        if (usage->IsError) return 2;
        // Help that could not be written, to a full disk for example, ends with 1 rather than 0.
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    struct sigaction sa{};
    sa.sa_handler = OnSignal;  // no SA_RESTART: a signal ends the poll at once
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    struct sigaction pacing{};
    pacing.sa_handler = OnPacingSignal;
    sigaction(SIGUSR1, &pacing, nullptr);
    // Writing to a pipe whose reader has gone then fails with an error instead of killing the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    kx::TPtyLink link(std::get<kx::SimOptions>(parsed));
    const std::string err = link.Open();
    if (!err.empty()) {
        std::fprintf(stderr, "kxvaze-sim: %s\n", err.c_str());
        return 1;
    }
    PrintPath(link.DevicePath());
    // PrintPath is handed on so that each new terminal after a re-plug is announced like the
    // first.
    return link.Run(g_stop, PrintPath, &g_paceNow);
}
