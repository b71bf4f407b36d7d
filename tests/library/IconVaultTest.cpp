/*
 * Checks how the icon vault renders, shares, orders, caches and drops icons. Except where a test
 * builds real bundles, a counting renderer paints the icons, and the colour of an image tells
 * which rendering made it or that it came from a file planted in black. Requests go in on the
 * test's thread, renderings run on workers, and deliveries come back through the event loop, so
 * the tests wait with waitFor. Mind the two resets: vault->reset() is the vault's own, while
 * vault.reset() destroys the vault, which the tests use to have its files written before they
 * look.
 */
#include "library/IconVault.h"

#include "library/BundleIcon.h"
#include "library/IconCacheFolder.h"

#include "IconFixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

using namespace tessera;
using namespace tessera::test;

namespace {

// Stands in for the bundles: counts the renderings, can hold each one until the test lets it go,
// and paints each rendering in a colour of its own.
class Renderer {
public:
    // Goes up when a rendering begins, before it waits for a permit, so a test can see that a held
    // rendering is under way. The value before the increase is the rendering's number for
    // colourOf.
    std::atomic<int> calls{0};
    // Set this before the first request, because a rendering that has passed the check no longer
    // stops. Each held rendering uses up one permit, and a test must release enough of them before
    // the vault is destroyed, as the destruction waits for running work.
    std::atomic<bool> holding{false};
    QSemaphore permits;

    QStringList started() const
    {
        QMutexLocker lock(&m_mutex);
        return m_started;
    }

    // 47 and 360 share no factor, so the hues repeat only after 360 calls: call 0 gives 0, call 1
    // gives 47, call 8 gives 376 - 360 = 16. The result becomes RGB because QColor compares the
    // colour model too, and centreColour returns RGB.
    static QColor colourOf(int call) { return QColor::fromHsv((call * 47) % 360, 255, 255).toRgb(); }

    IconVault::Render function()
    {
        // Runs on the vault's workers and captures this, so the Renderer must outlive the vault.
        // As a member of the fixture it does, since the vaults are locals of the test bodies.
        return [this](const QString& path) -> std::optional<QImage> {
            const int call = calls++;
            {
                // Several workers may append at once. The lock ends before the wait below; held
                // across it, it would block the other workers and started().
                QMutexLocker lock(&m_mutex);
                m_started.append(QFileInfo(path).fileName());
            }
            if (holding)
                permits.acquire();
            QImage image(IconVault::kPixels, IconVault::kPixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(colourOf(call));
            return image;
        };
    }

private:
    mutable QMutex m_mutex;
    QStringList m_started;
};

class IconVaultTest : public ::testing::Test {
protected:
    QTemporaryDir m_folder;
    // Needs m_folder, which is declared before it and therefore initialized before it. The folders
    // named here do not exist yet when a test starts.
    QString m_cache = m_folder.path() + "/Caches/com.brenvale.tessera/Icons";
    // The callback in makeVault reads this when the vault asks, so a test can switch the
    // appearance under a living vault.
    QString m_appearance = "light";
    Renderer m_renderer;

    std::unique_ptr<IconVault> makeVault()
    {
        IconVault::Options options;
        options.cacheDirectory = m_cache;
        options.appearance = [this] { return m_appearance; };
        options.render = m_renderer.function();
        return std::make_unique<IconVault>(std::move(options));
    }

    // An entry whose bundle does not exist: the renderer above stands in for it.
    AppEntry entry(const QString& name) const { return entryFor("/Applications/" + name + ".app"); }

