#pragma once

#include "model/AppEntry.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace tessera {

class DesktopIcon;

// The icons of catalogued applications, 128 × 128 points, delivered without blocking the main
// thread. An icon comes from memory, else from the PNG files of the cache folder, else from the
// application's bundle or desktop entry; renderings run on five workers and are written back on one serial
// writer. One vault per launcher view; the settings window asks the same one. Main thread only.
class IconVault final {
public:
    using Completion = std::function<void(const QImage&)>;
    // The icon of the application at a path (links already resolved): a bundle or a desktop
    // entry; nothing when it has none. Called on the workers, so it must be safe to call from
    // several threads at once.
    using Render = std::function<std::optional<QImage>(const QString& path)>;

    // A tile that is on screen is served before the others.
    enum class Visibility { offScreen, onScreen };

    struct Options {
        QString cacheDirectory = IconVault::defaultCacheDirectory();
        // The name of the desktop's current appearance; asked on the main thread for every key.
        std::function<QString()> appearance = &IconVault::currentAppearance;
        // Empty for the vault's own: a bundle's icon, or the one a desktop entry names in the
        // desktop's icon theme, whose name the vault reads when it is made and at every reset.
        Render render;
    };

    static constexpr int kPoints = 128;
    static constexpr int kScale = 2; // icons are kept at twice the pixel density
    static constexpr int kPixels = kPoints * kScale;
    static constexpr int kMemoryLimit = 260;
    static constexpr int kWorkers = 5;
    static constexpr int kPriorityOnScreen = 8;
    static constexpr int kPriorityOffScreen = 0;

    IconVault();
    explicit IconVault(Options options);
    // Waits for the renderings that have started and for the pending writes; queued renderings
    // are dropped and no completion is called any more.
    ~IconVault();
    IconVault(const IconVault&) = delete;
    IconVault& operator=(const IconVault&) = delete;

    // Asks for the icon of the entry's first copy. The completion runs on the main thread: before
    // this returns when the icon is in memory, later otherwise, never after a reset or the
    // vault's end. An empty completion only fills the caches. A completion may call icon() and
    // reset(), but must not destroy the vault.
    void icon(const AppEntry& entry, Visibility visibility, Completion completion);

    // Forgets every icon in memory and every request in flight; from now on this vault reads no
    // cache file, and every rendering replaces its file.
    void reset();

    // The cache key: the first copy's path, modification time, version and the appearance,
    // one per line.
    static QString key(const AppEntry& entry, const QString& appearance);
    // The key's file name: its SHA-256 digest in lower-case hexadecimal, then ".png".
    static QString fileName(const QString& key);
    // "com.brenvale.tessera/Icons" in the user's cache folder.
    static QString defaultCacheDirectory();
    // "dark" when the desktop's palette is dark, else "light".
    static QString currentAppearance();
    // The bundle's own icon at kPixels.
    [[nodiscard]] static std::optional<QImage> renderBundle(const QString& bundlePath);
    // The application's icon at kPixels: the bundle's own, or the icon the desktop entry names.
    [[nodiscard]] static std::optional<QImage> renderApplication(const QString& path, const DesktopIcon& desktopIcons);

private:
    void deliver(qint64 generation, const QString& key, const QImage& image);
    // The vault's own rendering, with the desktop's icon theme as it is now.
    static Render ownRender();

    QCache<QString, QImage> m_cache;
    QThreadPool m_work;
    QHash<QString, QList<Completion>> m_waiting;
    qint64 m_generation = 0;
    QThreadPool m_writer;
    QString m_cacheDirectory;
    bool m_bypass = false;
    std::function<QString()> m_appearance;
    Render m_render;
    bool m_ownRender = false;
    // Deliveries are posted to this object, so that they die with the vault.
    std::unique_ptr<QObject> m_receiver;
};

}
