/*
 * Draws a tile once into a kept picture and then copies that picture on each paint. `configure`
 * and the setters change the state, and `setNeedsDisplay` marks the picture stale when something
 * visible changed. The next `paint` then rebuilds it through `draw`. Icons come through callbacks,
 * which store them by position and mark the picture in the same way. The wiggle and the
 * drop-target pop are layer transforms, so their frames need no new drawing.
 */
#include "TileView.h"

#include "view/RowBands.h"

#include "library/Library.h"
#include "model/AppEntry.h"
#include "model/FileFacts.h"
#include "view/ItemAccessible.h"
#include "view/Motion.h"

#include <QAccessible>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tessera {
namespace {

QColor white(double alpha)
{
    return QColor::fromRgbF(1, 1, 1, float(alpha));
}

QColor grey(double level, double alpha)
{
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// A negative `by` grows the rectangle: -4 on a 100 wide icon gives 108.
QRectF inset(const QRectF& rect, double by)
{
    return rect.adjusted(by, by, -by, -by);
}

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, colour);
}

// The wiggle's timing: each call draws a new duration and phase.
constexpr double kShortestWiggle = 0.21;
constexpr double kLongestWiggle = 0.28;
// Stays below the shortest duration, so a drawn phase falls within the first swing.
constexpr double kLatestPhase = 0.18;
constexpr double kWiggleLimit = 0.032;
// Rows of the kept picture copied at once.
constexpr int kBandRows = 64;

// A wiggle draws two numbers; a small generator is enough, and made at once for each of a
// page's tiles.
std::minstd_rand generatorFor(const QString& id)
{
    // Folds the upper half of the hash into the lower, so both affect the 32-bit seed. A result of
    // zero is fine: the standard engine replaces a seed that would leave it stuck at zero with 1.
    const quint64 hash = qHash(id);
    return std::minstd_rand(std::uint32_t(hash ^ (hash >> 32)));
}

}

// A button for assistive technology, named by the label; a folder tells its count as help.
class TileView::Accessible final : public ItemAccessible, public QAccessibleActionInterface {
public:
    explicit Accessible(TileView* view) : ItemAccessible(view), m_view(view) {}

    QAccessible::Role role() const override { return QAccessible::Button; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Once the view is gone this is true by the first test, and the two flags below stay
        // false.
        state.invisible = !m_view || !m_view->isAccessibilityElement() || !m_view->isVisible();
        state.selected = m_view && m_view->selected();
        state.pressed = m_view && m_view->pressed();
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        if (!m_view)
            return {};
        switch (kind) {
        case QAccessible::Name: return m_view->label();
        case QAccessible::Help: return m_view->accessibilityHelp();
        default: return {};
        }
    }

    QRect rect() const override { return m_view ? screenRect(*m_view, m_view->bounds()) : QRect(); }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The class has two bases, and the caller casts the `void*` straight back to the action
        // interface. The cast picks that base's address; a bare `this` would point at the other
        // base.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override { return {pressAction(), showMenuAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override
    {
        if (!m_view)
            return;
        if (name == pressAction())
            m_view->accessibilityPress();
        else if (name == showMenuAction())
            m_view->accessibilityShowMenu();
    }

private:
    // Turns null when the view is destroyed, which is what the tests in the methods above rely on.
    QPointer<TileView> m_view;
};

const QString& TileView::wiggleKey()
{
    static const QString key = QStringLiteral("wiggle");
    return key;
}

const QString& TileView::zoomKey()
{
    static const QString key = QStringLiteral("zoom");
    return key;
}

