// The shell's benchmarks run on a private Xvfb of 1920 × 1080 under openbox, started here, with
// HOME in a temporary folder so that the window manager and the launchers the benchmarks start
// read nothing of the user's.
#include "support/XvfbServer.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "No temporary folder\n");
        return 1;
    }
    setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    std::string error;
    const auto server = tessera::test::XvfbServer::start(&error, "1920x1080");
    if (!server || !server->startOpenbox(&error)) {
        std::fprintf(stderr, "No X server: %s\n", error.c_str());
        return 1;
    }
    setenv("DISPLAY", server->display().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Widgets: the menus, and the launcher that the launch benchmark runs in this process.
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
