// The built Tessera on the program's Xvfb of 1920 × 1080 under openbox, over a home of 500 sample
// applications whose library file and icon cache are warm, reporting each presentation's first
// painted frame through TESSERA_FRAME_REPORT_FD:
// - from the exec of the program to its first painted frame, median of 20 (goal under 60 ms),
//   each beside the same for a bare Qt window, the floor on this machine;
// - from an XTEST press of the hot key to the running launcher's first painted frame, median of
//   50, with motion on and off (goal under 16 ms);
// - from the exec of a second start to the painted frame of the reopen it hands to the running
//   launcher, shown once and hidden, median of 20 (the reopen itself comes before that frame;
//   goal under 50 ms), with the later start's own share to its end.
// Build it in the release preset for figures.
#include "model/LibraryFileCodec.h"
#include "samples/SampleApps.h"
#include "shell/FrameReport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

using namespace tessera;

namespace {

constexpr int kSamples = 500;
constexpr int kPatienceMs = 20000;
constexpr int kReportDescriptor = 3;
constexpr xcb_keycode_t kControl = 37;
constexpr xcb_keycode_t kAlt = 64;
constexpr xcb_keycode_t kSpace = 65;

// The demo home, made once: the sample applications, the folders, no automatic update checks.
class DemoHome {
public:
    static DemoHome& shared()
    {
        static DemoHome home;
        return home;
    }

