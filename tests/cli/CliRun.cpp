#include "CliRun.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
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

int TempFile() {
    char name[] = "/tmp/kxvaze-cli-test-XXXXXX";
    int fd = ::mkstemp(name);
    if (fd >= 0) ::unlink(name);
    return fd;
}
}  // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& ports) {
    std::vector<std::string> argv{KX_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, ports);
}

CliResult RunProgram(const std::vector<std::string>& program, const std::optional<std::string>& ports) {
    CliResult r;
    int out = TempFile(), err = TempFile();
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
    if (rc == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        r.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.Out = ReadAll(out);
    r.Err = ReadAll(err);
    ::close(out);
    ::close(err);
    return r;
}

}  // namespace kx::test
