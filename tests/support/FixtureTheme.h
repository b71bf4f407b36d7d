#pragma once

#include "TestEnvironment.h"

#include <QColor>
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace tessera::test {

// A small icon theme of our own in the test home, the desktop's theme while this lives, so that no
// machine's theme decides what a test sees. Each of its icons is a dark square of 12 pixels in
// the middle of 16, in one folder of fixed-size icons ("16x16/places").
class FixtureTheme {
public:
    FixtureTheme(const QString& name, const QString& folder, const QStringList& icons)
        : m_paths(QIcon::themeSearchPaths())
        , m_name(QIcon::themeName())
    {
        const QString root = test::home() + QStringLiteral("/icons");
        writeFile(root + u'/' + name + QStringLiteral("/index.theme"),
                  QStringLiteral("[Icon Theme]\nName=%1\nDirectories=%2\n\n[%2]\nSize=16\nType=Fixed\n").arg(name, folder).toUtf8());
        QImage square(16, 16, QImage::Format_ARGB32);
        square.fill(Qt::transparent);
        QPainter(&square).fillRect(QRect(2, 2, 12, 12), QColor(40, 40, 40));
        const QString iconFolder = root + u'/' + name + u'/' + folder;
        QDir().mkpath(iconFolder);
        for (const QString& icon : icons)
            square.save(iconFolder + u'/' + icon + QStringLiteral(".png"));
        QIcon::setThemeSearchPaths({root});
        QIcon::setThemeName(name);
    }
    ~FixtureTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }
    FixtureTheme(const FixtureTheme&) = delete;
    FixtureTheme& operator=(const FixtureTheme&) = delete;

private:
    QStringList m_paths;
    QString m_name;
};

}
