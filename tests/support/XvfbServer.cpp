#include "XvfbServer.h"

#include "ChildProcess.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace tessera::test {
namespace {

constexpr int kStartTimeoutMs = 15000;
constexpr int kPollMs = 50;

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Whether a window manager that follows the desktop conventions owns the root window: it names
// its check window in _NET_SUPPORTING_WM_CHECK.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    static constexpr char kName[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof kName - 1, kName), nullptr);
    if (!atom)
        return false;
    const xcb_atom_t name = atom->atom;
    free(atom);
    if (name == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!property)
        return false;
    const bool present = xcb_get_property_value_length(property) == 4;
    free(property);
    return present;
}

// Whether the window manager takes windows in: it reparents a window of ours into a frame. A map
// request that comes while it is still starting may be lost, so the window is mapped again now
// and then.
bool windowManagerFrames(xcb_connection_t* connection, const xcb_screen_t& screen, int timeoutMs)
{
    constexpr int kRemapMs = 500;
    const xcb_window_t probe = xcb_generate_id(connection);
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, probe, screen.root, 0, 0, 16, 16, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen.root_visual, XCB_CW_EVENT_MASK, &events);
    bool framed = false;
    for (int waited = 0; waited < timeoutMs && !framed; waited += kPollMs) {
        if (waited % kRemapMs == 0) {
            xcb_unmap_window(connection, probe);
            xcb_map_window(connection, probe);
            xcb_flush(connection);
        }
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            framed = framed || (event->response_type & 0x7f) == XCB_REPARENT_NOTIFY;
            free(event);
        }
        if (!framed)
            usleep(kPollMs * 1000);
    }
    xcb_destroy_window(connection, probe);
    xcb_flush(connection);
    return framed;
}

}

std::unique_ptr<XvfbServer> XvfbServer::start(std::string* error, const std::string& screen)
{
    const size_t cross = screen.find('x');
    const auto isNumber = [](const std::string& text) {
        return !text.empty() && text.size() <= 5 && text.find_first_not_of("0123456789") == std::string::npos
            && text[0] != '0';
    };
    if (cross == std::string::npos || !isNumber(screen.substr(0, cross)) || !isNumber(screen.substr(cross + 1))) {
        setError(error, "not a screen size: \"" + screen + "\" (wanted <width>x<height>)");
        return nullptr;
    }
    // Xvfb writes its display number and a newline once it accepts clients.
    const std::optional<ReportingChild> server = startReporting(
        {"Xvfb", "-displayfd", "{fd}", "-nolisten", "tcp", "-screen", "0", screen + "x24"}, kStartTimeoutMs, error);
    if (!server)
        return nullptr;
    const std::string& number = server->line;
    if (number.find_first_not_of("0123456789") != std::string::npos) {
        stopChild(server->pid);
        setError(error, "Xvfb did not report a display number");
        return nullptr;
    }
    const pid_t pid = server->pid;
    return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

bool XvfbServer::startOpenbox(std::string* error)
{
    if (m_windowManager > 0)
        return true;
    const pid_t pid = fork();
    if (pid < 0) {
        setError(error, std::string("fork: ") + std::strerror(errno));
        return false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        setenv("DISPLAY", m_display.c_str(), 1);
        // Its theme and default settings come from the system's folders, which the tests' own
        // environment hides; the home stays the temporary one.
        setenv("XDG_CONFIG_DIRS", "/etc/xdg", 1);
        setenv("XDG_DATA_DIRS", "/usr/local/share:/usr/share", 1);
        execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
        _exit(127);
    }
    m_windowManager = pid;
    xcb_connection_t* connection = xcb_connect(m_display.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        setError(error, "cannot connect to " + m_display);
        return false;
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screen.root;
    bool running = false;
    for (int waited = 0; waited < kStartTimeoutMs && !running; waited += kPollMs) {
        running = windowManagerRuns(connection, root);
        int status = 0;
        if (!running && waitpid(pid, &status, WNOHANG) == pid) {
            m_windowManager = -1;
            break;
        }
        if (!running)
            usleep(kPollMs * 1000);
    }
    // It names itself before it takes windows in; the first framed window says it is ready.
    running = running && windowManagerFrames(connection, screen, kStartTimeoutMs);
    xcb_disconnect(connection);
    if (!running)
        setError(error, "openbox did not start (is the openbox package installed?)");
    return running;
}

XvfbServer::~XvfbServer()
{
    if (m_windowManager > 0)
        stopChild(m_windowManager);
    stopChild(m_pid);
}

}
