/*
 * Checks how AppEntry::resolving picks, among several copies of one app, the copy whose file name
 * matches a search text. Entries are built from copyAt and xcode, resolved, and compared as whole
 * values, so a field changed by mistake shows up as well. A match moves its copy to the front and
 * names the entry after it; otherwise the entry comes back as it was. The last test covers
 * fileName, which supplies such names.
 */
#include "model/AppEntry.h"

#include <gtest/gtest.h>

using namespace tessera;

namespace {

AppCopy copyAt(const char* path, const char* version = "1.0", double modified = 0)
{
    return AppCopy{QUrl::fromLocalFile(QString::fromUtf8(path)), QString::fromUtf8(version), modified};
}

// The id, name and category are the same whatever copies are passed, so a test can tell a name
// taken from a file from the entry's own.
AppEntry xcode(const QList<AppCopy>& copies)
{
    AppEntry entry;
    entry.id = QStringLiteral("com.apple.dt.xcode");
    entry.name = QStringLiteral("Xcode");
    entry.localizedNames = {{Language::english, QStringLiteral("Xcode")}, {Language::chinese, QStringLiteral("Xcode")}};
    entry.category = QStringLiteral("developer-tools");
    entry.added = 1234;
    entry.utility = true;
    entry.storeGame = false;
    entry.copies = copies;
    return entry;
}

}

TEST(AppEntryResolving, ChoosesTheCopyTheSearchNames)
{
    const AppCopy release = copyAt("/Applications/Xcode.app");
    const AppCopy beta = copyAt("/Applications/Xcode-beta.app", "16.0b", 7);
    const AppEntry entry = xcode({release, beta});

    const AppEntry resolved = entry.resolving(QStringLiteral("xcode beta"));
    EXPECT_EQ(resolved.id, entry.id);
    EXPECT_EQ(resolved.name, QStringLiteral("Xcode-beta"));
    // The localized names belong to the entry as a whole and would hide the name of the chosen
    // copy, so they are expected to go.
    EXPECT_TRUE(resolved.localizedNames.isEmpty());
    EXPECT_EQ(resolved.copies, (QList<AppCopy>{beta, release}));
    EXPECT_EQ(resolved.category, entry.category);
    EXPECT_EQ(resolved.added, entry.added);
    EXPECT_EQ(resolved.utility, entry.utility);
    EXPECT_EQ(resolved.storeGame, entry.storeGame);

    // Whole-name equality only, and nothing for texts without letters.
    for (const char* search : {"Xcode", "xcode-b", "beta", "", "  ", "-- !", "xcodebetas"}) {
        SCOPED_TRACE(search);
        // The text "Xcode" does equal a copy's name, but that copy is already first, so even the
        // localized names must stay.
        EXPECT_EQ(entry.resolving(QString::fromUtf8(search)), entry);
    }
    // Case, diacritics and width do not count.
    const AppEntry betaFirst = xcode({beta, release});
    // With the beta in front, the release copy has to move, which shows that the full-width
    // letters really matched.
    EXPECT_EQ(betaFirst.resolving(QStringLiteral("ＸＣＯＤＥ")).copies.first(), release);
    EXPECT_EQ(betaFirst.resolving(QStringLiteral("xcode")).copies.first(), release);
    EXPECT_EQ(betaFirst.resolving(QStringLiteral("XCÓDE")).name, QStringLiteral("Xcode"));
}

TEST(AppEntryResolving, EarlierOfEqualCopiesWins)
{
    const AppCopy first = copyAt("/Applications/Tool.app");
    const AppCopy second = copyAt("/Volumes/A/Tool Beta.app", "2", 1);
    const AppCopy third = copyAt("/Users/ada/Applications/tool-beta.app", "3", 2);
    const AppCopy fourth = copyAt("/Volumes/B/Other.app", "4", 3);
    // Both "Tool Beta" and "tool-beta" match "toolbeta". The one earlier in this list wins, and
    // the rest keep their order behind it.
    AppEntry entry = xcode({first, second, fourth, third});
    const AppEntry resolved = entry.resolving(QStringLiteral("toolbeta"));
    EXPECT_EQ(resolved.name, QStringLiteral("Tool Beta"));
    EXPECT_EQ(resolved.copies, (QList<AppCopy>{second, first, fourth, third}));

    // One copy: always unchanged.
    entry.copies = {second};
    EXPECT_EQ(entry.resolving(QStringLiteral("toolbeta")), entry);
}

TEST(AppEntryResolving, FileNames)
{
    // Only the last .app goes, in either case and with or without a closing slash; earlier dots
    // stay part of the name.
    const std::pair<const char*, const char*> cases[] = {
        {"/Applications/Xcode-beta.app", "Xcode-beta"},
        {"/Applications/My.App.v2.app", "My.App.v2"},
        {"/Applications/Tool.APP", "Tool"},
        {"/Applications/Spaced Out.app/", "Spaced Out"},
        {"/Applications/微信.app", "微信"},
    };
    for (const auto& [path, name] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(copyAt(path).fileName(), QString::fromUtf8(name));
    }
}
