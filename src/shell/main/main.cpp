#include "platform/DesktopIdentity.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Before any window, so that docks and panels match our windows with the desktop entry.
    tessera::DesktopIdentity::apply();
    QApplication application(argc, argv);
    return 0;
}
