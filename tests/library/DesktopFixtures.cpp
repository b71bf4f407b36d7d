/*
 * Lays out data folders below two temporary directories and points the XDG variables of the
 * process at them. The constructor keeps the old values and the destructor puts them back, so
 * fixtures may nest but not otherwise overlap. places() finds the entry folders through that
 * environment, so it must be called while its own fixture is the latest one alive.
 */
#include "DesktopFixtures.h"

#include "platform/DesktopEntries.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

namespace tessera::test {

DesktopFixtures::DesktopFixtures()
    : m_user(home() + QStringLiteral("/data-XXXXXX"))
    , m_dataHome(qgetenv("XDG_DATA_HOME"))
    , m_dataDirs(qgetenv("XDG_DATA_DIRS"))
{
    if (!m_user.isValid() || !m_system.isValid())
        qFatal("cannot make the fixture data folders");
    qputenv("XDG_CURRENT_DESKTOP", "Tessera");
    qputenv("XDG_DATA_HOME", QFile::encodeName(data(Place::user)));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(data(Place::system) + u':' + data(Place::otherSystem)));
}

DesktopFixtures::~DesktopFixtures()
{
    // A variable that was unset comes back empty, which the XDG rules treat alike.
    qputenv("XDG_DATA_HOME", m_dataHome);
    qputenv("XDG_DATA_DIRS", m_dataDirs);
}

QString DesktopFixtures::data(Place place) const
{
    switch (place) {
    // Canonical, so that a temporary directory reached through a link still compares equal to
    // resolved paths.
    case Place::user: return QFileInfo(m_user.path()).canonicalFilePath() + QStringLiteral("/share");
    case Place::system: return QFileInfo(m_system.path()).canonicalFilePath() + QStringLiteral("/usr/share");
    case Place::otherSystem: return QFileInfo(m_system.path()).canonicalFilePath() + QStringLiteral("/var/share");
    }
    return {};
}

QString DesktopFixtures::folder(Place place, const QString& relative) const
{
    // Cleaning drops the trailing slash left by an empty relative part; path() keeps its text as
    // given, ".." included.
    return QDir::cleanPath(data(place) + QStringLiteral("/applications/") + relative);
}

QString DesktopFixtures::path(Place place, const QString& relative) const
{
    return data(place) + QStringLiteral("/applications/") + relative;
}

QString DesktopFixtures::entry(Place place, const QString& relative, const QByteArray& keys) const
{
    return file(place, relative, "[Desktop Entry]\nType=Application\nExec=true %U\n" + keys);
}

QString DesktopFixtures::file(Place place, const QString& relative, const QByteArray& bytes) const
{
    const QString target = path(place, relative);
    writeFile(target, bytes);
    return target;
}

AppCatalog::Places DesktopFixtures::places() const
{
    // Nothing creates this folder, so a scan finds no bundles.
    const QString none = QFileInfo(m_system.path()).canonicalFilePath() + QStringLiteral("/no-bundles");
    return AppCatalog::Places{none + QStringLiteral("/System"), none + QStringLiteral("/Applications"),
                              none + QStringLiteral("/home/Applications"), QUrl::fromLocalFile(none + QStringLiteral("/Keychain.app")),
                              DesktopEntries::folders()};
}

}