// The generator is seeded only here. A later `configure` with another tile goes on with the same
// random sequence.
TileView::TileView(const Tile& tile, const QString& title, Parent parent)
    : Flipped(parent)
    , m_tile(tile)
    , m_label(title)
    , m_random(generatorFor(tile.id))
{
    // The board finds the tile under the pointer; the view itself takes no clicks.
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

TileView::~TileView() = default;

QAccessibleInterface* TileView::accessible()
{
    // Repeated calls hand out the registered interface instead of making a second one for the same
    // view.
    if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(this); known && known->object() == this)
        return known;
    // The accessibility cache owns the interface and deletes it with the view.
    auto* created = new Accessible(this);
    QAccessible::registerAccessibleInterface(created);
    return created;
}

bool TileView::accessibilityPress()
{
    // Copied first: the board may release this view while the callback runs.
    if (const auto block = activate)
        block();
    return true;
}

bool TileView::accessibilityShowMenu()
{
    // Copied for the same reason as in `accessibilityPress`: destroying the view would destroy the
    // function object while it runs.
    if (const auto block = menuBlock)
        block();
    return true;
}

void TileView::setTooltip(const std::optional<QString>& text)
{
    // No text and an empty text are different values here: only the first clears the tooltip,
    // while the second still sets a paragraph.
    if (m_tooltip == text)
        return;
    m_tooltip = text;
    // Qt reads a tooltip as rich text when it looks like markup; escaped inside a paragraph it
    // always shows literally and loads nothing.
    setToolTip(text ? QStringLiteral("<p style='white-space:pre'>%1</p>").arg(text->toHtmlEscaped()) : QString());
}

// Takes a reference to one of the mark members. Setting the value it already has keeps the
// picture, so repeated calls, such as a hover reported again, cost no redraw.
void TileView::setFlag(bool& flag, bool value)
{
    if (flag == value)
        return;
    flag = value;
    setNeedsDisplay();
}

// The icon square, the badge and the label position all follow from the side. A running wiggle
// keeps the angle computed from the old side until `wiggle` is called again.
void TileView::setSide(double side)
{
    if (m_side == side)
        return;
    m_side = side;
    setNeedsDisplay();
}

void TileView::setFontSize(double size)
{
    if (m_fontSize == size)
        return;
    m_fontSize = size;
    setNeedsDisplay();
}

void TileView::setShowText(bool show)
{
    setFlag(m_showText, show);
}

void TileView::setEditing(bool editing)
{
    setFlag(m_editing, editing);
}

void TileView::setSelected(bool selected)
{
    setFlag(m_selected, selected);
}

void TileView::setHover(bool hover)
{
    setFlag(m_hover, hover);
}

void TileView::setPressed(bool pressed)
{
    setFlag(m_pressed, pressed);
}

void TileView::setTarget(bool target)
{
    if (m_target == target)
        return;
    m_target = target;
    setNeedsDisplay();
    if (!target || !Motion::isOn())
        return;
    // Runs on the layer only, from 0.95 up to full size. The redrawn picture already shows the
    // icon at 0.87 of its side, so the two scales multiply while the pop lasts. Leaving the target
    // state just redraws.
    addAnimation(zoomKey(), Animation::basic(LayerProperty::transform, LayerTransform::scaled(0.95),
                                             LayerTransform::identity(), 0.15, Motion::ease()));
}

// The size test comes first, so `first()` below has a copy to read. The closing slash in each
// prefix matters: "/Applications/Tools/A.app" passes, "/ApplicationsOld/A.app" does not.
bool TileView::removableAt(const AppEntry& entry, const QString& home)
{
    if (entry.isSystem() || entry.copies.size() != 1)
        return false;
    const QString path = entry.copies.first().url.path();
    return path.startsWith(QLatin1String("/Applications/")) || path.startsWith(home + QLatin1String("/Applications/"));
}

