/*
 * Builds sample application bundles on disk and checks what AppCatalog::metadata makes of each:
 * whether it yields a candidate at all, and which identifier, names, category, priority, version
 * and dates that candidate carries. Each test owns a Fixtures object, which makes the bundles and
 * also supplies the places the reader judges locations by, so a path such as System/Applications
 * below the fixtures counts as the system's. Most tests are tables of rows that make a bundle,
 * read it and compare. A refusal shows as an empty optional, so a row that expects one has to be
 * sound in every other respect, or it would be refused for the wrong reason.
 */
#include "Fixtures.h"

#include "library/AppCatalog.h"
#include "platform/ConfinedFolder.h"
#include "platform/PropertyList.h"
#include "support/QtPrinting.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

using tessera::AppCatalog;
using tessera::Language;
using tessera::samples::SampleBundle;
using tessera::test::Fixtures;
using Reading = AppCatalog::Reading;

namespace {

// Reads as the scan for applications does, the stricter of the two readings: it also leaves out
// background programs, menu-bar helpers and excluded identifiers. The language only matters to
// tests that look at localised names.
std::optional<AppCatalog::Candidate> readScanned(const Fixtures& fixtures, const QUrl& url, Language language = Language::english)
{
    return AppCatalog::metadata(url, Reading::scanned, language, fixtures.places());
}

// Reads as for a bundle that was asked for by itself. It lets through some bundles that the scan
// leaves out, but still needs a proper bundle with an executable.
std::optional<AppCatalog::Candidate> readExplicitly(const Fixtures& fixtures, const QUrl& url)
{
    return AppCatalog::metadata(url, Reading::explicitly, Language::english, fixtures.places());
}

// Keeps the sample from getting an executable of its own. Rows use it either to leave the
// executable missing or to put something else at its path afterwards.
void noExecutable(SampleBundle& bundle)
{
    bundle.executable = false;
}

}

