#include "library/IconVault.h"

#include "library/BundleIcon.h"
#include "library/DesktopIcon.h"
#include "library/IconCacheFolder.h"
#include "platform/DataFolders.h"
#include "platform/System.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QGuiApplication>
#include <QObject>
#include <QPalette>
#include <QRunnable>
#include <QStringList>
#include <QThread>

#include <charconv>
#include <cmath>

namespace tessera {
namespace {

// The shortest decimal text that reads back as the same double; a whole number keeps ".0", and
// magnitudes from 2^53 up or below 10^-4 are written with an exponent.
QString shortestDecimal(double value)
{
    char buffer[64];
    const double magnitude = std::fabs(value);
    const bool exponent = std::isfinite(value) && value != 0 && (magnitude >= 9007199254740992.0 || magnitude < 1e-4);
    const auto result = exponent ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (std::isfinite(value) && !exponent && !text.contains(u'.'))
        text += QStringLiteral(".0");
    return text;
}

QString copyPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// The path with every symbolic link resolved; the path itself when it does not resolve.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

}

IconVault::IconVault()
    : IconVault(Options())
{
}

IconVault::IconVault(Options options)
    : m_cache(kMemoryLimit)
    , m_cacheDirectory(std::move(options.cacheDirectory))
    , m_appearance(std::move(options.appearance))
    , m_render(std::move(options.render))
    , m_ownRender(!m_render)
    , m_receiver(std::make_unique<QObject>())
{
    if (m_ownRender)
        m_render = ownRender();
    m_work.setMaxThreadCount(kWorkers);
    m_work.setThreadPriority(QThread::NormalPriority);
    m_writer.setMaxThreadCount(1);
    m_writer.setThreadPriority(QThread::LowPriority);
    m_writer.start(QRunnable::create([folder = m_cacheDirectory] { IconCacheFolder::prepare(folder); }));
}

IconVault::~IconVault()
{
    m_work.clear();
    m_work.waitForDone();
    m_writer.waitForDone();
}

void IconVault::icon(const AppEntry& entry, Visibility visibility, Completion completion)
{
    const QString key = IconVault::key(entry, m_appearance ? m_appearance() : QString());
    if (const QImage* cached = m_cache.object(key)) {
        const QImage image = *cached; // the completion may reset the vault
        if (completion)
            completion(image);
        return;
    }
    if (auto waiting = m_waiting.find(key); waiting != m_waiting.end()) {
        waiting->append(std::move(completion));
        return;
    }
    m_waiting.insert(key, {std::move(completion)});

    const QString file = m_cacheDirectory + u'/' + fileName(key);
    const QString bundle = entry.copies.isEmpty() ? QString() : copyPath(entry.copies.first().url);
    QThreadPool* writer = &m_writer;
    QObject* receiver = m_receiver.get();
    auto render = [this, bypass = m_bypass, generation = m_generation, file, bundle, key, writer, receiver,
                   source = m_render] {
        std::optional<QImage> image;
        if (!bypass)
            image = IconCacheFolder::read(file, kPixels);
        if (!image && source) {
            if (std::optional<QImage> rendered = source(resolved(bundle))) {
                image = BundleIcon::fitted(*rendered, kPixels);
                // A file that cannot be written is rendered again next time; the icon is shown either way.
                writer->start(QRunnable::create([file, written = *image] { static_cast<void>(IconCacheFolder::write(file, written)); }));
            }
        }
        // A bundle without a readable icon shows the generic one, which is never written to disk:
        // the next vault, or this one after a reset, tries the bundle again.
        if (!image)
            image = BundleIcon::generic(kPixels);
        image->setDevicePixelRatio(kScale);
        QMetaObject::invokeMethod(
            receiver, [this, generation, key, delivered = *image] { deliver(generation, key, delivered); },
            Qt::QueuedConnection);
    };
    m_work.start(QRunnable::create(std::move(render)),
                 visibility == Visibility::onScreen ? kPriorityOnScreen : kPriorityOffScreen);
}

void IconVault::deliver(qint64 generation, const QString& key, const QImage& image)
{
    if (generation != m_generation)
        return;
    m_cache.insert(key, new QImage(image));
    const QList<Completion> completions = m_waiting.take(key);
    // Only values of this call are used from here on: a completion may reset the vault.
    for (const Completion& completion : completions)
        if (completion)
            completion(image);
}

void IconVault::reset()
{
    ++m_generation;
    m_bypass = true;
    m_work.clear();
    m_cache.clear();
    m_waiting.clear();
    // A change of the desktop's appearance may have brought another icon theme.
    if (m_ownRender)
        m_render = ownRender();
}

QString IconVault::key(const AppEntry& entry, const QString& appearance)
{
    const AppCopy copy = entry.copies.isEmpty() ? AppCopy() : entry.copies.first();
    return QStringList{copyPath(copy.url), shortestDecimal(copy.modified), copy.version, appearance}.join(u'\n');
}

QString IconVault::fileName(const QString& key)
{
    return QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex())
        + QStringLiteral(".png");
}

QString IconVault::defaultCacheDirectory()
{
    return cacheFolder() + QStringLiteral("/Icons");
}

QString IconVault::currentAppearance()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QStringLiteral("light");
    const QPalette palette = QGuiApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
        ? QStringLiteral("dark")
        : QStringLiteral("light");
}

std::optional<QImage> IconVault::renderBundle(const QString& bundlePath)
{
    return BundleIcon::read(bundlePath, kPixels);
}

std::optional<QImage> IconVault::renderApplication(const QString& path, const DesktopIcon& desktopIcons)
{
    if (path.endsWith(QLatin1String(".desktop")))
        return desktopIcons.read(path, kPixels);
    return renderBundle(path);
}

IconVault::Render IconVault::ownRender()
{
    auto icons = std::make_shared<const DesktopIcon>(System::iconThemeName());
    return [icons](const QString& path) { return renderApplication(path, *icons); };
}

}
