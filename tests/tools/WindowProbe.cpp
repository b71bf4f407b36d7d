// A stand-in for Tessera's executable in the window-class test, for as long as Tessera's own start
// shows no window: it names itself for the desktop as Tessera's main does (unless told
// "--unnamed"), shows one window, prints its X11 window id on a line of its own and runs until
// its standard input closes.
#include "EndOfInput.h"

#include "platform/DesktopIdentity.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstring>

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
    tessera::test::quitAtEndOfInput(application);
    return application.exec();
}
