/*
 * Gives tests a library and an icon vault that live in a temporary folder. SetUp makes the vault,
 * while start makes the library, from a file it writes first and a scan that returns the test's
 * catalog. Renders pass a gate, m_held, guarded by a mutex that holdRenders and release share with
 * the render callback.
 */
#include "LauncherTesting.h"

#include "model/LibraryFileCodec.h"
#include "support/TestEnvironment.h"

#include <QTest>

namespace tessera::test {

AppEntry app(const QString& id, const QString& name, const QStringList& paths)
{
    AppEntry entry;
    entry.id = id;
    entry.name = name;
    for (const QString& path : paths)
        entry.copies.append(AppCopy{QUrl::fromLocalFile(path), QStringLiteral("1.0"), 1'700'000'000});
    return entry;
}

void LauncherTest::SetUp()
{
    AnimatedTest::SetUp();
    System::overridePreferredLanguages(QStringList{QStringLiteral("en")});
    ASSERT_TRUE(m_folder.isValid());
    vault = std::make_unique<IconVault>(iconOptions());
}

IconVault::Options LauncherTest::iconOptions()
{
    IconVault::Options options;
    options.cacheDirectory = m_folder.path() + QStringLiteral("/Icons");
    options.appearance = [] { return QStringLiteral("dark"); };
    options.render = [this](const QString& path) -> std::optional<QImage> {
        // Counted before the wait, so a held render already shows in `renders`. The lock ends
        // before painting, so renders do not hold each other up.
        ++renders;
        {
            std::unique_lock lock(m_mutex);
            m_opened.wait(lock, [this] { return !m_held; });
        }
        return iconPainter(path);
    };
    return options;
}

void LauncherTest::TearDown()
{
    // A held render would wait for ever, so the gate opens first. The vault goes next, explicitly,
    // because the mutex and condition its callback uses are declared after it and would be
    // destroyed before it.
    release();
    vault.reset();
    library.reset();
    System::overridePreferredLanguages(std::nullopt);
    AnimatedTest::TearDown();
}

void LauncherTest::holdRenders()
{
    const std::lock_guard lock(m_mutex);
    m_held = true;
}

void LauncherTest::release()
{
    {
        const std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_opened.notify_all();
}

LibraryFile LauncherTest::fileWith(const QList<QList<Tile>>& pages, Language language, GridSize size)
{
    LibraryFile file;
    file.initialized = true;
    file.settings.language = language;
    file.layout.grid.pages = pages;
    file.layout.size = size;
    return file;
}

void LauncherTest::start(const LibraryFile& file)
{
    const QString storage = m_folder.path() + QStringLiteral("/storage");
    const FileResult<QByteArray> bytes = LibraryFileCodec::encode(file);
    ASSERT_TRUE(bytes.ok());
    writeFile(storage + QStringLiteral("/Library.json"), bytes.value());
    Library::Setup setup;
    setup.storage = storage;
    setup.clock = &clock;
    setup.legacyDatabase = std::nullopt;
    // Copies the catalog now: applications added after start do not reach this library's scans.
    setup.scan = [entries = catalog](const QList<QUrl>&, const QList<QUrl>&, AppCatalog::Keychain, Language,
                                     const AppCatalog::Places&) { return ScanResult{entries, {}, {}}; };
    library = std::make_unique<Library>(std::move(setup));
    library->refresh(Library::Refresh::automatic);
    // Waiting keeps the event loop turning, for up to 20 seconds. A failed ASSERT leaves only this
    // function; the caller runs on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return library->ready() && !library->scanning(); }, 20000));
}

void LauncherTest::awaitIcon(const AppEntry& entry)
{
    bool delivered = false;
    vault->icon(entry, IconVault::Visibility::onScreen, [&delivered](const QImage&) { delivered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered; }, 20000));
}

}
