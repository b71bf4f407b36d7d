/*
 * Checks the settings that System reports: the preferred languages, reduced motion and the icon
 * theme. Overrides and environment variables last for the whole process, so the tests end by
 * lifting the override or writing back the variable they used. The KDE cases rewrite the
 * kdeglobals file and ask again after each change, so an answer kept from an earlier case would
 * fail them.
 */
#include "platform/System.h"

#include <QFile>

#include <gtest/gtest.h>

using tessera::System;

TEST(System, OverriddenLanguagesAreAnsweredUntilRestored)
{
    System::overridePreferredLanguages(QStringList{"he-IL", "en-US"});
    EXPECT_EQ(System::preferredLanguages(), (QStringList{"he-IL", "en-US"}));
    System::overridePreferredLanguages(std::nullopt);
    // The real list depends on the machine, so the test can only ask that there is one.
    EXPECT_FALSE(System::preferredLanguages().isEmpty());
}

namespace {

// Writes the KDE globals file of the test's home; an empty text removes it.
void writeKdeGlobals(const QByteArray& text)
{
    // Relies on XDG_CONFIG_HOME pointing into the test's home. The file is closed, and its text
    // written out, when the function returns, so the caller can query System right after.
    const QString path = qEnvironmentVariable("XDG_CONFIG_HOME") + "/kdeglobals";
    QFile::remove(path);
    if (text.isEmpty())
        return;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

}

TEST(System, ReduceMotionCanBeOverridden)
{
    System::overrideReduceMotion(true);
    EXPECT_TRUE(System::reduceMotion());
    System::overrideReduceMotion(false);
    EXPECT_FALSE(System::reduceMotion());
    // Without this the next test would see the override in place of the KDE file.
    System::overrideReduceMotion(std::nullopt);
}

TEST(System, ReduceMotionFollowsKdeAnimationSpeedAndSurvivesAMissingGnomeSchema)
{
    struct Case {
        const char* name;
        QByteArray file;
        bool reduce;
    };
    // Of the factors tried, only 0 in the [KDE] group reduces motion: 0.5 does not, and the same
    // key under [General] is ignored. KDE's [$i] mark after the key must not keep it from being
    // found.
    const Case cases[] = {
        {"no file", "", false},
        {"instant animations", "[General]\nfoo=1\n\n[KDE]\nAnimationDurationFactor=0\n", true},
        {"normal speed", "[KDE]\nAnimationDurationFactor=1\n", false},
        {"slow", "[KDE]\nAnimationDurationFactor=0.5\n", false},
        {"immutable flag", "[KDE]\nAnimationDurationFactor[$i]=0\n", true},
        {"another group", "[General]\nAnimationDurationFactor=0\n", false},
    };
    // The tests' data folders hold no GNOME schema: that side answers "no" without failing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeKdeGlobals(c.file);
        EXPECT_EQ(System::reduceMotion(), c.reduce);
    }
    writeKdeGlobals("");
}

TEST(System, TheIconThemeComesFromKdeGlobalsElseHicolor)
{
    // The tests' data folders hold no GSettings schemas, so GNOME's setting is absent here.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    // A theme in kdeglobals counts under GNOME too, as "Papirus" shows. No file, an empty value or
    // text that is no key file all end at hicolor.
    const struct {
        const char* desktop;
        QByteArray globals;
        const char* expected;
    } cases[] = {
        {"GNOME", "", "hicolor"},
        {"GNOME", "[General]\nColorScheme=Breeze\n\n[Icons]\nTheme=Papirus\n", "Papirus"},
        {"KDE", "[Icons]\nTheme=breeze-dark\n", "breeze-dark"},
        {"KDE", "[Icons]\nTheme=\n", "hicolor"},
        {"KDE", "not a key file\n", "hicolor"},
    };
    for (const auto& c : cases) {
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        writeKdeGlobals(c.globals);
        EXPECT_EQ(System::iconThemeName(), QString::fromUtf8(c.expected)) << c.globals.toStdString();
    }
    writeKdeGlobals({});
    qputenv("XDG_CURRENT_DESKTOP", desktop);
}