// Reads every bundle both ways. No row expects the scan to accept what an explicit reading
// refuses; rows with false, true mark bundles that are sound but unwanted in a scan, such as
// background programs.
TEST(BundleReader, AcceptsOrRefusesByLocationNameAndInformation)
{
    Fixtures fixtures;
    struct Case {
        const char* what;
        std::function<QUrl()> make;
        bool scanned;
        bool explicitly;
    };
    // Returns a maker instead of a bundle, so nothing is written until the loop reaches the row.
    // The arguments are captured by value because the maker outlives this call; the fixtures are
    // captured by reference and outlive the table.
    const auto app = [&](const QString& relative, const QVariantMap& info = {},
                         const std::function<void(SampleBundle&)>& adjust = {}) {
        return [&fixtures, relative, info, adjust] { return fixtures.app(relative, info, adjust); };
    };
    // The last two values of a row are the expected results of the scanned and the explicit
    // reading, in that order. An invalid QVariant in the information stands for a key that is
    // absent, as opposed to one with a value of the wrong type.
    const Case cases[] = {
        {"plain", app("a/Plain.app"), true, true},
        {"upper-case extension", app("a/Tool.APP"), true, true},
        {"hidden name", app("a/.Hidden.app"), false, false},
        {"no extension", app("a/Tool"), false, false},
        {"other extension", app("a/Tool.apps"), false, false},
        {"inside another bundle", app("a/Some.app/Contents/Library/LoginItems/Login.app"), false, false},
        {"in the Trash", app("home/.Trash/Gone.app"), false, false},
        {"link into the Trash",
         [&] { return QUrl::fromLocalFile(fixtures.link("a/Back.app", fixtures.app("home/.Trash/Back.app").toLocalFile())); },
         false, false},
        {"in translocation", app("private/AppTranslocation/X/Moved.app"), false, false},
        {"in DerivedData", app("dev/DerivedData/Build/Product.app"), false, false},
        {"in an archive", app("dev/Old.xcarchive/Products/Archived.app"), false, false},
        {"no package type", app("a/NoType.app", {{"CFBundlePackageType", QVariant()}}), true, true},
        {"framework package type", app("a/Framework.app", {{"CFBundlePackageType", QStringLiteral("FMWK")}}), false, false},
        {"package type of no text", app("a/NumberType.app", {{"CFBundlePackageType", 7}}), true, true},
        {"no executable key", app("a/NoKey.app", {{"CFBundleExecutable", QVariant()}}), false, false},
        {"empty executable", app("a/Empty.app", {{"CFBundleExecutable", QString()}}), false, false},
        {"executable of no text", app("a/Number.app", {{"CFBundleExecutable", 5}}), false, false},
        {"executable missing", app("a/Missing.app", {}, noExecutable), false, false},
        {"executable with a slash",
         [&] {
             // The named file is made for real and given its execute bit below, so that the slash
             // in the name is the only thing left to refuse.
             const QUrl url = fixtures.app("a/Slash.app", {{"CFBundleExecutable", QStringLiteral("bin/Tool")}}, noExecutable);
             const QString tool = fixtures.file("a/Slash.app/Contents/MacOS/bin/Tool", "#!/bin/sh\n");
             QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
             return url;
         },
         false, false},
        {"executable named ..", app("a/Dots.app", {{"CFBundleExecutable", QStringLiteral("..")}}, noExecutable), false, false},
        {"executable not executable",
         [&] {
             // The executable of a sample carries the bundle's base name, here Mode. Setting read
             // and write alone takes the execute bit away from a file that is otherwise in order.
             const QUrl url = fixtures.app("a/Mode.app");
             QFile::setPermissions(fixtures.path("a/Mode.app/Contents/MacOS/Mode"), QFile::ReadOwner | QFile::WriteOwner);
             return url;
         },
         false, false},
        {"executable links out of the bundle",
         [&] {
             // The link leads to a program that exists and can run, so the refusal must come from
             // where it lies and not from what it is.
             const QUrl url = fixtures.app("a/Shell.app", {}, noExecutable);
             fixtures.link("a/Shell.app/Contents/MacOS/Shell", "/bin/sh");
             return url;
         },
         false, false},
        {"executable is a folder",
         [&] {
             // A folder usually has its execute bits set too, so a check of the permissions alone
             // would take it for a program.
             const QUrl url = fixtures.app("a/Folder.app", {}, noExecutable);
             fixtures.folder("a/Folder.app/Contents/MacOS/Folder");
             return url;
         },
         false, false},
        {"information list is a pipe",
         [&] {
             // Opening a pipe for reading normally blocks until someone writes to it. A reader
             // that opens the list without care would hang here instead of failing the row.
             const QUrl url = fixtures.app("a/Pipe.app");
             fixtures.pipe("a/Pipe.app/Contents/Info.plist");
             return url;
         },
         false, false},
        {"information list links outside",
         [&] {
             const QUrl url = fixtures.app("a/Linked.app");
             // The list is moved out unchanged and linked back under its old name, so its content
             // stays valid and only its place outside the bundle can cause the refusal.
             QFile::rename(fixtures.path("a/Linked.app/Contents/Info.plist"), fixtures.path("outside.plist"));
             fixtures.link("a/Linked.app/Contents/Info.plist", fixtures.path("outside.plist"));
             return url;
         },
         false, false},
        {"contents link to another bundle",
         [&] {
             // The other bundle names Borrowed as its executable, matching the name of the bundle
             // that links to it. Only Contents is a link here, so a check of the list and the
             // executable alone, after following that link, would find nothing odd.
             fixtures.app("elsewhere/Real.app", {{"CFBundleExecutable", QStringLiteral("Borrowed")}});
             QDir(fixtures.path("b/Borrowed.app")).mkpath(".");
             fixtures.link("b/Borrowed.app/Contents", fixtures.path("elsewhere/Real.app/Contents"));
             return fixtures.url("b/Borrowed.app");
         },
         false, false},
        {"bundle is a file", [&] { return QUrl::fromLocalFile(fixtures.file("a/File.app", "not a bundle")); }, false, false},
        {"bundle is a pipe", [&] { return QUrl::fromLocalFile(fixtures.pipe("a/Fifo.app")); }, false, false},
        {"not a local file", [] { return QUrl("https://example.com/Web.app"); }, false, false},
        {"background only", app("a/Agent.app", {{"LSBackgroundOnly", true}}), false, true},
        {"background only, text", app("a/AgentText.app", {{"LSBackgroundOnly", QStringLiteral("1")}}), false, true},
        {"menu-bar application", app("a/Menu.app", {{"LSUIElement", QStringLiteral("YES")}}), true, true},
        {"menu-bar helper",
         app("a/Helper.app", {{"LSUIElement", QStringLiteral("YES")}, {"CFBundleIdentifier", QStringLiteral("com.example.sync.helper")}}),
         false, true},
        {"menu-bar launcher helper",
         app("a/Launcher.app", {{"LSUIElement", true}, {"CFBundleIdentifier", QStringLiteral("com.example.LauncherHelper")}}),
         false, true},
        {"helper shown in the Dock",
         app("a/Visible.app", {{"CFBundleIdentifier", QStringLiteral("com.example.visible.helper")}}), true, true},
        {"excluded identifier",
         app("a/Launchpad.app", {{"CFBundleIdentifier", QStringLiteral("com.apple.launchpad.launcher")}}), false, true},
        {"the launcher itself",
         app("a/Tessera.app", {{"CFBundleIdentifier", QStringLiteral("Com.Brenvale.Tessera")}}), false, false},
    };
    // One bundle serves both readings, so a difference between the two results comes from the kind
    // of reading and not from the files.
    for (const Case& c : cases) {
        const QUrl url = c.make();
        EXPECT_EQ(readScanned(fixtures, url).has_value(), c.scanned) << c.what;
        EXPECT_EQ(readExplicitly(fixtures, url).has_value(), c.explicitly) << c.what;
    }
}

