/*
 * Reduces PATH to its absolute folders, looks there for each program of a fixed table in turn, and
 * starts the first one found. Nothing is kept between calls, so a changed PATH counts at the next
 * one.
 */
#include "DesktopSettings.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include <array>

namespace tessera::DesktopSettings {
namespace {

struct Program {
    QStringView name;
    QStringView page; // the one argument that opens the touchpad page; empty for none
};

// The order decides: where both systemsettings and systemsettings5 are installed, the former
// starts.
constexpr std::array<Program, 4> kTrackpadPrograms = {{
    {u"gnome-control-center", u"mouse"},
    {u"systemsettings", u"kcm_touchpad"},
    {u"systemsettings5", u"kcm_touchpad"},
    {u"xfce4-mouse-settings", u""},
}};

QStringList absoluteSearchPath()
{
    QStringList folders;
    const QStringList entries = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& entry : entries)
        if (QDir::isAbsolutePath(entry))
            folders.append(entry);
    return folders;
}

}

bool openTrackpadSettings()
{
    const QStringList folders = absoluteSearchPath();
    // An empty list would make Qt search PATH itself, relative folders included.
    if (folders.isEmpty())
        return false;
    for (const Program& program : kTrackpadPrograms) {
        const QString path = QStandardPaths::findExecutable(program.name.toString(), folders);
        if (path.isEmpty())
            continue;
        QStringList arguments;
        if (!program.page.isEmpty())
            arguments.append(program.page.toString());
        // The first program found settles the result: if it does not start, the later ones are not
        // tried.
        return QProcess::startDetached(path, arguments);
    }
    return false;
}

}
