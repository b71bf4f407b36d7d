#pragma once

#include "library/AppCatalog.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace tessera::test {

// Fixture XDG data folders: the user's inside the test's home, two of the system's outside it,
// named by XDG_DATA_HOME and XDG_DATA_DIRS while the fixture lives. GIO's current desktop is
// "Tessera" (GIO reads it once per process, so every test states the same).
class DesktopFixtures {
public:
    enum class Place { user, system, otherSystem };

    DesktopFixtures();
    ~DesktopFixtures();
    DesktopFixtures(const DesktopFixtures&) = delete;
    DesktopFixtures& operator=(const DesktopFixtures&) = delete;

    // The data folder of a place ("…/share").
    QString data(Place place) const;
    // The applications folder of a place, or a folder below it.
    QString folder(Place place, const QString& relative = {}) const;
    // The path of an entry below the applications folder of a place ("kde/konsole.desktop").
    QString path(Place place, const QString& relative) const;
    // Writes an entry: `keys` after "[Desktop Entry]", "Type=Application" and an Exec that runs.
    QString entry(Place place, const QString& relative, const QByteArray& keys) const;
    // Writes a file of exactly these bytes.
    QString file(Place place, const QString& relative, const QByteArray& bytes) const;

    // No folders of bundles; the desktop entries of the fixture's data folders.
    AppCatalog::Places places() const;

private:
    QTemporaryDir m_user;
    QTemporaryDir m_system;
    QByteArray m_dataHome;
    QByteArray m_dataDirs;
};

}