// Uses LSBackgroundOnly as a probe, since the scan drops a bundle when that flag is set. A value
// that counts as true therefore gives no candidate, which is why the result is compared with the
// opposite of the expected flag.
TEST(BundleReader, ReadsFlagsAsThePlatformReadsBooleans)
{
    Fixtures fixtures;
    // Numbers count as true when they are not zero, so 0.5 must not be cut down to 0. Texts may
    // begin with spaces, a sign or zeros: "007" is true because a 7 follows the zeros, while "0"
    // has nothing after it. "x1" is false because the digit does not come first, and a list is
    // never true, even one that holds "YES".
    const std::pair<QVariant, bool> cases[] = {
        {true, true},           {false, false},          {1, true},
        {0, false},             {0.5, true},             {QStringLiteral("YES"), true},
        {QStringLiteral("  yes"), true}, {QStringLiteral("True"), true}, {QStringLiteral("t"), true},
        {QStringLiteral("1"), true},     {QStringLiteral("+7"), true},   {QStringLiteral("007"), true},
        {QStringLiteral("NO"), false},   {QStringLiteral("0"), false},   {QStringLiteral(""), false},
        {QStringLiteral("false"), false}, {QStringLiteral("x1"), false}, {QStringList{"YES"}, false},
    };
    int index = 0;
    for (const auto& [value, set] : cases) {
        // The running number gives every value a bundle of its own, from Flag0.app on, so no row
        // reads a list left by an earlier one.
        const QUrl url = fixtures.app(QStringLiteral("a/Flag%1.app").arg(index++), {{"LSBackgroundOnly", value}});
        EXPECT_EQ(readScanned(fixtures, url).has_value(), !set) << value.toString().toStdString();
    }
}

TEST(BundleReader, TakesTheInformationListInEitherFormatUpToItsSizeLimit)
{
    Fixtures fixtures;
    // The version is checked as well as the acceptance, which shows that values come through the
    // binary format and not only that the file was tolerated.
    const QUrl binary = fixtures.app("a/Binary.app", {{"CFBundleShortVersionString", QStringLiteral("3.1")}},
                                     [](SampleBundle& bundle) { bundle.infoFormat = tessera::samples::PlistFormat::binary; });
    ASSERT_TRUE(readScanned(fixtures, binary));
    EXPECT_EQ(readScanned(fixtures, binary)->copy.version, "3.1");

    // A list padded to the limit is read; one byte more and it is refused unparsed.
    const QUrl padded = fixtures.app("a/Padded.app");
    const QString plist = fixtures.path("a/Padded.app/Contents/Info.plist");
    QFile file(plist);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    // The padding goes after the end of the document, where XML allows white space, so the list
    // still parses at exactly kMaxBytes. The subtraction relies on the sample's list being shorter
    // than the limit.
    bytes.append(QByteArray(tessera::PropertyList::kMaxBytes - bytes.size(), ' '));
    fixtures.file("a/Padded.app/Contents/Info.plist", bytes);
    EXPECT_TRUE(readScanned(fixtures, padded));
    fixtures.file("a/Padded.app/Contents/Info.plist", bytes + ' ');
    EXPECT_FALSE(readScanned(fixtures, padded));

    // Integers above the signed range are valid in either format, even in a key no one reads.
    for (const auto format : {tessera::samples::PlistFormat::xml, tessera::samples::PlistFormat::binary}) {
        const QString name = format == tessera::samples::PlistFormat::xml ? "Xml" : "Binary";
        const auto inFormat = [format](SampleBundle& bundle) { bundle.infoFormat = format; };
        // The value is 9223372036854775852, which is 45 more than the largest signed 64-bit
        // integer, 9223372036854775807. A reader that only knew signed numbers would fail on it
        // and lose the whole list.
        const QUrl large = fixtures.app("a/Large" + name + ".app", {{"UnusedCounter", QVariant((quint64(1) << 63) + 44)}}, inFormat);
        EXPECT_TRUE(readScanned(fixtures, large)) << name.toStdString();
        // A number's truth is whether it is zero, above the signed range too.
        const QUrl agent = fixtures.app("a/Agent" + name + ".app", {{"LSBackgroundOnly", QVariant(quint64(1) << 63)}}, inFormat);
        // The flag holds 2^63, whose lower 32 bits are all zero and which turns negative as a
        // signed 64-bit number. Narrowed to 32 bits it would read as unset and the scan would
        // accept the bundle. The explicit reading below shows that the list itself was parsed.
        EXPECT_FALSE(readScanned(fixtures, agent)) << name.toStdString();
        EXPECT_TRUE(readExplicitly(fixtures, agent)) << name.toStdString();
    }

    const QUrl broken = fixtures.app("a/Broken.app");
    // Here a key has no value after it, so the dictionary is malformed. The second list below is
    // well formed, but its root is an array, which has no keys to look up.
    fixtures.file("a/Broken.app/Contents/Info.plist", "<plist><dict><key>CFBundleExecutable</key></dict></plist>");
    EXPECT_FALSE(readScanned(fixtures, broken));
    fixtures.file("a/Broken.app/Contents/Info.plist", "<plist><array/></plist>");
    EXPECT_FALSE(readScanned(fixtures, broken));

    // A wrapped bundle keeps its list and its executable in WrappedBundle/.
    fixtures.folder("a/Wrapped.app/WrappedBundle");
    // The copied list names Binary as its executable, so the tool below must bear that name and
    // lie directly in WrappedBundle, not in a MacOS folder.
    QFile::copy(fixtures.path("a/Binary.app/Contents/Info.plist"), fixtures.path("a/Wrapped.app/WrappedBundle/Info.plist"));
    const QString tool = fixtures.file("a/Wrapped.app/WrappedBundle/Binary", "#!/bin/sh\n");
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::ExeOwner);
    const auto wrapped = readScanned(fixtures, fixtures.url("a/Wrapped.app"));
    ASSERT_TRUE(wrapped);
    // The name comes from the outer folder, Wrapped.app, and not from the list, which was taken
    // from Binary.app.
    EXPECT_EQ(wrapped->name, "Wrapped");
}

