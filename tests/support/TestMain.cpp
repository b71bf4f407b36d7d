// The main of every test program: it points HOME and the XDG folders into a fresh temporary
// folder before Qt starts, so that no test can read or write the real home or cache folders.
// With TESSERA_TEST_DISPLAY=xvfb (CTest sets it for the tests that need an X server) it first
// starts a private Xvfb and runs Qt on its xcb platform, and with xvfb+openbox also openbox on it
// (in the temporary home, so with its default settings); otherwise Qt runs offscreen. Either may
// end in "@<width>x<height>" ("xvfb+openbox@1920x1080") for a screen of that size instead of
// 1280 × 800.
#include "XvfbServer.h"

#include <QApplication>
#include <QDir>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace {

std::string makeHome()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "tessera-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    return pattern;
}

void pointHomeAt(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    const char* folders[][2] = {
        {"XDG_CONFIG_HOME", "/.config"}, {"XDG_DATA_HOME", "/.local/share"},
        {"XDG_CACHE_HOME", "/.cache"},   {"XDG_STATE_HOME", "/.local/state"},
        {"XDG_RUNTIME_DIR", "/runtime"},
    };
    for (const auto& [name, suffix] : folders) {
        const std::string path = home + suffix;
        QDir().mkpath(QString::fromStdString(path));
        setenv(name, path.c_str(), 1);
    }
    chmod((home + "/runtime").c_str(), 0700);
    setenv("XDG_DATA_DIRS", (home + "/.local/share-system").c_str(), 1);
    setenv("XDG_CONFIG_DIRS", (home + "/.config-system").c_str(), 1);
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}

int main(int argc, char** argv)
{
    std::unique_ptr<tessera::test::XvfbServer> server;
    std::string wanted = getenv("TESSERA_TEST_DISPLAY") ? getenv("TESSERA_TEST_DISPLAY") : "";
    std::string screen = tessera::test::XvfbServer::kDefaultScreen;
    if (const size_t at = wanted.find('@'); at != std::string::npos) {
        screen = wanted.substr(at + 1);
        wanted.resize(at);
    }
    if (wanted == "xvfb" || wanted == "xvfb+openbox") {
        std::string error;
        server = tessera::test::XvfbServer::start(&error, screen);
        if (!server) {
            std::fprintf(stderr, "No X server for the tests: %s\n", error.c_str());
            return 1;
        }
        setenv("DISPLAY", server->display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
    const std::string home = makeHome();
    pointHomeAt(home);
    if (wanted == "xvfb+openbox") {
        std::string error;
        if (!server->startOpenbox(&error)) {
            std::fprintf(stderr, "No window manager for the tests: %s\n", error.c_str());
            return 1;
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    QApplication application(argc, argv);
    const int result = RUN_ALL_TESTS();
    std::filesystem::remove_all(home);
    return result;
}
