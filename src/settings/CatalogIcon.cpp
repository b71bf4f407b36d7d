/*
 * Serves row pictures from a hash and turns a miss into a request to the vault unless one is
 * already pending. The answer comes through receive, which scales and stores it, either inside the
 * asking call or later with a queued signal. Pending requests are known by path and generation,
 * and an answer whose record is gone is dropped.
 */
#include "CatalogIcon.h"

#include "library/IconVault.h"

#include <QPointer>

#include <cmath>

namespace tessera {

CatalogIcon::CatalogIcon(Vault vault, QObject* parent)
    : QObject(parent)
    , m_vault(std::move(vault))
{
}

QString CatalogIcon::path(const AppEntry& entry)
{
    if (entry.copies.isEmpty())
        return {};
    const QUrl& url = entry.copies.constFirst().url;
    return url.isLocalFile() ? url.toLocalFile() : url.path();
}

// The result points into m_images, so it must be used before pictures are next added or removed.
const QImage* CatalogIcon::image(const AppEntry& entry, qreal pixelRatio)
{
    const QString key = path(entry);
    if (auto found = m_images.constFind(key); found != m_images.cend() && found->devicePixelRatio() == pixelRatio)
        return &*found;
    if (auto asked = m_asked.constFind(key); asked != m_asked.cend() && *asked == m_generation)
        return nullptr;
    // Recorded before the vault is called, because receive may run inside that call and drops an
    // answer without a record.
    m_asked.insert(key, m_generation);
    if (!m_opened)
        m_opened = &m_vault();
    m_asking = true;
    m_opened->icon(entry, IconVault::Visibility::offScreen,
                   [self = QPointer<CatalogIcon>(this), key, generation = m_generation, pixelRatio](const QImage& image) {
                       // The tab may be long gone when a rendering comes back.
                       if (self)
                           self->receive(key, generation, image, pixelRatio);
                   });
    m_asking = false;
    const auto found = m_images.constFind(key);
    return found != m_images.cend() ? &*found : nullptr;
}

void CatalogIcon::receive(const QString& path, qint64 generation, const QImage& image, qreal pixelRatio)
{
    // Only what is still wanted: a row that left the view asks again when it is back.
    if (auto asked = m_asked.find(path); asked == m_asked.end() || *asked != generation)
        return;
    m_asked.remove(path);
    // At a ratio of 1.5 this gives 54 pixels, which the ratio set below makes 36 units wide again.
    const int pixels = int(std::lround(kSide * pixelRatio));
    QImage shown = image.scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    shown.setDevicePixelRatio(pixelRatio);
    m_images.insert(path, std::move(shown));
    if (m_asking)
        return;
    // Queued: an answer may come while the list paints or lays out.
    QMetaObject::invokeMethod(this, [this, path] { emit arrived(path); }, Qt::QueuedConnection);
}

void CatalogIcon::keepOnly(const QSet<QString>& paths)
{
    m_images.removeIf([&](const auto& item) { return !paths.contains(item.key()); });
    m_asked.removeIf([&](const auto& item) { return !paths.contains(item.key()); });
}

void CatalogIcon::forgetRequests()
{
    // The new number makes a late answer from before the reset fail the comparison in receive,
    // even if its path has been asked for again.
    ++m_generation;
    m_asked.clear();
}

}