// An identifier is folded to lower case, so spellings that differ only in case give one id.
// Without an identifier the id depends on the path alone, which keeps it the same from one reading
// to the next.
TEST(BundleReader, IdentifiesByLowerCaseIdentifierOrByTheDigestOfTheResolvedPath)
{
    Fixtures fixtures;
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/Mixed.app", {{"CFBundleIdentifier", QStringLiteral("Com.Example.App")}}))->id,
              "com.example.app");

    const QUrl anonymous = fixtures.app("a/Nameless.app", {{"CFBundleIdentifier", QVariant()}});
    const QUrl empty = fixtures.app("a/Blank.app", {{"CFBundleIdentifier", QString()}});
    const QUrl linked = QUrl::fromLocalFile(fixtures.link("b/Alias.app", anonymous.toLocalFile()));
    // Works out the expected id independently of the reader: a fixed prefix and the SHA-256 of the
    // path in UTF-8, written as lower-case hexadecimal. The path is hashed as it is given, so
    // callers pass one that holds no links.
    const auto digest = [](const QString& path) {
        return "anonymous:" + QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex();
    };
    const auto first = readScanned(fixtures, anonymous);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, digest(anonymous.toLocalFile()));
    // The prefix "anonymous:" has 10 characters, and the 32 bytes of the digest make 64
    // hexadecimal digits.
    EXPECT_EQ(first->id.size(), 10 + 64);
    EXPECT_EQ(readScanned(fixtures, anonymous)->id, first->id);
    // The link lies at b/Alias.app, yet gets the id of a/Nameless.app. Hashing the path before
    // resolving it would give one application two ids.
    EXPECT_EQ(readScanned(fixtures, linked)->id, first->id);
    EXPECT_EQ(readScanned(fixtures, empty)->id, digest(empty.toLocalFile()));
    // The copy keeps the route it was found by.
    EXPECT_EQ(readScanned(fixtures, linked)->copy.url, linked);
}

