// How fast icons arrive: 35 icons (a page of tiles) from the disk cache of an earlier run, and
// the same 35 rendered from the bundles' ICNS files. Also the live icons' drawing.
#include "library/IconVault.h"
#include "library/LiveIcon.h"
#include "library/IconCacheFolder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace tessera;

namespace {

// Both the number of bundles that entries() makes and the number of deliveries that requestAll()
// waits for; with fewer entries than this the wait would not end.
constexpr int kIcons = 35;

QByteArray png(int pixels, int seed)
{
    // Gradients and shapes, so that the PNG streams are about as large as real icons'.
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the drawing leaves the margin around the tile
    // untouched.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The shapes are laid out on a square of 100 units, so one drawing serves every size: at 256
    // pixels the tile's 84 units become about 215.
    painter.scale(pixels / 100.0, pixels / 100.0);
    QLinearGradient gradient(0, 0, 0, 100);
    // Steps of 37 degrees give each of the 35 seeds its own hue: seed 10 starts at 370 % 360 = 10
    // and ends at 70.
    gradient.setColorAt(0, QColor::fromHsv(seed * 37 % 360, 160, 250));
    gradient.setColorAt(1, QColor::fromHsv((seed * 37 + 60) % 360, 220, 160));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(8, 8, 84, 84), 19, 19);
    painter.fillPath(tile, gradient);
    painter.setPen(QPen(QColor(255, 255, 255, 200), 3));
    for (int i = 0; i < 6; ++i)
        painter.drawEllipse(QPointF(50, 50), 8 + i * 6, 6 + i * 5);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void appendBigEndian(QByteArray& bytes, quint32 value)
{
    char encoded[4];
    qToBigEndian(value, encoded);
    bytes.append(encoded, 4);
}

QByteArray icns(int seed)
{
    QByteArray body;
    for (const auto& [type, pixels] : {std::pair{"ic07", 128}, {"ic08", 256}, {"ic09", 512}, {"ic10", 1024}}) {
        const QByteArray payload = png(pixels, seed);
        body.append(type, 4);
        // The length counts the element's own 8-byte header, so a PNG of 1,000 bytes is entered as
        // 1,008.
        appendBigEndian(body, static_cast<quint32>(payload.size() + 8));
        body.append(payload);
    }
    QByteArray file("icns");
    // The file header follows the same rule: its length takes in the four letters and itself.
    appendBigEndian(file, static_cast<quint32>(body.size() + 8));
    return file + body;
}

// 35 bundles with ICNS icons, made once.
const QList<AppEntry>& entries()
{
    // Made before the list that fills it and kept until the process ends, so the bundle paths in
    // the entries stay valid for every benchmark.
    static QTemporaryDir folder;
    static const QList<AppEntry> list = [] {
        QList<AppEntry> made;
        for (int i = 0; i < kIcons; ++i) {
            const QString bundle = folder.path() + QString("/App%1.app").arg(i);
            QDir().mkpath(bundle + "/Contents/Resources");
            QFile info(bundle + "/Contents/Info.plist");
            info.open(QIODevice::WriteOnly);
            info.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                       "<key>CFBundleIconFile</key><string>AppIcon</string></dict></plist>\n");
            // The property list names this file without its suffix.
            QFile icon(bundle + "/Contents/Resources/AppIcon.icns");
            icon.open(QIODevice::WriteOnly);
            icon.write(icns(i));
            AppEntry entry;
            entry.id = QString("org.example.app%1").arg(i);
            entry.copies = {AppCopy{QUrl::fromLocalFile(bundle), "1.0", 1700000000.0 + i}};
            made.append(entry);
        }
        return made;
    }();
    return list;
}

// Asks for every icon and turns the event loop until the last one has arrived.
void requestAll(IconVault& vault)
{
    // The callbacks hold a reference to this local counter, so the function may return only once
    // all of them have run.
    int delivered = 0;
    for (const AppEntry& entry : entries())
        vault.icon(entry, IconVault::Visibility::onScreen, [&delivered](const QImage&) { ++delivered; });
    // Sleeps between events instead of spinning; if every callback has already run during the
    // requests, the loop is skipped.
    while (delivered < kIcons)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void warmDiskCache(benchmark::State& state)
{
    {
        // This vault is gone before the timing starts, and its destruction waits for the files
        // still being written.
        IconVault fill;
        requestAll(fill);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // A new vault has no icons in memory yet, so the requests go to the files on disk. Its
        // construction and destruction stay outside the timing.
        auto vault = std::make_unique<IconVault>();
        state.ResumeTiming();
        requestAll(*vault);
        state.PauseTiming();
        vault.reset();
        state.ResumeTiming();
    }
}
// Wall time is what counts here: the requesting thread sleeps while it waits for icons, and its
// CPU time would leave that out.
BENCHMARK(warmDiskCache)->Name("35 icons from a warm disk cache")->Unit(benchmark::kMillisecond)->UseRealTime();

// The reading and decoding of the same 35 cache files on one thread, for comparison.
void decodeOnOneThread(benchmark::State& state)
{
    {
        IconVault fill;
        requestAll(fill);
    }
    QStringList files;
    for (const AppEntry& entry : entries())
        files.append(IconVault::defaultCacheDirectory() + u'/' + IconVault::fileName(IconVault::key(entry, IconVault::currentAppearance())));
    for (auto _ : state)
        for (const QString& file : files)
            benchmark::DoNotOptimize(IconCacheFolder::read(file, IconVault::kPixels));
}
BENCHMARK(decodeOnOneThread)->Name("35 cache files read and decoded on one thread")->Unit(benchmark::kMillisecond);

void fromIcnsFiles(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // Two resets with different meanings follow: the arrow calls the vault's own reset(), the
        // dot destroys the vault.
        auto vault = std::make_unique<IconVault>();
        vault->reset(); // reads no cache file: every icon is rendered from its bundle
        state.ResumeTiming();
        requestAll(*vault);
        state.PauseTiming();
        vault.reset(); // waits for the write-backs
        state.ResumeTiming();
    }
}
BENCHMARK(fromIcnsFiles)->Name("35 icons rendered from ICNS files")->Unit(benchmark::kMillisecond)->UseRealTime();

void fromMemory(benchmark::State& state)
{
    // One vault serves all rounds; the untimed first request fills its memory.
    IconVault vault;
    requestAll(vault);
    for (auto _ : state)
        requestAll(vault);
}
BENCHMARK(fromMemory)->Name("35 icons from memory")->Unit(benchmark::kMicrosecond);

void liveIcon(benchmark::State& state)
{
    const LiveIcon icon(state.range(0) == 0 ? LiveIcon::calendar : LiveIcon::clock);
    QImage image(320, 320, QImage::Format_ARGB32_Premultiplied);
    // At density 2 the 320 pixels are 160 points, which leaves 16 points on each side of the
    // icon's 128. The ratio has to be set before the painter starts on the image.
    image.setDevicePixelRatio(2);
    QPainter painter(&image);
    const LiveIcon::Moment moment{QDateTime(QDate(2026, 6, 17), QTime(10, 8, 37)), true};
    for (auto _ : state)
        icon.draw(painter, QRectF(16, 16, 128, 128), Language::english, LiveIcon::Opacity::full, moment);
}
BENCHMARK(liveIcon)->Name("live icon at 128 points, twice the density (0 calendar, 1 clock)")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}