void TileView::configure(const Tile& tile, const Library& library, IconVault& vault, IconVault::Visibility visibility,
                         const QString& query)
{
    const Catalog& catalog = library.catalog();
    // May be the end iterator, for an id the catalog doesn't hold. `entry` is set only when the id
    // was found, so the later reads through `catalogued` are made behind a test of `entry`.
    const auto catalogued = catalog.constFind(tile.id);
    std::optional<AppEntry> entry;
    if (catalogued != catalog.constEnd())
        entry = catalogued->resolving(query);
    std::optional<QUrl> source;
    if (entry && !entry->copies.isEmpty())
        source = entry->copies.first().url;

    // What the drawing shows; a configuration that leaves it as it was keeps the picture.
    const auto drawn = [this] { return std::tuple(m_tile, m_label, m_removable, m_language, m_liveIcon); };
    // Must be taken before the members are overwritten. `std::tuple` holds copies here; a tuple of
    // references would compare equal to itself at the end.
    const auto before = drawn();
    bool changed = false;
    // Kept icons belong to one tile and one copy, so a change of either drops them. The comparison
    // needs the old members and so precedes their assignment. `changed` covers a new source under
    // the same tile, which the tuple doesn't contain; with no icons to drop, the source alone
    // alters nothing drawn.
    if (m_tile != tile || m_sourceURL != source) {
        changed = !m_images.isEmpty();
        m_images.clear();
    }
    m_sourceURL = source;
    m_liveIcon = entry && entry->isSystem() ? LiveIcon::fromRawValue(tile.id) : std::nullopt;
    // This and `m_sourceURL` are set before any call of `request`, which captures both as the
    // condition for accepting an icon.
    m_tile = tile;
    m_language = library.file().settings.language;
    m_removable = entry && removableAt(*entry, FileFacts::disk().homePath());
    // True when the query resolved to another copy than the catalog's first. With copies A and B
    // and a query that puts B first, the label is the resolved entry's name instead of the
    // library's title.
    const bool otherCopy = entry && !catalogued->copies.isEmpty() && !entry->copies.isEmpty()
        && catalogued->copies.first() != entry->copies.first();
    m_label = otherCopy ? entry->name : library.title(tile);

    if (tile.isFolder()) {
        m_accessibilityHelp = m_language(Message::folderAppCount, tile.children.size());
        // The help text counts all children, but icons are requested for the first nine at most: a
        // folder of 12 reports 12 and asks for positions 0 to 8.
        const qsizetype count = std::min<qsizetype>(tile.children.size(), kFolderIcons);
        for (qsizetype position = 0; position < count; ++position) {
            // An unknown child is skipped without moving the others up. If child 2 is missing,
            // cell 2 stays blank and child 3 keeps position 3.
            const auto child = catalog.constFind(tile.children.at(position));
            if (child != catalog.constEnd())
                request(vault, *child, int(position), visibility);
        }
    } else {
        m_accessibilityHelp.clear();
        if (entry)
            request(vault, *entry, 0, visibility);
    }
    // Icons requested above are not part of this test; each marks the view itself when it lands.
    if (changed || drawn() != before)
        setNeedsDisplay();
}

void TileView::request(IconVault& vault, const AppEntry& entry, int position, IconVault::Visibility visibility)
{
    // The icon lands only while the view still shows the tile and copy it was asked for.
    vault.icon(entry, visibility,
               [view = QPointer<TileView>(this), tile = m_tile, source = m_sourceURL, position](const QImage& image) {
                   // The pointer is tested first, since the view may have been destroyed in the
                   // meantime. A view that moved to another tile and back to the same tile and
                   // copy accepts the icon again.
                   if (!view || view->m_tile != tile || view->m_sourceURL != source)
                       return;
                   // The same icon again, as the cache answers a repeated request, changes nothing.
                   const auto known = view->m_images.constFind(position);
                   // The key identifies shared image data, not equal pixels: an image loaded
                   // afresh has a new key and is stored and redrawn even if it looks the same.
                   if (known != view->m_images.constEnd() && known->cacheKey() == image.cacheKey())
                       return;
                   view->m_images.insert(position, image);
                   view->setNeedsDisplay();
               });
}