// Separates the two kinds of name: the plain name always follows the file name, while the
// localised names come from the tables and hold only languages with a usable entry.
TEST(BundleReader, NamesFromTheFileNameAndTheLocalisedStringTables)
{
    Fixtures fixtures;
    // Each table tries another rule. German has a build variable that was never filled in, so its
    // CFBundleName, Karten, is taken instead. Neither French value is a name: one is a dash, the
    // other repeats its own key. Japanese has no display name at all.
    const QMap<QString, QMap<QString, QString>> tables = {
        {"en", {{"CFBundleDisplayName", "Maps"}}},
        {"zh-Hans", {{"CFBundleDisplayName", "地图"}}},
        {"de", {{"CFBundleDisplayName", "$(PRODUCT_NAME)"}, {"CFBundleName", "Karten"}}},
        {"fr", {{"CFBundleDisplayName", "-"}, {"CFBundleName", "CFBundleName"}}},
        {"ja", {{"CFBundleName", "マップ"}}},
    };
    using tessera::samples::StringsFormat;
    const StringsFormat formats[] = {StringsFormat::utf8, StringsFormat::utf16, StringsFormat::binaryPlist};
    int index = 0;
    for (const StringsFormat format : formats) {
        // The counter moves on inside this call, so the checks below use index - 1 for the bundle
        // just made: in the first pass it is Atlas0.app while index is already 1.
        const QUrl url = fixtures.app(QStringLiteral("a/Atlas%1.app").arg(index++), {}, [&](SampleBundle& bundle) {
            bundle.localizations = tables;
            bundle.stringsFormat = format;
        });
        const auto german = readScanned(fixtures, url, Language::german);
        ASSERT_TRUE(german);
        // Asking for German brings the English and Chinese names along with it. The bundle has a
        // Japanese name too, and comparing the whole map shows that a language nobody asked for is
        // left out.
        const QHash<Language, QString> expected = {
            {Language::english, "Maps"}, {Language::chinese, "地图"}, {Language::german, "Karten"}};
        EXPECT_EQ(german->localizedNames, expected) << index;
        EXPECT_EQ(german->name, QStringLiteral("Atlas%1").arg(index - 1));
        // No usable French name; Japanese has only the bundle name.
        EXPECT_FALSE(readScanned(fixtures, url, Language::french)->localizedNames.contains(Language::french));
        EXPECT_EQ(readScanned(fixtures, url, Language::japanese)->localizedNames.value(Language::japanese), "マップ");
    }

    // An XML list as a string table, and the older folder names.
    const QUrl older = fixtures.app("a/Older.app", {}, [](SampleBundle& bundle) {
        // English and zh_CN are folder names in the old style. They must lead to the same
        // languages as en and zh-Hans do above.
        bundle.localizations = {{"English", {{"CFBundleDisplayName", "Older"}}}, {"zh_CN", {{"CFBundleName", "旧"}}}};
    });
    // Written by hand after the sample is made, because here the table is an XML property list, a
    // form the loop above does not cover.
    fixtures.file("a/Older.app/Contents/Resources/de.lproj/InfoPlist.strings",
                  tessera::samples::encodePlist({{"CFBundleDisplayName", QStringLiteral("Älter")}}, tessera::samples::PlistFormat::xml));
    const QHash<Language, QString> olderNames = {
        {Language::english, "Older"}, {Language::chinese, "旧"}, {Language::german, "Älter"}};
    EXPECT_EQ(readScanned(fixtures, older, Language::german)->localizedNames, olderNames);

    // A string table that is a pipe or a link gives no name and does not stop the read.
    const QUrl odd = fixtures.app("a/Odd.app", {}, [](SampleBundle& bundle) {
        bundle.localizations = {{"de", {{"CFBundleDisplayName", "Seltsam"}}}};
    });
    fixtures.pipe("a/Odd.app/Contents/Resources/en.lproj/InfoPlist.strings");
    // The link leads to the Chinese folder of Atlas0.app, made in the first pass above. That
    // folder holds a proper name, so following the link out of the bundle would show up as an
    // extra entry in the map.
    fixtures.link("a/Odd.app/Contents/Resources/zh-Hans.lproj", fixtures.path("a/Atlas0.app/Contents/Resources/zh-Hans.lproj"));
    const auto oddRead = readScanned(fixtures, odd, Language::german);
    ASSERT_TRUE(oddRead);
    // The German name is still there, so one odd table costs only its own language.
    EXPECT_EQ(oddRead->localizedNames, (QHash<Language, QString>{{Language::german, "Seltsam"}}));

    // A display name that ends in .app gives way to the file name: Foo.app is named Foo.
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/Foo.app"))->name, "Foo");
    // Only the last extension is dropped: Double.app.app becomes Double.app and not Double.
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/Double.app.app"))->name, "Double.app");
}