    QString fileOf(const AppEntry& entry) const
    {
        // Uses the appearance of this moment, so ask for the path before changing m_appearance.
        return m_cache + "/" + IconVault::fileName(IconVault::key(entry, m_appearance));
    }
};

bool waitFor(const std::function<bool()>& condition)
{
    // Runs the event loop while it waits, without which no delivery would arrive. It gives false
    // after five seconds and does not fail by itself, so callers wrap it in ASSERT_TRUE.
    return QTest::qWaitFor(condition, 5000);
}

// Gives the event loop a moment, for checks that something does not happen.
void settle()
{
    QTest::qWait(50);
}

}

TEST_F(IconVaultTest, KeyHoldsPathModificationVersionAndAppearance)
{
    struct Case {
        double modified;
        const char* text;
    };
    // Whole numbers get a .0, and very small or large ones an exponent, as with 1e-05. The text
    // matters to the byte: the file name is a hash of the key, so another spelling of the same
    // time would miss the files already cached.
    const Case cases[] = {
        {1700000000, "1700000000.0"}, {1700000000.25, "1700000000.25"}, {0, "0.0"}, {0.1, "0.1"},
        {-2.5, "-2.5"}, {1e-5, "1e-05"}, {9007199254740992.0, "9.007199254740992e+15"}, {123456789.123, "123456789.123"},
    };
    for (const Case& c : cases) {
        AppEntry app = entryFor("/Applications/Notes.app", c.modified, "2.1");
        // A second copy with other values shows that the key is made from the first one.
        app.copies.append(AppCopy{QUrl::fromLocalFile("/Other/Notes.app"), "9", 1});
        EXPECT_EQ(IconVault::key(app, "dark"), QString("/Applications/Notes.app\n%1\n2.1\ndark").arg(c.text)) << c.text;
    }
    // An empty version keeps its line, so the appearance stays in the fourth place.
    const AppEntry versionless = entryFor("/Applications/Notes.app", 1, "");
    EXPECT_EQ(IconVault::key(versionless, "light"), "/Applications/Notes.app\n1.0\n\nlight");

    // SHA-256 of the UTF-8 key, lower-case hexadecimal.
    EXPECT_EQ(IconVault::fileName("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.png");
    // 64 hexadecimal digits and the four characters of ".png".
    EXPECT_EQ(IconVault::fileName(IconVault::key(versionless, "light")).size(), 68);
    EXPECT_TRUE(IconVault::defaultCacheDirectory().endsWith("/.cache/com.brenvale.tessera/Icons"));
}

TEST_F(IconVaultTest, IconInMemoryIsHandedOverBeforeIconReturns)
{
    auto vault = makeVault();
    const AppEntry notes = entry("Notes");
    QImage first;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage& image) { first = image; });
    // The delivery needs the event loop, which has not run since the request.
    EXPECT_TRUE(first.isNull());
    ASSERT_TRUE(waitFor([&] { return !first.isNull(); }));
    EXPECT_EQ(first.size(), QSize(IconVault::kPixels, IconVault::kPixels));
    EXPECT_EQ(first.devicePixelRatio(), IconVault::kScale);
    EXPECT_EQ(first.deviceIndependentSize(), QSizeF(IconVault::kPoints, IconVault::kPoints));

    // There is no waiting between this request and its check, so the flag must be set inside the
    // call.
    bool called = false;
    vault->icon(notes, IconVault::Visibility::offScreen, [&](const QImage& image) {
        called = true;
        EXPECT_EQ(image, first);
    });
    EXPECT_TRUE(called);
    EXPECT_EQ(m_renderer.calls, 1);
}

TEST_F(IconVaultTest, RequestsForOneKeyShareOneRenderingInRequestOrder)
{
    m_renderer.holding = true;
    auto vault = makeVault();
    const AppEntry notes = entry("Notes");
    QList<int> order;
    QList<QImage> images;
    for (int i = 0; i < 3; ++i)
        vault->icon(notes, i == 2 ? IconVault::Visibility::onScreen : IconVault::Visibility::offScreen,
                    [&, i](const QImage& image) {
                        order.append(i);
                        images.append(image);
                    });
    ASSERT_TRUE(waitFor([&] { return m_renderer.calls == 1; }));
    // One permit serves three requests. Had one of them started a rendering of its own, it would
    // hang, and the wait for three deliveries would fail.
    m_renderer.permits.release(1);
    ASSERT_TRUE(waitFor([&] { return order.size() == 3; }));
    EXPECT_EQ(order, QList<int>({0, 1, 2}));
    EXPECT_EQ(images[0], images[1]);
    EXPECT_EQ(images[1], images[2]);
    EXPECT_EQ(m_renderer.calls, 1);
}

