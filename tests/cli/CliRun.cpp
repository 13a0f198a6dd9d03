#include "CliRun.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kx::test {

namespace {
std::string ReadAll(int fd) {
    std::string s;
    char buf[4096];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// The same without moving the offset the program writes at.
std::string PeekAll(int fd) {
    std::string s;
    char buf[4096];
    off_t at = 0;
    for (ssize_t n; (n = ::pread(fd, buf, sizeof buf, at)) > 0; at += n) s.append(buf, static_cast<std::size_t>(n));
    return s;
}

// A signal mask from /proc/PID/status ("SigPnd", "ShdPnd", "SigCgt"), 0
// when the process or the field is not there.
unsigned long long SignalMask(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stoull(line.substr(field.size() + 1), nullptr, 16);
    return 0;
}

// True while a signal sent to the process has not been taken yet.
bool SignalPending(pid_t pid) { return SignalMask(pid, "ShdPnd") != 0 || SignalMask(pid, "SigPnd") != 0; }

// Whether the program has its own handler for sig yet. Sent before that, a
// signal ends the program as the default does, which tests nothing of it.
bool Catches(pid_t pid, int sig) {
    return sig == SIGKILL || sig == SIGSTOP || ((SignalMask(pid, "SigCgt") >> (sig - 1)) & 1) != 0;
}

int TempFile() {
    char name[] = "/tmp/kxvaze-cli-test-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::unlink(name);
    return fd;
}
}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& ports, const CliRunOptions& options) {
    std::vector<std::string> argv{KX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, ports, options);
}

CliResult RunProgram(const std::vector<std::string>& program, const std::optional<std::string>& ports,
                     const CliRunOptions& options) {
    CliResult r;
    int out = TempFile(), err = TempFile();
    int master = -1;
    if (options.ErrOnTerminal) {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) {
            ::close(err);
            err = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        }
        if (options.TerminalColumns > 0) {
            winsize ws{24, static_cast<unsigned short>(options.TerminalColumns), 0, 0};
            ::ioctl(master, TIOCSWINSZ, &ws);
        }
    }
    std::vector<std::string> argv = program;
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    std::vector<std::string> env;
    if (ports) env.push_back("KXVAZE_PORTS=" + *ports);
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("KXVAZE_PORTS=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> cenv;
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, err, STDERR_FILENO);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0].c_str(), &fa, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&fa);
    std::string fromTerminal;
    auto drain = [&] {
        char buf[4096];
        for (ssize_t n; master >= 0 && (n = ::read(master, buf, sizeof buf)) > 0;) fromTerminal.append(buf, std::size_t(n));
    };
    if (rc == 0) {
        if (options.OnStarted) options.OnStarted(pid);
        int status = 0;
        bool interrupting = false;
        std::size_t sent = 0;
        for (int waited = 0;; waited += 10) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR)) break;
            drain();
            if (!interrupting && options.InterruptWhen)
                interrupting = options.InterruptWhen(master >= 0 ? fromTerminal : PeekAll(err));
            if (interrupting && sent == 0 && options.ResizeColumns > 0 && master >= 0) {
                winsize ws{24, static_cast<unsigned short>(options.ResizeColumns), 0, 0};
                ::ioctl(master, TIOCSWINSZ, &ws);
            }
            // Two signals sent together may arrive as one.
            // Only the first waits for the handler: the program may give the
            // default back for the next one.
            if (interrupting && sent < options.Signals.size() && !SignalPending(pid) &&
                (sent > 0 || Catches(pid, options.Signals[0])))
                ::kill(pid, options.Signals[sent++]);
            if (waited > 300000) ::kill(pid, SIGKILL);  // a hung program fails the test, not the run
            ::usleep(10000);
        }
        r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.TermSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }
    drain();
    r.Out = ReadAll(out);
    r.Err = master >= 0 ? fromTerminal : ReadAll(err);
    if (master >= 0) ::close(master);
    ::close(out);
    ::close(err);
    return r;
}

}  // namespace kx::test