// Without string tables an ordinary bundle gets no localised name. One below System/Applications,
// or one with Apple's Safari identifier elsewhere, gets an English name from its information list
// or, failing that, from its file name.
TEST(BundleReader, GivesSystemApplicationsWithoutTablesAnEnglishName)
{
    Fixtures fixtures;
    // Leaves the resources out of the sample, and the string tables with them, so a localised name
    // can only come from the fallback.
    const auto bare = [](SampleBundle& bundle) { bundle.resources = false; };
    struct Case {
        const char* path;
        QVariantMap info;
        QHash<Language, QString> expected;
    };
    // The rows go down the order of preference: Chess takes its display name, Stocks its
    // CFBundleName, and Tips, which has neither to offer, its file name. The first row lies
    // outside the system's folders and expects an empty map.
    const Case cases[] = {
        {"a/Bare.app", {}, {}},
        {"System/Applications/Chess.app", {{"CFBundleDisplayName", QStringLiteral("Chess Game")}}, {{Language::english, "Chess Game"}}},
        {"System/Applications/Stocks.app", {{"CFBundleName", QStringLiteral("Stock Market")}}, {{Language::english, "Stock Market"}}},
        {"System/Applications/Tips.app", {{"CFBundleName", QVariant()}}, {{Language::english, "Tips"}}},
        {"System/Applications/Blank.app", {{"CFBundleDisplayName", QString()}, {"CFBundleName", QString()}}, {{Language::english, "Blank"}}},
        {"a/Safari.app", {{"CFBundleIdentifier", QStringLiteral("com.apple.Safari")}}, {{Language::english, "Safari"}}},
    };
    for (const Case& c : cases) {
        const auto read = readScanned(fixtures, fixtures.app(c.path, c.info, bare));
        ASSERT_TRUE(read) << c.path;
        EXPECT_EQ(read->localizedNames, c.expected) << c.path;
        // The fallback fills the English name only. Chess.app has the English name Chess Game
        // here, but its plain name stays Chess.
        EXPECT_EQ(read->name, QFileInfo(c.path).completeBaseName()) << c.path;
    }
}

