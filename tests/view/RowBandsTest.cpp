#include "view/RowBands.h"

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThreadPool>
#include <QTransform>

#include <gtest/gtest.h>

#include <atomic>

using namespace tessera;

namespace {

// A picture like a tile's: a gradient with soft edges and transparency.
QImage picture(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, size.width(), size.height());
    fill.setColorAt(0, QColor(250, 120, 30, 230));
    fill.setColorAt(1, QColor(20, 90, 240, 160));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(QPointF(), size).adjusted(3, 3, -3, -3), 30, 30);
    return image;
}

struct Drawing {
    const char* name;
    QTransform transform;
    double ratio;
};

const Drawing kDrawings[] = {
    {"moved", QTransform::fromTranslate(17, 9), 1},
    {"moved by a fraction", QTransform::fromTranslate(17.25, 9.5), 1},
    {"zoomed", QTransform::fromTranslate(40, 30).scale(1.095, 1.095), 1},
    {"shrunk", QTransform::fromTranslate(40, 30).scale(0.93, 0.93), 1},
    {"zoomed at ratio 2", QTransform::fromTranslate(20, 15).scale(1.095, 1.095), 2},
    {"turned", QTransform::fromTranslate(120, 40).rotate(2), 1},
};

QImage drawn(const Drawing& drawing, const QImage& image, bool banded)
{
    QImage target(QSize(500, 500) * drawing.ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(drawing.ratio);
    target.fill(Qt::black);
    QPainter painter(&target);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setTransform(drawing.transform);
    if (banded)
        RowBands::draw(painter, QPointF(5, 7), image);
    else
        painter.drawImage(QPointF(5, 7), image);
    return target;
}

}

// Band by band, a drawing gives the very pixels of the whole drawing at once.
TEST(RowBands, BandsMeetWithoutSeams)
{
    const QImage image = picture(QSize(180, 300));
    for (const Drawing& drawing : kDrawings)
        EXPECT_EQ(drawn(drawing, image, true), drawn(drawing, image, false)) << drawing.name;
}

// Qt's raster engine shares larger fills with the threads of the global pool and waits for them.
// With every one of those threads held, a zoomed tile's picture is still drawn: no band waits.
TEST(RowBands, AZoomedPictureIsDrawnWithoutTheSharedThreads)
{
    const QImage image = picture(QSize(180, 300));
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    for (const Drawing& drawing : kDrawings) {
        if (drawing.transform.type() != QTransform::TxScale)
            continue;
        QSemaphore running;
        QSemaphore release;
        std::atomic<int> gaveUp{0};
        for (int i = 0; i < threads; ++i)
            pool->start([&] {
                running.release();
                // Only a drawing that waits for this thread keeps it past the release; the limit
                // ends such a failing test instead of leaving it hanging.
                if (!release.tryAcquire(1, 2000))
                    ++gaveUp;
            });
        running.acquire(threads);
        (void)drawn(drawing, image, true);
        release.release(threads);
        pool->waitForDone();
        EXPECT_EQ(gaveUp, 0) << drawing.name;
    }
}
