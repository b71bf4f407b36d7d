/*
 * Gives the running process the two names that the desktop matches, and writes the same two
 * constants into the desktop entry, so windows and entry agree.
 */
#include "DesktopIdentity.h"

#include "platform/AutostartEntry.h"

#include <QGuiApplication>

namespace tessera {

void DesktopIdentity::apply()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(kWindowClass));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
}

std::optional<QByteArray> DesktopIdentity::entryText(const QString& executable)
{
    const auto program = AutostartEntry::quoted(executable);
    if (!program)
        return std::nullopt;
    // The path is quoted first and the quoted result escaped, so the escaping covers the quotes
    // too.
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Tessera\nIcon=")
        + QString::fromLatin1(kDesktopFileName) + QStringLiteral("\nExec=") + AutostartEntry::escaped(*program)
        + QStringLiteral("\nTerminal=false\nCategories=Utility;\nStartupWMClass=") + QString::fromLatin1(kWindowClass)
        + u'\n';
    return text.toUtf8();
}

}