// Centres the icon and label as one block, with the origin rounded to whole points. In a 120 by
// 140 view with side 100 and font size 14, the label takes 15, x is 10 and y is 12.5 rounded to
// 13.
QRectF TileView::iconRect() const
{
    const QSizeF size = bounds().size();
    const double label = m_showText ? m_fontSize + 1 : 0;
    return {std::round((size.width() - m_side) / 2), std::round((size.height() - m_side - label) / 2), m_side, m_side};
}

QRectF TileView::cross() const
{
    const QRectF icon = iconRect();
    // Follows the side only between about 70 and 100: side 60 would give 13.8 and gets 16, side
    // 100 gives 23, and larger sides stay at 23.
    const double diameter = std::clamp(0.23 * m_side, 16.0, 23.0);
    const double reach = 0.13 * m_side;
    // The badge sits at the icon's leading top corner, so it moves to the right in right-to-left
    // languages. With side 100 its centre lies 13 in from both edges.
    const QPointF centre(m_language.isRTL() ? icon.right() - reach : icon.left() + reach, icon.top() + reach);
    return {centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter};
}

void TileView::wiggle()
{
    // Removed first in every case: this is how the wiggle stops when editing ends or motion is
    // off, and how a restart gets new timing.
    removeAnimation(wiggleKey());
    if (!m_editing || !Motion::isOn())
        return;
    // Angle times side stays at 2.5, so the edges of a larger tile swing no farther. Side 100
    // gives 0.025; below about 78 the limit of 0.032 holds. The first test keeps a zero side out
    // of the division.
    const double a = m_side < 1 ? kWiggleLimit : std::min(2.5 / m_side, kWiggleLimit);
    const TimingCurve curve = TimingCurve::easeInEaseOut();
    std::uniform_real_distribution<double> duration(kShortestWiggle, kLongestWiggle);
    std::uniform_real_distribution<double> phase(0.0, kLatestPhase);
    // The first and last values are the same, so the endless repeat has no jump.
    Animation animation = Animation::keyframes(
        LayerProperty::transform, {LayerTransform::rotated(-a), LayerTransform::rotated(a), LayerTransform::rotated(-a)},
        {0, 0.5, 1}, {curve, curve}, duration(m_random));
    animation.timeOffset = phase(m_random);
    animation.repeatForever = true;
    addAnimation(wiggleKey(), std::move(animation));
}

