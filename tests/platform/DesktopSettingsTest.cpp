/*
 * Checks which settings program openTrackpadSettings starts for a given PATH, and that it returns
 * false when there is none to start. Each case writes shell scripts under the programs' names into
 * a temporary folder, points PATH at it through SearchPath and makes the call. The started script
 * leaves its name and arguments in a record file, which recorded() polls.
 */
#include "platform/DesktopSettings.h"

#include "support/SearchPath.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessera;

namespace {

using test::SearchPath;

struct Program {
    QString name;
    bool executable = true;
};

// Stand-ins of the desktops' settings programs that write down their name and arguments, with
// the shell's built-in commands only (PATH holds nothing else), and "end" once they are done.
void writeProgram(const QString& folder, const Program& program, const QString& record)
{
    const QString path = folder + u'/' + program.name;
    test::writeFile(path, QStringLiteral("#!/bin/sh\n{ printf '%s\\n' \"${0##*/}\" \"$@\"; printf 'end\\n'; } > '%1'\n")
                              .arg(record)
                              .toUtf8());
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (program.executable)
        permissions |= QFile::ExeOwner;
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

QStringList recorded(const QString& record)
{
    QStringList lines;
    // The program runs on its own, so the record may be missing or half written; each try reads it
    // afresh. After ten seconds the result is an empty list, which matches no expected one.
    const bool done = QTest::qWaitFor(
        [&] {
            QFile file(record);
            if (!file.open(QIODevice::ReadOnly))
                return false;
            lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
            return !lines.isEmpty() && lines.constLast() == QStringLiteral("end");
        },
        10000);
    if (!done)
        return {};
    lines.removeLast();
    return lines;
}

TEST(DesktopSettings, TheFirstDesktopsTouchpadSettingsOnThePathStart)
{
    const struct {
        const char* name;
        // The order of programs is that of writing only: the first case lists GNOME last and still
        // expects it to start.
        QList<Program> programs;
        QStringList started; // the program's name, then its arguments
    } cases[] = {
        {"GNOME before the others",
         {{"xfce4-mouse-settings"}, {"systemsettings"}, {"gnome-control-center"}},
         {"gnome-control-center", "mouse"}},
        {"KDE Plasma", {{"xfce4-mouse-settings"}, {"systemsettings"}}, {"systemsettings", "kcm_touchpad"}},
        {"KDE Plasma 5", {{"systemsettings5"}}, {"systemsettings5", "kcm_touchpad"}},
        {"XFCE, without an argument", {{"xfce4-mouse-settings"}}, {"xfce4-mouse-settings"}},
        {"a file that is not a program is passed over",
         {{"gnome-control-center", false}, {"xfce4-mouse-settings"}},
         {"xfce4-mouse-settings"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString bin = folder.filePath(QStringLiteral("bin"));
        const QString record = folder.filePath(QStringLiteral("record"));
        for (const Program& program : c.programs)
            writeProgram(bin, program, record);
        // The first entry names a folder that is not created, so the search has to go on to the
        // second.
        const SearchPath path(folder.filePath(QStringLiteral("empty")) + u':' + bin);
        ASSERT_TRUE(DesktopSettings::openTrackpadSettings());
        EXPECT_EQ(recorded(record), c.started);
    }
}

TEST(DesktopSettings, NothingStartsWithoutAProgramOnThePath)
{
    QTemporaryDir folder;
    const QString record = folder.filePath(QStringLiteral("record"));
    writeProgram(folder.path(), {"gnome-control-center"}, record);
    const QString current = QDir::currentPath();
    // The current folder belongs to the whole process. The loop uses EXPECT, which does not return
    // early, so the line that sets it back is reached.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"an empty PATH", {}},
        {"a PATH without the programs", QStringLiteral("/nonexistent")},
        // The current folder holds one, but only absolute folders are searched.
        {"a relative PATH", QStringLiteral(".:bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchPath path(c.path);
        EXPECT_FALSE(DesktopSettings::openTrackpadSettings());
    }
    QDir::setCurrent(current);
    EXPECT_FALSE(QFile::exists(record));
}

}
