/*
 * Starts a helper program and waits for the one line that says it is ready. startReporting() makes
 * a pipe, puts the number of its write end into the arguments, forks, and reads the line in the
 * parent. A child that delivers no line is stopped and reaped before the failure is returned;
 * otherwise the caller owns the pid and ends it with stopChild().
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tessera::test {
namespace {

std::string readFirstLine(int fd, int timeoutMs)
{
    constexpr int kStepMs = 100;
    std::string text;
    for (int waited = 0; waited < timeoutMs;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, kStepMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            // Only polls that expire count: with 10000 ms, a silent child is given up after 100 of
            // them.
            waited += kStepMs;
            continue;
        }
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        // End of file: the child closed its end or exited, so the wait stops early and a partial
        // line is dropped.
        if (count <= 0)
            break;
        text.append(buffer, size_t(count));
        if (const size_t newline = text.find('\n'); newline != std::string::npos)
            return text.substr(0, newline);
    }
    return {};
}

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

}

std::optional<ReportingChild> startReporting(const std::vector<std::string>& command, int timeoutMs, std::string* error)
{
    int pipeFds[2];
    if (command.empty() || pipe2(pipeFds, O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        return std::nullopt;
    }
    // Built before the fork: the child only execs.
    std::vector<std::string> arguments = command;
    // With write end 7, "--print-address={fd}" becomes "--print-address=7"; the number holds in
    // the child because fork copies the descriptor table.
    for (std::string& argument : arguments) {
        if (const size_t at = argument.find("{fd}"); at != std::string::npos)
            argument.replace(at, 4, std::to_string(pipeFds[1]));
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of `arguments`, which must stay unchanged until the
    // exec.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        setError(error, std::string("fork: ") + std::strerror(errno));
        close(pipeFds[0]);
        close(pipeFds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        // It ends with the process that started it, even when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Only the write end survives the exec; the read end keeps its close-on-exec flag.
        fcntl(pipeFds[1], F_SETFD, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[0], argv.data());
        // Skips the exit handlers and stream buffers copied from the parent.
        _exit(127);
    }
    // While the parent held its own copy, the read could never see end of file.
    close(pipeFds[1]);
    std::string line = readFirstLine(pipeFds[0], timeoutMs);
    close(pipeFds[0]);
    if (line.empty()) {
        stopChild(pid);
        setError(error, command.front() + " reported nothing (is it installed?)");
        return std::nullopt;
    }
    return ReportingChild{pid, std::move(line)};
}

void stopChild(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}