QImage TileView::dragImage() const
{
    // In a folder, position 0 is the first child's icon, not the tile's own, and a live icon must
    // be drawn for the current moment. Both are therefore drawn below, as is an application whose
    // icon hasn't arrived.
    if (!m_tile.isFolder() && !m_liveIcon) {
        if (const auto icon = m_images.constFind(0); icon != m_images.constEnd())
            return *icon;
    }
    const QSizeF size = iconRect().size();
    const double ratio = IconVault::kScale;
    QImage image((size * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    // A zero side gives a null image, on which a painter can't start.
    if (image.isNull())
        return image;
    // Set before the painter opens, so that the drawing below uses points and not pixels.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF rect = inset(QRectF(QPointF(), size), 0.09 * m_side);
    if (m_liveIcon) {
        m_liveIcon->draw(painter, rect, m_language, LiveIcon::Opacity::full, moment());
    } else if (m_tile.isFolder()) {
        drawFolder(painter, rect);
    } else {
        fillRounded(painter, rect, 0.2 * m_side, white(0.28));
    }
    return image;
}

LiveIcon::Moment TileView::moment() const
{
    // The animator's clock, so that a test sets the time a clock face shows.
    const qint64 milliseconds = qint64(std::llround(driver().clock().wallTime() * 1000));
    return {QDateTime::fromMSecsSinceEpoch(milliseconds), Motion::isOn()};
}

void TileView::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    const QRectF icon = iconRect();

    if (m_selected || m_hover || m_target) {
        // The drop-target plate reaches 4 points beyond the icon, the others stay 1 point inside
        // it. Where marks coincide, target wins over selection and selection over hover; hover
        // alone gets no outline.
        const QRectF rect = m_target ? inset(icon, -4) : inset(icon, 1);
        const double radius = 0.25 * m_side;
        QPainterPath shape;
        shape.addRoundedRect(rect, radius, radius);
        painter.fillPath(shape, white(m_target ? 0.31 : m_selected ? 0.23 : 0.09));
        if (m_target || m_selected) {
            painter.setPen(QPen(white(m_target ? 0.72 : 0.25), m_target ? 1.6 : 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(shape);
        }
    }

    const QRectF plate = inset(icon, 0.092 * m_side);
    const double scale = m_pressed ? 0.93 : m_target ? 0.87 : 1.0;
    // Taken off each side, which keeps the icon centred. Pressed with side 100 gives 3.5, so an
    // icon image is drawn 93 wide. Pressed wins over target.
    const double shrink = (1 - scale) * m_side / 2;
    // The order of the cases matters: a folder's image 0 is a child's icon, and a live icon takes
    // precedence over an image stored for the same tile.
    if (m_tile.isFolder()) {
        drawFolder(painter, inset(plate, shrink));
    } else if (m_liveIcon) {
        m_liveIcon->draw(painter, inset(plate, shrink), m_language,
                         m_pressed ? LiveIcon::Opacity::dimmed : LiveIcon::Opacity::full, moment());
    } else if (const auto image = m_images.constFind(0); image != m_images.constEnd()) {
        painter.setOpacity(m_pressed ? 0.74 : 1.0);
        painter.drawImage(inset(icon, shrink), *image);
        // The label and badge are drawn next with the same painter and would otherwise be dimmed
        // with a pressed icon.
        painter.setOpacity(1.0);
    } else {
        fillRounded(painter, plate, 0.185 * m_side, white(0.13));
    }

    if (m_showText)
        drawLabel(painter);
    if (m_editing && m_removable)
        drawBadge(painter);
    painter.restore();
}

void TileView::drawLabel(QPainter& painter) const
{
    const QRectF icon = iconRect();
    // The box overlaps the icon's lower edge slightly. With side 100 and the icon's bottom at 113,
    // 113 - 6.2 + 1 is 107.8, rounded to 108.
    const QRectF box(2, std::round(icon.bottom() - 0.062 * m_side + 1), bounds().width() - 4, m_fontSize + 7);
    // Under `paint` the device is the kept picture, which already carries the screen's ratio, so
    // the label is made at that resolution too.
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    m_labelPicture.update(m_label, m_fontSize, box.width(), ratio);
    m_labelPicture.draw(painter, box);
}

void TileView::drawBadge(QPainter& painter) const
{
    const QRectF circle = cross();
    const double d = circle.width();
    const QPointF centre = circle.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey(0.93, 0.98));
    painter.drawEllipse(circle);
    // Half the extent of the cross, in whole points: a diameter of 23 gives 4.37, rounded to 4, so
    // each stroke spans 8 points across and down.
    const double k = std::round(0.19 * d);
    QPen stroke(grey(0.12, 0.9), std::max(0.082 * d, 1.3));
    stroke.setCapStyle(Qt::RoundCap);
    painter.setPen(stroke);
    painter.drawLine(centre + QPointF(-k, -k), centre + QPointF(k, k));
    painter.drawLine(centre + QPointF(k, -k), centre + QPointF(-k, k));
}

void TileView::drawFolder(QPainter& painter, const QRectF& rect) const
{
    const double width = rect.width();
    QPainterPath shape;
    shape.addRoundedRect(rect, 0.225 * width, 0.225 * width);
    QLinearGradient fill(rect.topLeft(), rect.bottomLeft());
    fill.setColorAt(0, white(0.37));
    fill.setColorAt(1, white(0.16));
    painter.fillPath(shape, fill);
    painter.setPen(QPen(white(0.55), 0.8));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const double mini = 0.297 * width;
    // What three minis leave of the width, halved: 0.0545 of it on each side. The minis themselves
    // touch, with no gap between cells.
    const double margin = (width - 3 * mini) / 2;
    const bool mirrored = m_language.isRTL();
    // The hash has no fixed order, which is harmless: each cell comes from the key, and the cells
    // don't overlap.
    for (auto it = m_images.constBegin(); it != m_images.constEnd(); ++it) {
        const int position = it.key();
        if (position < 0 || position >= kFolderIcons)
            continue;
        const int row = position / 3;
        // Position 5 lies in row 1, column 2; mirrored, it moves to column 0.
        const int column = mirrored ? 2 - position % 3 : position % 3;
        painter.drawImage(QRectF(rect.left() + margin + column * mini, rect.top() + margin + row * mini, mini, mini), it.value());
    }
}

void TileView::setNeedsDisplay()
{
    // Only the flag is cleared. The old pixels stay in `m_picture` until the next `paint` replaces
    // them.
    m_pictureValid = false;
    Flipped::setNeedsDisplay();
}

void TileView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF box = bounds();
    if (box.isEmpty())
        return;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Rounded up so that a fractional size loses no edge: 100.3 points at ratio 2 are 200.6 pixels
    // and get 201.
    const QSize pixels(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio)));
    // A new size or a move to a screen with another ratio rebuilds the picture even when nothing
    // marked it.
    if (!m_pictureValid || m_picture.size() != pixels || m_picture.devicePixelRatio() != ratio) {
        m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        // When the allocation fails nothing is painted. The next paint tries again, since a null
        // image's size never equals the non-empty size wanted.
        if (m_picture.isNull())
            return;
        m_picture.setDevicePixelRatio(ratio);
        m_picture.fill(Qt::transparent);
        // Lives only inside this block, so it has finished with the picture before `drawInBands`
        // reads it.
        QPainter onPicture(&m_picture);
        // Band by band for the reason the picture is copied so: every fill stays on this thread.
        RowBands::paint(onPicture, QRectF(QPointF(), box.size()), [&] { draw(onPicture); });
        m_pictureValid = true;
    }
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    drawInBands(*painter, QPointF(), m_picture);
}