TEST_F(IconVaultTest, OnScreenTilesGoFirstAndALaterRequestDoesNotRaiseThePriority)
{
    m_renderer.holding = true;
    auto vault = makeVault();
    int delivered = 0;
    const auto count = [&](const QImage&) { ++delivered; };
    // Five renderings fill the workers and wait.
    for (int i = 0; i < IconVault::kWorkers; ++i)
        vault->icon(entry(QString("Busy%1").arg(i)), IconVault::Visibility::offScreen, count);
    ASSERT_TRUE(waitFor([&] { return m_renderer.calls == IconVault::kWorkers; }));

    vault->icon(entry("Behind"), IconVault::Visibility::offScreen, count);
    vault->icon(entry("Joined"), IconVault::Visibility::offScreen, count);
    vault->icon(entry("Joined"), IconVault::Visibility::onScreen, count); // shares the queued rendering
    vault->icon(entry("Visible"), IconVault::Visibility::onScreen, count);

    // Each permit ends one rendering, and the freed worker takes the next from the queue.
    // Releasing them singly and waiting for the next start keeps the starts apart, so started()
    // shows the order of the queue.
    for (int next = IconVault::kWorkers + 1; next <= IconVault::kWorkers + 3; ++next) {
        m_renderer.permits.release(1);
        ASSERT_TRUE(waitFor([&] { return m_renderer.calls == next; }));
    }
    EXPECT_EQ(m_renderer.started().mid(IconVault::kWorkers), QStringList({"Visible.app", "Behind.app", "Joined.app"}));
    m_renderer.permits.release(100);
    // Joined was asked for twice and rendered once: with five workers, nine deliveries come from
    // eight renderings.
    ASSERT_TRUE(waitFor([&] { return delivered == IconVault::kWorkers + 4; }));
    EXPECT_EQ(m_renderer.calls, IconVault::kWorkers + 3);
}

TEST_F(IconVaultTest, ResetDropsRenderingsUnderWayAndRendersAnew)
{
    m_renderer.holding = true;
    auto vault = makeVault();
    const AppEntry notes = entry("Notes");
    int before = 0;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage&) { ++before; });
    ASSERT_TRUE(waitFor([&] { return m_renderer.calls == 1; }));

    // The first rendering is held at this point, so its completion is still outstanding when the
    // reset comes.
    vault->reset();
    QImage after;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage& image) { after = image; });
    // A new rendering starts although the old one still runs.
    ASSERT_TRUE(waitFor([&] { return m_renderer.calls == 2; }));

    // The old rendering finishes first; it delivers nothing and leaves the memory empty.
    m_renderer.permits.release(1);
    // The dropped rendering still writes its file, which serves here as the sign that it has
    // ended.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(fileOf(notes)); }));
    settle();
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(after.isNull());
    // The flag must still be false right after the call, which proves that the old image did not
    // reach the memory. It turns true later, with the delivery that the last permit sets free.
    bool synchronous = false;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage&) { synchronous = true; });
    EXPECT_FALSE(synchronous);

    m_renderer.permits.release(1);
    ASSERT_TRUE(waitFor([&] { return !after.isNull(); }));
    EXPECT_EQ(before, 0);
    EXPECT_TRUE(synchronous);
}

TEST_F(IconVaultTest, RenderedIconsAreWrittenAndServedFromDiskByTheNextVault)
{
    const AppEntry notes = entry("Notes");
    {
        auto vault = makeVault();
        bool done = false;
        vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }
    // Leaving the scope above destroyed the vault, so the write is over. The delivery alone would
    // not prove that.
    const auto stored = IconCacheFolder::read(fileOf(notes), IconVault::kPixels);
    ASSERT_TRUE(stored);
    EXPECT_EQ(centreColour(*stored), Renderer::colourOf(0));
    EXPECT_EQ(QFileInfo(m_cache).permissions() & QFileDevice::ReadOther, 0);

    // A new vault starts with an empty memory. As the count stays at 1 and the colour is that of
    // rendering 0, this image must come from the file.
    auto vault = makeVault();
    QImage image;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage& delivered) { image = delivered; });
    ASSERT_TRUE(waitFor([&] { return !image.isNull(); }));
    EXPECT_EQ(m_renderer.calls, 1);
    EXPECT_EQ(centreColour(image), Renderer::colourOf(0));
    EXPECT_EQ(image.devicePixelRatio(), IconVault::kScale);
}

