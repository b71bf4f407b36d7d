/*
 * Builds what the menu tests run on: bundles on disk, a stored library file that places them on
 * three pages, and a launcher started over both. SetUp writes the bundles once for a test, layout
 * describes the library without touching the disk, and start stores that description and launches
 * over it. A test can therefore call start again for a fresh launcher, in another language if it
 * likes. The other instance helpers read tiles from the running library or fill its search field,
 * so they need start first.
 */
#include "MenuTesting.h"

#include "samples/SampleApps.h"
#include "support/FixtureTheme.h"
#include "view/QueryBar.h"

#include <QLineEdit>

namespace tessera::test {

void MenuTest::SetUp()
{
    LauncherTest::SetUp();
    m_theme = std::make_unique<FixtureTheme>(QStringLiteral("MenuFixture"), QStringLiteral("16x16/actions"),
                                             QStringList{QStringLiteral("edit-find-symbolic"), QStringLiteral("user-trash-symbolic")});
    const QString own = test::home() + QStringLiteral("/Applications");
    samples::SampleBundle removable = samples::sampleApp(1);
    removable.fileName = QStringLiteral("Removable.app");
    // sampleApp(1) is also one of the samples in the layout, so this bundle needs an identifier of
    // its own to count as another application.
    removable.info.insert(QStringLiteral("CFBundleIdentifier"), kRemovable);
    removable.info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Removable"));
    removable.info.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Removable"));
    removable.localizations.clear();
    ASSERT_TRUE(samples::write(removable, own));
    const struct {
        const char* file;
        const char* version;
        QString folder;
    } copies[] = {
        {"Copies.app", "2.1", home() + QStringLiteral("/Applications")},
        {"Copies Beta.app", "3.0", home() + QStringLiteral("/home/Applications")},
        {"Copies Old.app", "1.0", own},
    };
    for (const auto& copy : copies) {
        samples::SampleBundle bundle = samples::sampleApp(2);
        bundle.fileName = QString::fromLatin1(copy.file);
        // One identifier in three bundles makes them copies of one application; start checks that
        // the catalog counts 3.
        bundle.info.insert(QStringLiteral("CFBundleIdentifier"), kCopies);
        bundle.info.insert(QStringLiteral("CFBundleName"), QStringLiteral("Copies"));
        bundle.info.insert(QStringLiteral("CFBundleDisplayName"), QStringLiteral("Copies"));
        bundle.info.insert(QStringLiteral("CFBundleShortVersionString"), QString::fromLatin1(copy.version));
        bundle.localizations.clear();
        ASSERT_TRUE(samples::write(bundle, copy.folder));
    }
}

void MenuTest::TearDown()
{
    // The base goes first, so that the icon theme still stands while it tears down.
    LauncherTest::TearDown();
    m_theme.reset();
}

QString MenuTest::sample(int index)
{
    return samples::sampleApp(index).info.value(QStringLiteral("CFBundleIdentifier")).toString();
}

LibraryFile MenuTest::layout(Language language)
{
    LibraryFile file;
    file.initialized = true;
    file.settings.language = language;
    file.settings.customSources = {QUrl::fromLocalFile(test::home() + QStringLiteral("/Applications"))};
    QList<QString> ids;
    for (int i = 0; i < kSamples; ++i)
        ids << sample(i);
    ids << kRemovable << kCopies;
    // The library gives folders identifiers of its own.
    const Tile alpha{QStringLiteral("Alpha"), QStringLiteral("Alpha"), std::nullopt, ids.mid(0, 3)};
    const Tile beta{QStringLiteral("Beta"), QStringLiteral("Beta"), std::nullopt, ids.mid(3, 2)};
    QList<Tile> first;
    // Samples 5 to 14 and the two folders fill page 1, samples 15 to 26 fill page 2, and 27 to 29
    // with the two extra applications make page 3.
    for (const QString& id : ids.mid(5, 10))
        first << Tile::app(id);
    first << alpha << beta;
    QList<Tile> second;
    for (const QString& id : ids.mid(15, 12))
        second << Tile::app(id);
    QList<Tile> third;
    for (const QString& id : ids.mid(27))
        third << Tile::app(id);
    file.layout.grid.pages = {first, second, third};
    file.layout.size = GridSize{4, 3};
    // k = 3 gives 2000 - 30 = 1970 and k = 4 is set to the same 1970, so samples 18 and 19 tie; k
    // = 5 goes on at 1950.
    for (int k = 0; k < 12; ++k)
        file.activity.insert(sample(15 + k), Activity{k == 4 ? 2000.0 - 30 : 2000.0 - 10 * k, 1});
    file.layout.aliases.insert(sample(20), QStringLiteral("Aardvark"));
    return file;
}

void MenuTest::start(Language language, const std::function<void(LibraryFile&)>& adjust)
{
    // The old launcher goes before the library file is replaced, and the new one is created only
    // once the file is written.
    launcher.reset();
    hotKeys = nullptr;
    LibraryFile file = layout(language);
    if (adjust)
        adjust(file);
    writeLibrary(file);
    create({QStringLiteral("--background")});
    launcher->realMenus = true;
    launcher->willFinishLaunching();
    launcher->didFinishLaunching();
    awaitReady();
    // A failed assertion leaves only this function; the calling test goes on.
    ASSERT_TRUE(library().catalog().contains(kRemovable));
    ASSERT_EQ(library().catalog().value(kCopies).copies.size(), 3);
    ASSERT_EQ(library().file().layout.grid.pages.size(), 3);
}

Tile MenuTest::tile(const QString& id)
{
    for (const Tile& tile : library().file().layout.grid.tiles())
        if (tile.id == id)
            return tile;
    return Tile::app(id);
}

Tile MenuTest::folder(const QString& title)
{
    for (const Tile& folder : library().file().layout.grid.folders())
        if (folder.title == title)
            return folder;
    // The failure is recorded, and the test goes on with an empty tile.
    ADD_FAILURE() << "no folder " << title.toStdString();
    return {};
}

void MenuTest::search(const QString& text)
{
    stage().search()->editor()->setText(text);
}

}