    bool valid() const { return m_valid; }
    QString path() const { return m_folder.path(); }
    QString libraryFile() const { return path() + QStringLiteral("/.local/share/Tessera/Library.json"); }

private:
    DemoHome()
    {
        if (!m_folder.isValid() || !samples::writeSamples(path() + QStringLiteral("/Applications"), kSamples))
            return;
        for (const char* folder : {"/.config", "/.local/share", "/.cache", "/.local/state", "/runtime", "/share-system"})
            QDir().mkpath(path() + QLatin1String(folder));
        QFile::setPermissions(path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QSettings settings(path() + QStringLiteral("/.config/Brenvale/Tessera.conf"), QSettings::NativeFormat);
        settings.setValue(QStringLiteral("updates.automatic"), false);
        m_valid = true;
    }

    QTemporaryDir m_folder;
    bool m_valid = false;
};

const std::string kTessera = TESSERA_BUNDLE_DIR "/Contents/MacOS/Tessera";

// One run of the built Tessera, or of another program that reports its frames alike, in the demo
// home.
class Launcher {
public:
    explicit Launcher(const DemoHome& home, std::string program = kTessera)
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return;
        m_report = ends[0];
        const std::string root = home.path().toStdString();
        std::vector<std::string> variables = {
            "HOME=" + root,
            "XDG_CONFIG_HOME=" + root + "/.config",
            "XDG_DATA_HOME=" + root + "/.local/share",
            "XDG_CACHE_HOME=" + root + "/.cache",
            "XDG_STATE_HOME=" + root + "/.local/state",
            "XDG_RUNTIME_DIR=" + root + "/runtime",
            // Only the sample applications: no desktop entries of this machine.
            "XDG_DATA_DIRS=" + root + "/share-system",
            "QT_QPA_PLATFORM=xcb",
            "TESSERA_FRAME_REPORT_FD=" + std::to_string(kReportDescriptor),
        };
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const std::string name = text.substr(0, text.find('='));
            if (name == "DISPLAY" || name == "PATH" || name == "LANG")
                variables.push_back(text);
        }
        std::vector<char*> environment;
        for (std::string& variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], kReportDescriptor);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        char* arguments[] = {program.data(), nullptr};
        m_started = FrameReport::now();
        if (posix_spawn(&m_pid, program.c_str(), &actions, nullptr, arguments, environment.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
    }

    ~Launcher()
    {
        stop();
        if (m_report >= 0)
            ::close(m_report);
    }

    bool running() const { return m_pid > 0; }
    // CLOCK_MONOTONIC just before the exec, in nanoseconds.
    qint64 started() const { return m_started; }

    // The next frame report, in CLOCK_MONOTONIC nanoseconds.
    std::optional<qint64> nextFrame()
    {
        for (;;) {
            if (const qsizetype end = m_pending.indexOf('\n'); end >= 0) {
                const QByteArray line = m_pending.left(end);
                m_pending.remove(0, end + 1);
                return line.toLongLong();
            }
            pollfd ready{m_report, POLLIN, 0};
            if (::poll(&ready, 1, kPatienceMs) <= 0)
                return std::nullopt;
            char buffer[256];
            const ssize_t count = ::read(m_report, buffer, sizeof buffer);
            if (count <= 0)
                return std::nullopt;
            m_pending.append(buffer, count);
        }
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
    }

    // Waits for a start that ends by itself; true when it ended with success.
    bool finished()
    {
        int status = 0;
        const bool ended = m_pid > 0 && ::waitpid(m_pid, &status, 0) == m_pid;
        m_pid = -1;
        return ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    pid_t m_pid = -1;
    int m_report = -1;
    qint64 m_started = 0;
    QByteArray m_pending;
};

// Warms the library file and the icon cache with one run that lives a while.
bool warm(const DemoHome& home)
{
    Launcher launcher(home);
    if (!launcher.running() || !launcher.nextFrame())
        return false;
    std::this_thread::sleep_for(std::chrono::seconds(3));
    return QFile::exists(home.libraryFile());
}

bool setMotion(const DemoHome& home, bool motion)
{
    QFile file(home.libraryFile());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FileResult<LibraryFile> read = LibraryFileCodec::decode(file.readAll());
    file.close();
    if (!read.ok())
        return false;
    LibraryFile library = std::move(read).value();
    library.settings.floatMotion = motion;
    const FileResult<QByteArray> bytes = LibraryFileCodec::encode(library);
    if (!bytes.ok() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes.value()) == bytes.value().size();
}

// From the exec of the program to its first painted frame, in milliseconds.
std::optional<double> startOf(const DemoHome& home, const std::string& program)
{
    Launcher run(home, program);
    const std::optional<qint64> frame = run.nextFrame();
    if (!frame)
        return std::nullopt;
    return double(*frame - run.started()) / 1e6;
}

// Each start of Tessera comes right after a start of a Qt program that shows only a black window
// over the screen: the floor of this machine, its display and its window manager, which moves
// with the machine's load. The launcher's own share is the difference within each pair.
void BM_ExecToFirstFrame(benchmark::State& state)
{
    DemoHome& home = DemoHome::shared();
    if (!home.valid() || !warm(home) || !setMotion(home, true)) {
        state.SkipWithError("no demo home");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::optional<double> bare = startOf(home, TESSERA_BARE_WINDOW);
        state.ResumeTiming();
        const std::optional<double> start = startOf(home, kTessera);
        if (!bare || !start) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(*start / 1e3);
        state.counters["bareWindowMs"] = *bare;
        state.counters["ownShareMs"] = *start - *bare;
    }
}

// The client that types, as xdotool would.
class Typist {
public:
    Typist() : m_xcb(xcb_connect(nullptr, nullptr)) {}
    ~Typist() { xcb_disconnect(m_xcb); }

    void send(uint8_t type, xcb_keycode_t keycode)
    {
        xcb_test_fake_input(m_xcb, type, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(m_xcb);
    }
    void tap(xcb_keycode_t keycode)
    {
        send(XCB_KEY_PRESS, keycode);
        send(XCB_KEY_RELEASE, keycode);
        sync();
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_xcb, xcb_get_input_focus(m_xcb), nullptr)); }

private:
    xcb_connection_t* m_xcb;
};

void BM_HotKeyToFirstFrame(benchmark::State& state)
{
    const bool motion = state.range(0) != 0;
    DemoHome& home = DemoHome::shared();
    if (!home.valid() || (!QFile::exists(home.libraryFile()) && !warm(home)) || !setMotion(home, motion)) {
        state.SkipWithError("no demo home");
        return;
    }
    Launcher launcher(home);
    if (!launcher.running() || !launcher.nextFrame()) {
        state.SkipWithError("no first show");
        return;
    }
    // The start's own scan and icons settle first.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    Typist typist;
    typist.send(XCB_KEY_PRESS, kControl);
    typist.send(XCB_KEY_PRESS, kAlt);
    typist.sync();
    for (auto _ : state) {
        state.PauseTiming();
        // Hidden, past the dismissal's animations.
        typist.tap(kSpace);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        state.ResumeTiming();
        const qint64 pressed = FrameReport::now();
        typist.send(XCB_KEY_PRESS, kSpace);
        const std::optional<qint64> frame = launcher.nextFrame();
        typist.send(XCB_KEY_RELEASE, kSpace);
        typist.sync();
        if (!frame) {
            state.SkipWithError("no frame");
            break;
        }
        state.SetIterationTime(double(*frame - pressed) / 1e9);
        state.PauseTiming();
        // The presentation's animations end before the next dismissal.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        state.ResumeTiming();
    }
    typist.send(XCB_KEY_RELEASE, kAlt);
    typist.send(XCB_KEY_RELEASE, kControl);
    typist.sync();
}

// A later start of the program; true when it handed its request over and ended with success.
bool startAgain(const DemoHome& home)
{
    Launcher again(home);
    return again.finished();
}

void BM_SecondStartToReopen(benchmark::State& state)
{
    DemoHome& home = DemoHome::shared();
    if (!home.valid() || (!QFile::exists(home.libraryFile()) && !warm(home)) || !setMotion(home, true)) {
        state.SkipWithError("no demo home");
        return;
    }
    // The running launcher has shown once, as after its start, and a reopen has hidden it.
    Launcher first(home);
    if (!first.running() || !first.nextFrame()) {
        state.SkipWithError("no first show");
        return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (!startAgain(home)) {
        state.SkipWithError("the first reopen did not arrive");
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    for (auto _ : state) {
        Launcher second(home);
        // The frame carries the time it was painted, so the later start's end is awaited first.
        const bool handedOver = second.finished();
        const qint64 ended = FrameReport::now();
        const std::optional<qint64> frame = first.nextFrame();
        if (!frame || !handedOver) {
            state.SkipWithError("the reopen did not arrive");
            break;
        }
        state.SetIterationTime(double(*frame - second.started()) / 1e9);
        // The later start's own share: from its exec to its end, the request handed over.
        state.counters["handedOverMs"] = double(ended - second.started()) / 1e6;
    }
}

BENCHMARK(BM_ExecToFirstFrame)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HotKeyToFirstFrame)
    ->ArgName("motion")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(50)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SecondStartToReopen)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}
