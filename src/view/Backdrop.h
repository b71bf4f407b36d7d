#pragma once

#include "view/Flipped.h"

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QThreadPool>

#include <array>
#include <functional>
#include <optional>

namespace tessera {

struct Preferences;

// The bottom view of the launcher: the screen's desktop picture (or a picture of our own), filled
// in keeping its proportions, blurred and a little saturated, under a dark translucent shade.
// Where no picture is wanted or none could be made, a fixed diagonal gradient shows instead.
// Three layers, bottom to top: the fallback, the picture and the shade, all covering the bounds.
//
// Pictures are made off the main thread, on the serial queue "launcher.wallpaper", once for each
// change of the request key (path, modification time, blur, choice); the shade stays out of the
// key, so it re-colours at once without a render. Every request runs, in order, but a result
// reaches the picture only while the backdrop exists and `key` is still the request's.
class Backdrop : public Flipped {
public:
    // Makes the picture for a file and a blur strength, on the queue.
    using Render = std::function<QImage(const QString& path, double blur)>;
    // The desktop picture of a screen, on the main thread.
    using DesktopPicture = std::function<std::optional<QString>(const QPointer<QScreen>& screen)>;

    static constexpr double kMinimumShade = 0.06;
    static constexpr double kMaximumShade = 0.85;
    static constexpr double kMaximumBlur = 60;
    // Larger picture files are not the desktop's; they are refused unread.
    static constexpr qint64 kPictureFileLimit = 256LL * 1024 * 1024;
    // What Debian's desktop packages install as the system's picture.
    static constexpr const char* kSystemPicture = "/usr/share/images/desktop-base/desktop-background";

    explicit Backdrop(Parent parent);
    // Tests give their own render and desktop.
    Backdrop(Render render, DesktopPicture desktopPicture, Parent parent);
    ~Backdrop() override;

    // Re-colours the shade at once and starts a render when the picture request changed. Reads
    // the settings' `background`, `blur` and `shade`.
    void configure(const QPointer<QScreen>& screen, const Preferences& settings);

    // The picture file for a background choice and the desktop's picture: ours for "blue", else
    // the desktop's, else the system's default, else our own default.
    static QString picturePath(const QString& background, const std::optional<QString>& desktopPicture);
    // Loads the picture no larger than 2560 pixels on its longer side (1180 above blur 2), never
    // enlarged, with its orientation applied; below blur 0.1 as it came, otherwise blurred with
    // sigma = width × blur / 1512 and saturated by 1.16. A null image when the file cannot be
    // read as a regular file of at most kPictureFileLimit bytes, or not decoded.
    static QImage bitmap(const QString& path, double blur);
    // The two halves of `bitmap`: the decoded picture at its size limit, and its filters.
    static QImage thumbnail(const QString& path, double blur);
    static QImage filtered(const QImage& thumbnail, double blur);
    // The longer side `bitmap` allows for a blur strength.
    static int sizeLimit(double blur);

    const QString& key() const { return m_key; }
    // The picture layer's contents; null while it has none.
    const QImage& picture() const { return m_picture; }
    const std::array<QColor, 3>& shadeColors() const { return m_shadeColors; }
    static const std::array<QColor, 3>& fallbackColors();
    // The fallback's axis in unit points of the layer, y = 0 at the top.
    static QPointF fallbackStart() { return {0, 0.08}; }
    static QPointF fallbackEnd() { return {0.95, 0.92}; }
    // What the last layout gave the three layers.
    QRectF layerFrame() const { return m_layerFrame; }
    // Renders started whose result has not yet come back to the main thread.
    int pendingRenders() const { return m_pending; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Draws the part `area` (in the backdrop's coordinates) of what the backdrop showed at its
    // last paint into `target`; nothing before its first paint.
    void paintArea(QPainter& painter, const QRectF& target, const QRectF& area) const;

protected:
    void layout() override;

private:
    void setShade(double shade);
    void setPicture(QImage picture);
    void finished(const QString& key, QImage image);
    // Draws the three layers into `rect`.
    void paintLayers(QPainter& painter, const QRectF& rect) const;

    QImage m_picture;
    std::array<QColor, 3> m_shadeColors;
    QThreadPool m_queue;
    QString m_key;
    Render m_render;
    DesktopPicture m_desktopPicture;
    QRectF m_layerFrame;
    int m_pending = 0;

    // The layers composed at the pixel ratio of the device last painted on (the screen's), so
    // that a paint is one copy.
    QImage m_cache;
    bool m_cacheValid = false;
};

}
