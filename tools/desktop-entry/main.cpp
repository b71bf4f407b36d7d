// Writes Tessera's desktop entry for the executable it starts:
//   tessera-desktop-entry EXECUTABLE ENTRY
// The build writes the bundle's own entry with it, and the install the one the desktop's menu
// reads, for the place the bundle was installed to. It exits non-zero with a reason on failure.
#include "platform/DesktopIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    const auto fail = [](const QString& reason) {
        std::fprintf(stderr, "tessera-desktop-entry: %s\n", qPrintable(reason));
        return 1;
    };
    if (arguments.size() != 2)
        return fail(QStringLiteral("usage: tessera-desktop-entry EXECUTABLE ENTRY"));
    const QString& executable = arguments[0];
    if (!QDir::isAbsolutePath(executable))
        return fail(QStringLiteral("the executable must be an absolute path: %1").arg(executable));
    const auto text = tessera::DesktopIdentity::entryText(executable);
    if (!text)
        return fail(QStringLiteral("a desktop entry cannot name %1").arg(executable));
    const QString& entry = arguments[1];
    if (!QDir().mkpath(QFileInfo(entry).absolutePath()))
        return fail(QStringLiteral("cannot make the folder of %1").arg(entry));
    QSaveFile file(entry);
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
        return fail(QStringLiteral("%1: %2").arg(entry, file.errorString()));
    return 0;
}
