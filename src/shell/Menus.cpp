/*
 * Creates menus and items laid out in a language's direction, and draws application pictures as
 * icons. add() and submenu() escape the title, then pick the symbol by the direction the menu has
 * at that moment, so the direction must be set before items are added; create() does that. New
 * items and submenus are children of the menu they hang in. picture() wraps an image in an icon
 * engine that puts off scaling until something is painted.
 */
#include "shell/Menus.h"

#include "platform/Symbols.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <cmath>

namespace tessera::Menus {
namespace {

// The undo and redo arrows point along the reading direction, so a right-to-left menu shows
// each as the other's mirror image.
QStringView directed(QStringView symbol, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return symbol;
    if (symbol == u"arrow.uturn.backward")
        return u"arrow.uturn.forward";
    if (symbol == u"arrow.uturn.forward")
        return u"arrow.uturn.backward";
    return symbol;
}

// An application's picture in a menu. Menus may list thousands of applications, most never
// drawn, so the picture is kept as it came and scaled only for the sizes actually painted.
class PictureEngine final : public QIconEngine {
public:
    PictureEngine(QImage image, qreal points)
        : m_image(std::move(image))
        , m_points(points)
    {
    }

    // The copy shares the image data, as QImage is implicitly shared, but starts without a scaled
    // pixmap.
    QIconEngine* clone() const override { return new PictureEngine(m_image, m_points); }
    QString key() const override { return QStringLiteral("tessera.picture"); }
    bool isNull() override { return m_image.isNull(); }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // A square that fits the request and does not exceed the picture's own points: with 18
        // points, a request of 32 by 16 gives 16 by 16.
        const int side = std::min({int(m_points), size.width(), size.height()});
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(int(m_points), int(m_points))};
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        // A scale of zero or less counts as 1.
        const qreal ratio = scale > 0 ? scale : 1.0;
        // Rounded up so that a fractional scale does not lose a pixel: 18 points at 1.25 are 22.5,
        // hence 23 pixels.
        const QSize pixels(int(std::ceil(size.width() * ratio)), int(std::ceil(size.height() * ratio)));
        // One scaled pixmap is kept; a request for another pixel size replaces it.
        if (m_scaled.isNull() || m_scaled.size() != pixels) {
            m_scaled = QPixmap::fromImage(
                m_image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32_Premultiplied));
            // With the ratio set, 36 pixels at 2.0 are drawn as 18 points.
            m_scaled.setDevicePixelRatio(ratio);
        }
        if (mode != QIcon::Disabled)
            return m_scaled;
        // The disabled look is drawn into a separate pixmap at 45 percent opacity, which leaves
        // the kept one untouched for normal drawing. A new pixmap has undefined content, so it is
        // made transparent first.
        QPixmap faded(m_scaled.size());
        faded.setDevicePixelRatio(ratio);
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.45);
        painter.drawPixmap(0, 0, m_scaled);
        return faded;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const QPixmap drawn = scaledPixmap(rect.size(), mode, state, ratio);
        const QSizeF size = drawn.deviceIndependentSize();
        // Centres the picture: one 18 points wide in a rectangle 24 wide starts 3 points in.
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - size.width()) / 2, rect.y() + (rect.height() - size.height()) / 2),
                            drawn);
    }

private:
    QImage m_image;
    qreal m_points;
    QPixmap m_scaled;
};

}

QString itemText(const QString& title)
{
    // Replaces in a copy, since replace() edits in place: "Cut & Paste" becomes "Cut && Paste".
    return QString(title).replace(u'&', QStringLiteral("&&"));
}

Qt::LayoutDirection direction(const Language& language)
{
    return language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
}

std::unique_ptr<QMenu> create(const Language& language)
{
    auto menu = std::make_unique<QMenu>();
    menu->setLayoutDirection(direction(language));
    return menu;
}

void clear(QMenu& menu)
{
    // Deletes the actions that belong to the menu; the loop below handles the submenus.
    menu.clear();
    // Submenus are the menu's children, not its actions.
    for (QMenu* child : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete child;
}

ActionItem* add(QMenu& menu, const QString& title, QStringView symbol, ActionItem::Block block, const QKeySequence& shortcut)
{
    // The menu is the parent and deletes the item, so callers only borrow the returned pointer.
    auto* item = new ActionItem(itemText(title), shortcut, std::move(block), &menu);
    if (!symbol.isEmpty())
        item->setIcon(Symbols::icon(directed(symbol, menu.layoutDirection()), kSymbolSize, kItemWeight));
    menu.addAction(item);
    return item;
}

QMenu* submenu(QMenu& menu, const QString& title, QStringView symbol)
{
    // A menu is a window of its own, which takes no direction from the menu it hangs in.
    auto* child = new QMenu(itemText(title), &menu);
    child->setLayoutDirection(menu.layoutDirection());
    // The returned action belongs to the submenu and opens it, so the icon is set there.
    QAction* item = menu.addMenu(child);
    if (!symbol.isEmpty())
        item->setIcon(Symbols::icon(directed(symbol, menu.layoutDirection()), kSymbolSize, kSubmenuWeight));
    return child;
}

QIcon picture(const QImage& image, qreal points)
{
    // A null image gives a null icon rather than an engine with nothing to draw. Otherwise QIcon
    // takes ownership of the engine.
    if (image.isNull())
        return {};
    return QIcon(new PictureEngine(image, points));
}

}
