#pragma once

#include "model/AppEntry.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

namespace tessera {

class IconVault;

// The icons of the Apps tab's rows, by the path of the copy a row shows, at the row's size. A
// row painted without its picture asks the launcher's icon cache once, off screen (the
// launcher's own visible tiles go first). The cache may answer before it returns: then the
// picture is there for the same paint; a later answer is announced from the event loop, and
// none once this is gone. Main thread only.
class CatalogIcon : public QObject {
    Q_OBJECT

public:
    // The cache, asked for only when the first picture is wanted: the launcher view that owns
    // it is made then.
    using Vault = std::function<IconVault&()>;

    static constexpr int kSide = 36;

    explicit CatalogIcon(Vault vault, QObject* parent = nullptr);

    // The picture of the entry's first copy for `pixelRatio`; none while it is asked for.
    const QImage* image(const AppEntry& entry, qreal pixelRatio);
    // Keeps the pictures of these paths only: a row that leaves the view and comes back asks
    // again, and is served from the cache's memory while it is still there.
    void keepOnly(const QSet<QString>& paths);
    // The cache dropped its requests (a reset): pictures not yet here are asked for again.
    void forgetRequests();

    // The key of an entry's picture: its first copy's path.
    static QString path(const AppEntry& entry);

signals:
    // The picture of this path arrived after its row was painted.
    void arrived(const QString& path);

private:
    void receive(const QString& path, qint64 generation, const QImage& image, qreal pixelRatio);

    Vault m_vault;
    IconVault* m_opened = nullptr;
    QHash<QString, QImage> m_images;
    QHash<QString, qint64> m_asked; // by path: the generation it was asked in
    qint64 m_generation = 0;
    // Inside the cache's call: an answer now is drawn by the paint that asked.
    bool m_asking = false;
};

}