TEST_F(IconVaultTest, AfterAResetTheFileIsRenderedAgainAndOverwritten)
{
    const AppEntry notes = entry("Notes");
    // A sound black file of the right size, which would be served if there were no reset. The red
    // of rendering 0 shows that it was passed over.
    writeFile(fileOf(notes), pngBytes(IconVault::kPixels, Qt::black));
    auto vault = makeVault();
    vault->reset();
    QImage image;
    vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage& delivered) { image = delivered; });
    ASSERT_TRUE(waitFor([&] { return !image.isNull(); }));
    EXPECT_EQ(m_renderer.calls, 1);
    EXPECT_EQ(centreColour(image), Renderer::colourOf(0));
    // Destroys the vault, unlike the call above, so that the new file is in place before it is
    // read.
    vault.reset();
    EXPECT_EQ(centreColour(*IconCacheFolder::read(fileOf(notes), IconVault::kPixels)), Renderer::colourOf(0));
}

TEST_F(IconVaultTest, LightAndDarkIconsAreCachedSideBySide)
{
    const AppEntry notes = entry("Notes");
    auto vault = makeVault();
    QStringList files;
    for (const char* appearance : {"light", "dark"}) {
        // Vault and entry stay the same; the appearance alone makes the second key.
        m_appearance = appearance;
        bool done = false;
        vault->icon(notes, IconVault::Visibility::onScreen, [&](const QImage&) { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        files.append(fileOf(notes));
    }
    vault.reset();
    EXPECT_EQ(m_renderer.calls, 2);
    EXPECT_NE(files[0], files[1]);
    EXPECT_TRUE(IconCacheFolder::read(files[0], IconVault::kPixels));
    EXPECT_TRUE(IconCacheFolder::read(files[1], IconVault::kPixels));
}

TEST_F(IconVaultTest, ABrokenCacheFileIsRenderedAnewAndReplaced)
{
    const QByteArray good = pngBytes(IconVault::kPixels, Qt::black);
    // RGB32, because JPEG has no alpha channel. The picture is sound and has the right size, so
    // its format is the one reason to refuse it.
    QImage jpeg(IconVault::kPixels, IconVault::kPixels, QImage::Format_RGB32);
    jpeg.fill(Qt::black);
    QByteArray jpegBytes;
    {
        QBuffer buffer(&jpegBytes);
        buffer.open(QIODevice::WriteOnly);
        jpeg.save(&buffer, "JPEG");
    }
    QByteArray corrupt = good;
    // Flips one byte in the middle and one near the start. The length and the eight-byte PNG
    // signature stay right, so a check of these two would not notice the damage.
    corrupt[corrupt.size() / 2] = static_cast<char>(~corrupt[corrupt.size() / 2]);
    corrupt[40] = static_cast<char>(~corrupt[40]);
    // spoil puts something unusable at the path where the vault will look. The planted pictures
    // are black, so one served by mistake differs from the red of rendering 0.
    struct Case {
        const char* name;
        std::function<void(const QString& file)> spoil;
    };
    // A sound PNG of the right size outside the cache: the link case is about the link itself, not
    // about what it leads to.
    const QString elsewhere = m_folder.path() + "/elsewhere.png";
    writeFile(elsewhere, good);
    const Case cases[] = {
        {"truncated", [&](const QString& file) { writeFile(file, good.left(good.size() - 30)); }},
        {"not a PNG", [&](const QString& file) { writeFile(file, jpegBytes); }},
        {"wrong size", [&](const QString& file) { writeFile(file, pngBytes(IconVault::kPoints, Qt::black)); }},
        {"corrupt", [&](const QString& file) { writeFile(file, corrupt); }},
        {"empty", [&](const QString& file) { writeFile(file, QByteArray()); }},
        {"link", [&](const QString& file) { QFile::link(elsewhere, file); }},
        {"folder", [&](const QString& file) { QDir().mkpath(file + "/inside"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        // The running number gives each case its own key and file, so the cases do not meet.
        const AppEntry app = entry(QString("App%1").arg(index++));
        QDir().mkpath(m_cache);
        c.spoil(fileOf(app));
        // Starts the numbering over, so the rendering of this case is number 0 again. The vault of
        // the previous case is already destroyed, so nothing else counts here.
        m_renderer.calls = 0;
        auto vault = makeVault();
        QImage image;
        vault->icon(app, IconVault::Visibility::onScreen, [&](const QImage& delivered) { image = delivered; });
        ASSERT_TRUE(waitFor([&] { return !image.isNull(); })) << c.name;
        vault.reset();
        EXPECT_EQ(m_renderer.calls, 1) << c.name;
        EXPECT_EQ(centreColour(image), Renderer::colourOf(0)) << c.name;
        // This folder holds another one, so removing an empty folder would not clear the place.
        if (QString(c.name) == "folder") {
            // A folder in the file's place stays; the icon is simply not cached.
            EXPECT_TRUE(QFileInfo(fileOf(app)).isDir());
            continue;
        }
        EXPECT_FALSE(QFileInfo(fileOf(app)).isSymLink()) << c.name;
        const auto stored = IconCacheFolder::read(fileOf(app), IconVault::kPixels);
        ASSERT_TRUE(stored) << c.name;
        EXPECT_EQ(centreColour(*stored), Renderer::colourOf(0)) << c.name;
    }
    // The link's target was never touched.
    EXPECT_EQ(centreColour(*IconCacheFolder::read(elsewhere, IconVault::kPixels)), QColor(Qt::black));
}

TEST_F(IconVaultTest, ABundleWithoutIconGetsTheGenericIconWhichIsNotWritten)
{
    QTemporaryDir bundles;
    const QString plain = makeBundle(bundles.path(), "Plain", {{"CFBundleIdentifier", "org.example.plain"}});
    const QString iconic = makeBundle(bundles.path(), "Iconic", {{"CFBundleIconFile", "AppIcon"}},
                                      {{"AppIcon.icns", icnsBytes({{"ic08", pngBytes(256, Qt::green)}})}});
    // Neither a render function nor an appearance is set, so the vault reads the real bundles and
    // the file names below have to use currentAppearance().
    IconVault::Options options;
    options.cacheDirectory = m_cache;
    auto vault = std::make_unique<IconVault>(std::move(options));
    QHash<QString, QImage> images;
    for (const QString& bundle : {plain, iconic})
        vault->icon(entryFor(bundle), IconVault::Visibility::onScreen, [&, bundle](const QImage& image) { images[bundle] = image; });
    ASSERT_TRUE(waitFor([&] { return images.size() == 2; }));
    // Ends the writing, so a file missing below is really missing and not just late.
    vault.reset();
    // Brought to the format of the generic image, because QImage treats images of different
    // formats as unequal.
    EXPECT_EQ(images[plain].convertToFormat(QImage::Format_ARGB32_Premultiplied),
              BundleIcon::generic(IconVault::kPixels));
    EXPECT_EQ(centreColour(images[iconic]), QColor(Qt::green));
    const QString appearance = IconVault::currentAppearance();
    EXPECT_FALSE(QFileInfo::exists(m_cache + "/" + IconVault::fileName(IconVault::key(entryFor(plain), appearance))));
    EXPECT_TRUE(QFileInfo::exists(m_cache + "/" + IconVault::fileName(IconVault::key(entryFor(iconic), appearance))));
}

TEST_F(IconVaultTest, NoCompletionAfterTheVaultIsGone)
{
    m_renderer.holding = true;
    auto vault = makeVault();
    bool called = false;
    vault->icon(entry("Notes"), IconVault::Visibility::onScreen, [&](const QImage&) { called = true; });
    ASSERT_TRUE(waitFor([&] { return m_renderer.calls == 1; }));
    m_renderer.permits.release(1);
    vault.reset(); // waits for the running rendering, whose delivery is still queued
    // Lets a delivery that was wrongly kept run. Without an event loop the check would pass in any
    // case.
    settle();
    EXPECT_FALSE(called);
}

TEST_F(IconVaultTest, TheMemoryKeepsAtMost260Icons)
{
    auto vault = makeVault();
    int delivered = 0;
    // One icon more than the limit: App0 is the first to go in and so the first to be pushed out.
    for (int i = 0; i < IconVault::kMemoryLimit + 1; ++i)
        vault->icon(entry(QString("App%1").arg(i)), IconVault::Visibility::offScreen, [&](const QImage&) { ++delivered; });
    ASSERT_TRUE(waitFor([&] { return delivered == IconVault::kMemoryLimit + 1; }));
    int synchronous = 0;
    // No event loop runs during these requests, so the counter sees answers from memory alone: 260
    // for 261 requests. App0 has to be fetched again, and its delivery cannot arrive before the
    // check.
    for (int i = 0; i < IconVault::kMemoryLimit + 1; ++i)
        vault->icon(entry(QString("App%1").arg(i)), IconVault::Visibility::offScreen, [&](const QImage&) { ++synchronous; });
    EXPECT_EQ(synchronous, IconVault::kMemoryLimit); // all but the oldest
}
