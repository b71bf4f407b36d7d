#pragma once

#include "platform/AutostartEntry.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace tessera::test {

// The places `cmake --install` fills below a prefix.
struct InstalledTree {
    QString prefix;

    QString bundle() const { return prefix + QStringLiteral("/lib/tessera/Tessera.app"); }
    QString executable() const { return bundle() + QStringLiteral("/Contents/MacOS/Tessera"); }
    QString link() const { return prefix + QStringLiteral("/bin/tessera"); }
    QString entry() const { return prefix + QStringLiteral("/share/applications/com.brenvale.tessera.desktop"); }
    QString icons() const { return prefix + QStringLiteral("/share/icons/hicolor"); }
};

// Installs this build into the prefix as a user would, with `cmake --install BUILD --prefix PREFIX`;
// a failure carries what cmake said.
::testing::AssertionResult install(const QString& prefix);

// The desktop entry of the file, or nothing when it cannot be read as one.
std::optional<AutostartEntry> readEntry(const QString& path);

}
