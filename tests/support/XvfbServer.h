#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

namespace tessera::test {

// A private X server for tests and benchmarks: Xvfb on the first free display number, reachable
// only through its local socket, ended with this object (or with the process that started it).
class XvfbServer {
public:
    static constexpr char kDefaultScreen[] = "1280x800";

    // A screen of `screen` ("<width>x<height>" in pixels, 24 bits deep). Nothing when Xvfb cannot
    // be started or the size is not one; `error` then says why.
    static std::unique_ptr<XvfbServer> start(std::string* error = nullptr, const std::string& screen = kDefaultScreen);
    ~XvfbServer();

    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // The value for DISPLAY, ":<number>".
    const std::string& display() const { return m_display; }

    // Starts openbox on this display, with the environment of the calling process, and waits
    // until it manages the screen; false with `error` set when it does not. It ends with the server.
    bool startOpenbox(std::string* error = nullptr);

private:
    XvfbServer(pid_t pid, std::string display) : m_pid(pid), m_display(std::move(display)) {}

    pid_t m_pid;
    std::string m_display;
    pid_t m_windowManager = -1;
};

}