TEST(BundleReader, DerivesCategoryStoreGameUtilityPriorityVersionAndDates)
{
    Fixtures fixtures;
    const auto receipt = [](SampleBundle& bundle) { bundle.storeReceipt = true; };
    // The category is kept without its prefix: public.app-category.puzzle-games is read as
    // puzzle-games.
    const QVariantMap puzzle = {{"LSApplicationCategoryType", QStringLiteral("public.app-category.puzzle-games")}};

    const auto game = readScanned(fixtures, fixtures.app("a/Puzzle.app", puzzle, receipt));
    EXPECT_EQ(game->category, "puzzle-games");
    // A store game needs both a store receipt and a games category. The next two checks take away
    // one of them each: Free.app has no receipt, and Tool.app has one but is a developer tool.
    EXPECT_TRUE(game->storeGame);
    EXPECT_FALSE(readScanned(fixtures, fixtures.app("a/Free.app", puzzle))->storeGame);
    EXPECT_FALSE(readScanned(fixtures, fixtures.app("a/Tool.app", {{"LSApplicationCategoryType", QStringLiteral("public.app-category.developer-tools")}}, receipt))->storeGame);
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/NoCategory.app"))->category, "");
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/Odd.app", {{"LSApplicationCategoryType", 3}}))->category, "");

    struct Place {
        const char* path;
        qint64 priority;
        bool utility;
    };
    // The priority is 0 for the system's folders, 1 for Applications, 2 for the user's own
    // Applications and 3 for anywhere else. Utility folders are matched by exact case, so
    // Applications/utilities does not count, and the applications below CoreServices count as
    // utilities although no folder there is called Utilities.
    const Place places[] = {
        {"System/Applications/Chess.app", 0, false},
        {"Applications/Pages.app", 1, false},
        {"Applications/Utilities/Disk.app", 1, true},
        {"Applications/utilities/Lower.app", 1, false},
        {"home/Applications/Mine.app", 2, false},
        {"Volumes/Disk/Elsewhere.app", 3, false},
        {"System/Library/CoreServices/Applications/Keychain Access.app", 0, true},
    };
    for (const Place& place : places) {
        const auto read = readScanned(fixtures, fixtures.app(place.path));
        ASSERT_TRUE(read) << place.path;
        EXPECT_EQ(read->priority, place.priority) << place.path;
        EXPECT_EQ(read->utility, place.utility) << place.path;
    }

    // A version that is absent and one that is a number both read as empty text; a number is not
    // turned into "2".
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/Versionless.app", {{"CFBundleShortVersionString", QVariant()}}))->copy.version, "");
    EXPECT_EQ(readScanned(fixtures, fixtures.app("a/NumberVersion.app", {{"CFBundleShortVersionString", 2}}))->copy.version, "");

    // The modification date is the bundle folder's own; a bundle arrives no later than it changed.
    const QUrl dated = fixtures.app("a/Dated.app");
    // The first entry is the access time, the second the modification time. The half second shows
    // that fractions are kept, and 1600000000.5 has an exact value as a double, so the comparison
    // below is not blurred by rounding.
    const timespec times[2] = {{1'600'000'000, 500'000'000}, {1'600'000'000, 500'000'000}};
    // This comes after the bundle is complete, because adding or removing an entry directly in the
    // folder would set its modification time anew.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(dated.toLocalFile()).constData(), times, 0), 0);
    const auto read = readScanned(fixtures, dated);
    EXPECT_DOUBLE_EQ(read->copy.modified, 1'600'000'000.5);
    EXPECT_GT(read->added, 0);
    EXPECT_EQ(read->copy.url, dated);
}

// Covers links to the list, the executable, the string tables and whole folders. A bad link to the
// list or the executable refuses the bundle, while a bad link to a string table only loses the
// name.
TEST(BundleReader, FollowsLinksThatStayInsideTheBundleOnly)
{
    Fixtures fixtures;
    fixtures.file("outside.plist", tessera::samples::encodePlist({{"CFBundleExecutable", QStringLiteral("Out")}},
                                                                tessera::samples::PlistFormat::xml));
    // Gives the sample the English name Linked Name in its table. The loop looks for that name to
    // tell whether the table was reached.
    const auto named = [](SampleBundle& bundle) { bundle.localizations = {{"en", {{"CFBundleDisplayName", "Linked Name"}}}}; };
    // Moves a file of the bundle elsewhere in it (or drops it) and puts a link in its place.
    const auto relink = [&](const QString& bundle, const QString& file, const QString& target, const QString& movedTo = {}) {
        const QString at = bundle + u'/' + file;
        if (!movedTo.isEmpty()) {
            // Renaming does not create missing folders, so the new parent has to exist first. The
            // move must also come before the link, which takes over the old path.
            QDir().mkpath(QFileInfo(fixtures.path(bundle + u'/' + movedTo)).absolutePath());
            QFile::rename(fixtures.path(at), fixtures.path(bundle + u'/' + movedTo));
        }
        // A relative target counts from the folder that holds the link, while movedTo counts from
        // the bundle. That is why the first row gives Shared/Info.plist for one and
        // Contents/Shared/Info.plist for the other.
        fixtures.link(at, target);
    };
    // A wrapped bundle in its usual layout: WrappedBundle -> Wrapper/<name>.app, which holds the
    // list, the executable and the string tables.
    const auto wrapped = [&](const QString& bundle, const QString& target) {
        const QString inner = bundle + QStringLiteral("/Wrapper/Inner.app");
        fixtures.file(inner + QStringLiteral("/Info.plist"),
                      tessera::samples::encodePlist({{"CFBundleExecutable", QStringLiteral("Inner")},
                                                     {"CFBundleIdentifier", QStringLiteral("com.example.wrapped")}},
                                                    tessera::samples::PlistFormat::binary));
        QFile::setPermissions(fixtures.file(inner + QStringLiteral("/Inner"), "#!/bin/sh\n"), QFile::ReadOwner | QFile::ExeOwner);
        fixtures.file(inner + QStringLiteral("/en.lproj/InfoPlist.strings"), "\"CFBundleDisplayName\" = \"Linked Name\";\n");
        // The target is the caller's choice, so a row can point the link at the inner bundle made
        // here. It counts from the bundle's own folder, where the link lies.
        fixtures.link(bundle + QStringLiteral("/WrappedBundle"), target);
        return fixtures.url(bundle);
    };

    struct Case {
        const char* what;
        std::function<QUrl()> make;
        bool read;
        bool named; // the English name of the string table came through
    };
    int made = 0;
    // Hands out a fresh path on each call. The counter is shared by all rows, and the makers run
    // in the order of the table, so the first row gets links/Case0.app.
    const auto bundle = [&] { return QStringLiteral("links/Case%1.app").arg(made++); };
    // Makes a sound, named bundle first and then lets the row change one thing in it. The change
    // is captured by value because the maker runs long after this call has returned.
    const auto with = [&](const std::function<void(const QString&)>& change) {
        return [&, change] {
            const QString path = bundle();
            const QUrl url = fixtures.app(path, {}, named);
            change(path);
            return url;
        };
    };
    const Case cases[] = {
        {"list linked inside", with([&](const QString& b) { relink(b, "Contents/Info.plist", "Shared/Info.plist", "Contents/Shared/Info.plist"); }), true, true},
        {"executable linked inside", with([&](const QString& b) {
             // The executable bears the bundle's base name, which depends on the counter. For
             // Case1.app, Contents/MacOS/Case1 becomes a link to ../Helpers/Case1, which is still
             // inside the bundle.
             const QString name = QFileInfo(b).completeBaseName();
             relink(b, "Contents/MacOS/" + name, "../Helpers/" + name, "Contents/Helpers/" + name);
         }), true, true},
        {"string table linked inside", with([&](const QString& b) {
             relink(b, "Contents/Resources/en.lproj/InfoPlist.strings", "../Base.lproj/InfoPlist.strings",
                    "Contents/Resources/Base.lproj/InfoPlist.strings");
         }), true, true},
        {"contents linked inside", with([&](const QString& b) { relink(b, "Contents", "Versions/A", "Versions/A"); }), true, true},
        {"wrapped bundle", [&] { const QString b = bundle(); return wrapped(b, "Wrapper/Inner.app"); }, true, true},
        {"list linked out", with([&](const QString& b) { relink(b, "Contents/Info.plist", "../../../outside.plist"); }), false, false},
        {"list linked by an absolute path", with([&](const QString& b) {
             // The target lies inside the bundle and holds the valid list, so only the absolute
             // form of the link is at issue. Absolute targets are refused wherever they lead.
             relink(b, "Contents/Info.plist", fixtures.path(b + "/Contents/Shared/Info.plist"), "Contents/Shared/Info.plist");
         }), false, false},
        {"list linked to a FIFO", with([&](const QString& b) { fixtures.pipe(b + "/Contents/Pipe"); relink(b, "Contents/Info.plist", "Pipe"); }), false, false},
        {"list linked to /dev/zero", with([&](const QString& b) { relink(b, "Contents/Info.plist", "/dev/zero"); }), false, false},
        {"list linked up to /dev/zero", with([&](const QString& b) {
             // Going up from the root folder stays at the root, so a surplus of steps reaches
             // /dev/zero without knowing how deep the fixtures lie. The device never ends, and a
             // reader that followed the link could read on without limit.
             relink(b, "Contents/Info.plist", "../../../../../../../../../../../../../../dev/zero");
         }), false, false},
        {"list linked to itself", with([&](const QString& b) { relink(b, "Contents/Info.plist", "Info.plist"); }), false, false},
        {"executable linked out", with([&](const QString& b) {
             // The same climb to the root, this time to a program that can really run, so a check
             // of the execute bit alone would accept it.
             relink(b, "Contents/MacOS/" + QFileInfo(b).completeBaseName(), "../../../../../../../../../../../../../../bin/sh");
         }), false, false},
        {"executable linked to /dev/zero", with([&](const QString& b) {
             relink(b, "Contents/MacOS/" + QFileInfo(b).completeBaseName(), "/dev/zero");
         }), false, false},
        {"wrapped bundle linked out", [&] {
             // This bundle is complete and valid in itself. The one below holds nothing but a link
             // into it, so it is refused only because the link leaves its own folder.
             wrapped(QStringLiteral("links/Elsewhere.app"), "Wrapper/Inner.app");
             const QString b = bundle();
             fixtures.folder(b);
             fixtures.link(b + "/WrappedBundle", "../Elsewhere.app/Wrapper/Inner.app");
             return fixtures.url(b);
         }, false, false},
        {"string table linked to a FIFO", with([&](const QString& b) {
             // The table lies in en.lproj, so ../Pipe is the pipe in Resources. The link stays
             // inside the bundle, and only the kind of its target keeps it from being read.
             fixtures.pipe(b + "/Contents/Resources/Pipe");
             relink(b, "Contents/Resources/en.lproj/InfoPlist.strings", "../Pipe");
         }), true, false},
        {"string table linked to /dev/zero", with([&](const QString& b) {
             relink(b, "Contents/Resources/en.lproj/InfoPlist.strings", "/dev/zero");
         }), true, false},
        {"string table linked out", with([&](const QString& b) {
             // The outside table holds the very name the loop looks for, so following the link
             // would show. Five steps up from en.lproj pass Resources, Contents, the bundle and
             // links, and end at the fixtures' root.
             fixtures.file("outside.strings", "\"CFBundleDisplayName\" = \"Linked Name\";\n");
             relink(b, "Contents/Resources/en.lproj/InfoPlist.strings", "../../../../../outside.strings");
         }), true, false},
    };
    // The bundles are made once and read in both passes, so the two ways of looking up face the
    // same files. The pointers stay valid because the table outlives this list.
    std::vector<std::pair<const Case*, QUrl>> bundles;
    for (const Case& c : cases)
        bundles.emplace_back(&c, c.make());
    // The kernel confines the lookups where it can, and a walk of our own does where it cannot.
    for (const bool walk : {false, true}) {
        // Both passes expect the same results, row by row; a rule that only one of the two ways
        // kept would fail in the other.
        tessera::ConfinedFolder::forceComponentWalk(walk);
        for (const auto& [c, url] : bundles) {
            SCOPED_TRACE(std::string(c->what) + (walk ? ", walked" : ""));
            const auto read = readScanned(fixtures, url);
            ASSERT_EQ(read.has_value(), c->read);
            if (read) {
                // A missing English entry reads as empty text through value(), so this one check
                // covers the rows with and without a name.
                EXPECT_EQ(read->localizedNames.value(Language::english), c->named ? "Linked Name" : "");
            }
        }
    }
    // The setting belongs to the class and not to an object, so it would otherwise carry over into
    // tests that run later in the same process.
    tessera::ConfinedFolder::forceComponentWalk(false);
}
