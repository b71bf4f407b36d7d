#include "Backdrop.h"

#include "model/Preferences.h"
#include "platform/Bundle.h"
#include "platform/RegularFile.h"
#include "platform/Wallpaper.h"
#include "view/ImageFilters.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessera {
namespace {

constexpr int kSharpLimit = 2560;
constexpr int kBlurredLimit = 1180;
// Above this blur the picture is made smaller, as the blur hides the detail anyway.
constexpr double kSharpBlur = 2;
constexpr double kLeastBlur = 0.1;
constexpr double kSaturation = 1.16;
// Sigma in pixels is the picture's width × blur / this.
constexpr double kBlurWidth = 1512;

const QString kGradient = QStringLiteral("gradient");
const QString kBlue = QStringLiteral("blue");
const QColor kShadeColour = QColor::fromRgbF(0.016f, 0.038f, 0.085f);

// A value limited to [lower, upper]; one that is not a number at all counts as `lower`.
double limited(double value, double lower, double upper)
{
    return std::isfinite(value) ? std::clamp(value, lower, upper) : lower;
}

QString ownPicture(const QString& name)
{
    return Bundle::main().resourcePath(QStringLiteral("Pictures/") + name).value_or(QString());
}

QString requestKey(const QString& path, double blur, const QString& background)
{
    const QFileInfo file(path);
    const QDateTime modified = file.lastModified();
    const QString date = modified.isValid() ? QString::number(modified.toMSecsSinceEpoch()) : QStringLiteral("unknown");
    return path + QLatin1Char('/') + date + QLatin1Char('/') + QString::number(blur, 'g', QLocale::FloatingPointShortest)
        + QLatin1Char('/') + background;
}

QSize fitted(QSize size, int limit)
{
    const int longer = std::max(size.width(), size.height());
    if (longer <= limit)
        return size;
    const double scale = double(limit) / longer;
    return {std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale)))};
}

// The kind of picture the file's suffix names, when its content is of that kind; else none, and
// Qt guesses by content, for which it loads every image plugin.
QByteArray pictureFormat(QBuffer& buffer, const QString& path)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    if (suffix.isEmpty())
        return {};
    QImageReader probe(&buffer, suffix);
    const bool readable = probe.canRead();
    buffer.seek(0);
    return readable ? suffix : QByteArray();
}

}

Backdrop::Backdrop(Parent parent)
    : Backdrop(&Backdrop::bitmap, [](const QPointer<QScreen>& screen) { return Wallpaper::desktopPicture(screen); }, parent)
{
}

Backdrop::Backdrop(Render render, DesktopPicture desktopPicture, Parent parent)
    : Flipped(parent)
    , m_render(std::move(render))
    , m_desktopPicture(std::move(desktopPicture))
{
    m_queue.setObjectName(QStringLiteral("launcher.wallpaper"));
    m_queue.setMaxThreadCount(1);
    m_queue.setThreadPriority(QThread::HighPriority);
    setShade(Preferences().shade);
    setAcceptedMouseButtons(Qt::NoButton);
}

Backdrop::~Backdrop()
{
    // Requests that have not started are dropped; the pool's own end waits for the running one,
    // whose result then finds no backdrop.
    m_queue.clear();
}

const std::array<QColor, 3>& Backdrop::fallbackColors()
{
    static const std::array<QColor, 3> colours = {QColor::fromRgbF(0.1f, 0.4f, 0.6f), QColor::fromRgbF(0.16f, 0.2f, 0.39f),
                                                  QColor::fromRgbF(0.08f, 0.2f, 0.3f)};
    return colours;
}

QString Backdrop::picturePath(const QString& background, const std::optional<QString>& desktopPicture)
{
    if (background == kBlue)
        return ownPicture(QStringLiteral("Blue.svg"));
    if (desktopPicture && !desktopPicture->isEmpty())
        return *desktopPicture;
    const QString system = QString::fromLatin1(kSystemPicture);
    if (QFileInfo(system).isFile())
        return system;
    return ownPicture(QStringLiteral("Default.svg"));
}

void Backdrop::configure(const QPointer<QScreen>& screen, const Preferences& settings)
{
    const QString path = picturePath(settings.background, m_desktopPicture ? m_desktopPicture(screen) : std::nullopt);
    const QString key = requestKey(path, settings.blur, settings.background);
    setShade(settings.shade);
    if (key == m_key)
        return;
    m_key = key;
    if (settings.background == kGradient) {
        setPicture(QImage());
        return;
    }
    const double blur = limited(settings.blur, 0, kMaximumBlur);
    ++m_pending;
    QPointer<Backdrop> self(this);
    m_queue.start([render = m_render, path, blur, key, self] {
        QImage image = render ? render(path, blur) : QImage();
        // The work and its result hold the backdrop weakly; the result is checked on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, key, image = std::move(image)]() mutable {
                if (self)
                    self->finished(key, std::move(image));
            },
            Qt::QueuedConnection);
    });
}

void Backdrop::finished(const QString& key, QImage image)
{
    --m_pending;
    if (key == m_key)
        setPicture(std::move(image));
}

