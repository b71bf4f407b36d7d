#include "XvfbServer.h"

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

constexpr int kStartTimeoutMs = 15000;

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Reads the display number that Xvfb writes, followed by a newline, once it accepts clients.
std::string readDisplayNumber(int fd)
{
    std::string text;
    int waited = 0;
    while (waited < kStartTimeoutMs) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = poll(&entry, 1, 100);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            waited += 100;
            continue;
        }
        char buffer[32];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        text.append(buffer, size_t(count));
        if (const size_t newline = text.find('\n'); newline != std::string::npos)
            return text.substr(0, newline);
    }
    return {};
}

}

std::unique_ptr<XvfbServer> XvfbServer::start(std::string* error)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        setError(error, std::string("pipe: ") + std::strerror(errno));
        return nullptr;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        setError(error, std::string("fork: ") + std::strerror(errno));
        close(pipeFds[0]);
        close(pipeFds[1]);
        return nullptr;
    }
    if (pid == 0) {
        // The server ends with the process that started it, even when that one crashes.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        fcntl(pipeFds[1], F_SETFD, 0);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        const std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x800x24",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    const std::string number = readDisplayNumber(pipeFds[0]);
    close(pipeFds[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        setError(error, "Xvfb did not report a display (is the xvfb package installed?)");
        return nullptr;
    }
    return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer()
{
    kill(m_pid, SIGTERM);
    int status = 0;
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
}

}