void TileView::drawInBands(QPainter& painter, const QPointF& at, const QImage& image)
{
    const double ratio = image.devicePixelRatio();
    const QRectF whole(at, QSizeF(image.size()) / ratio);
    // Bands meet seamlessly only where no row is mixed from two: unscaled, unturned, and on
    // whole pixel rows (a page turn moves pictures sideways only).
    const double top = painter.worldTransform().map(at).y() * ratio;
    // A top at 10.5 points is on the grid at ratio 2 (row 21) but not at ratio 1. The ratios must
    // match as well, so that one picture row fills exactly one device row.
    const bool rowsOnGrid = painter.worldTransform().type() <= QTransform::TxTranslate && top == std::round(top)
        && (!painter.device() || painter.device()->devicePixelRatioF() == ratio);
    if (!rowsOnGrid) {
        RowBands::draw(painter, at, image);
        return;
    }
    // Qt's raster engine shares a copy of more than 95 rows among threads; for pictures this
    // small the wake-ups cost more than the copy, and a busy machine makes them wait. In bands
    // of rows every copy stays on this thread.
    for (int top = 0; top < image.height(); top += kBandRows) {
        // The last band takes what is left: 280 rows make four bands of 64 and one of 24. The
        // target is in points and the source in pixels, so at ratio 2 the band from row 64 lands
        // 32 points down.
        const int rows = std::min(kBandRows, image.height() - top);
        painter.drawImage(QRectF(at.x(), at.y() + top / ratio, whole.width(), rows / ratio), image,
                          QRectF(0, top, image.width(), rows));
    }
}

}