void Backdrop::setShade(double shade)
{
    const double a = limited(shade, kMinimumShade, kMaximumShade);
    const double alphas[] = {a + 0.08, a, a + 0.07};
    std::array<QColor, 3> colours;
    for (int i = 0; i < 3; ++i) {
        colours[i] = kShadeColour;
        colours[i].setAlphaF(float(alphas[i]));
    }
    if (colours == m_shadeColors)
        return;
    m_shadeColors = colours;
    m_cacheValid = false;
    update();
}

void Backdrop::setPicture(QImage picture)
{
    if (picture.isNull() && m_picture.isNull())
        return;
    m_picture = std::move(picture);
    m_cacheValid = false;
    update();
}

void Backdrop::layout()
{
    if (m_layerFrame == bounds())
        return;
    m_layerFrame = bounds();
    m_cacheValid = false;
    update();
}

int Backdrop::sizeLimit(double blur)
{
    return limited(blur, 0, kMaximumBlur) <= kSharpBlur ? kSharpLimit : kBlurredLimit;
}

QImage Backdrop::bitmap(const QString& path, double blur)
{
    return filtered(thumbnail(path, blur), blur);
}

QImage Backdrop::thumbnail(const QString& path, double blur)
{
    // A regular file of bounded size only: a pipe or a device would hang the queue, and every
    // later render with it. Links are followed, as desktops install their pictures through them.
    auto bytes = RegularFile::read(path, kPictureFileLimit, RegularFile::Links::follow);
    auto* data = std::get_if<QByteArray>(&bytes);
    if (!data)
        return {};
    QBuffer buffer(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, pictureFormat(buffer, path));
    reader.setAutoTransform(true);
    const int limit = sizeLimit(blur);
    // JPEG and SVG make the smaller picture directly (libjpeg scales while it decodes); the
    // others read faster whole and scaled afterwards. Qt's allocation limit turns a picture too
    // large to hold into a failed read.
    const QSize size = reader.size();
    const QByteArray format = reader.format();
    if (size.isValid() && (format == "jpeg" || format == "jpg" || format == "svg" || format == "svgz"))
        reader.setScaledSize(fitted(size, limit));
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (std::max(image.width(), image.height()) > limit)
        image = image.scaled(fitted(image.size(), limit), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage Backdrop::filtered(const QImage& thumbnail, double blur)
{
    blur = limited(blur, 0, std::numeric_limits<double>::max());
    if (thumbnail.isNull() || blur < kLeastBlur)
        return thumbnail;
    const double sigma = thumbnail.width() * blur / kBlurWidth;
    return ImageFilters::gaussian(thumbnail, sigma, kSaturation);
}

void Backdrop::paintLayers(QPainter& painter, const QRectF& rect) const
{
    const auto axis = [&rect](QPointF start, QPointF end) {
        return QLinearGradient(rect.left() + start.x() * rect.width(), rect.top() + start.y() * rect.height(),
                               rect.left() + end.x() * rect.width(), rect.top() + end.y() * rect.height());
    };
    const bool covered = !m_picture.isNull() && !m_picture.hasAlphaChannel();
    if (!covered) {
        QLinearGradient fallback = axis(fallbackStart(), fallbackEnd());
        for (int i = 0; i < 3; ++i)
            fallback.setColorAt(i / 2.0, fallbackColors()[i]);
        painter.fillRect(rect, fallback);
    }
    if (!m_picture.isNull()) {
        // Fill the rectangle keeping the picture's proportions: crop the source, centred.
        const QSizeF picture = m_picture.size();
        const double scale = std::max(rect.width() / picture.width(), rect.height() / picture.height());
        const QSizeF shown(rect.width() / scale, rect.height() / scale);
        const QRectF source(QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect, m_picture, source);
        painter.restore();
    }
    QLinearGradient shade = axis({0.5, 0}, {0.5, 1});
    for (int i = 0; i < 3; ++i)
        shade.setColorAt(i / 2.0, m_shadeColors[i]);
    painter.fillRect(rect, shade);
}

void Backdrop::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF rect = m_layerFrame;
    if (rect.isEmpty())
        return;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize pixels = (rect.size() * ratio).toSize();
    if (!m_cacheValid || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
        // The fallback is opaque and lies under everything, so the layers together are too, and
        // an opaque cache is copied rather than blended.
        QImage cache(pixels, QImage::Format_RGB32);
        cache.setDevicePixelRatio(ratio);
        cache.fill(fallbackColors()[2]); // for a partly covered edge pixel
        QPainter composer(&cache);
        paintLayers(composer, QRectF(QPointF(), rect.size()));
        composer.end();
        m_cache = std::move(cache);
        m_cacheValid = true;
    }
    painter->drawImage(rect, m_cache);
}

void Backdrop::paintArea(QPainter& painter, const QRectF& target, const QRectF& area) const
{
    if (!m_cacheValid)
        return;
    const double ratio = m_cache.devicePixelRatio();
    const QRectF source((area.topLeft() - m_layerFrame.topLeft()) * ratio, area.size() * ratio);
    painter.drawImage(target, m_cache, source);
}

}
