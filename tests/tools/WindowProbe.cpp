// A stand-in for Tessera's executable in the window-class test, for as long as Tessera's own start
// shows no window: it names itself for the desktop as Tessera's main does (unless told
// "--unnamed"), shows one window, prints its X11 window id on a line of its own and runs until
// its standard input closes.
#include "platform/DesktopIdentity.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char* argv[])
{
    if (argc < 2 || std::strcmp(argv[1], "--unnamed") != 0)
        tessera::DesktopIdentity::apply();
    QApplication application(argc, argv);
    QWidget window;
    window.resize(240, 160);
    window.show();
    std::printf("%llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char bytes[256];
        if (read(STDIN_FILENO, bytes, sizeof bytes) <= 0)
            application.quit();
    });
    return application.exec();
}
