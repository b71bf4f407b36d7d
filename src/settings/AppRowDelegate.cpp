/*
 * Lays out, draws and hit-tests one row of the application list without a widget for it. Positions
 * are worked out left to right and mirrored in a last step; painting, clicks and tooltips share
 * the same rectangles, so a button is hit exactly where it is drawn. Row data is read from the
 * model at each paint, while fitted texts and tinted symbols are kept in two mutable hashes that
 * the const paint fills. A press is remembered until the release, and only a matching pair emits
 * clicked.
 */
#include "AppRowDelegate.h"

#include "model/Language.h"
#include "platform/Symbols.h"
#include "settings/AppListModel.h"
#include "settings/CatalogIcon.h"
#include "settings/SettingsStyle.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

#include <cmath>

namespace tessera {

namespace {

constexpr int kPadding = 6;
constexpr int kSpacing = 9;
constexpr int kTextSpacing = 2;
constexpr int kButtonSide = 20; // the hide button's frame is 20 wide; the reveal button matches it
constexpr double kSymbolSize = 13;
// The spacer between the texts and the buttons keeps its spacing on both sides.
constexpr int kTextGap = 2 * kSpacing;
// The most fitted texts kept; a screenful is about a dozen rows.
constexpr qsizetype kFittedLimit = 400;

// The centre of the icon, not of the whole row, so the divider's pixel does not count. With an
// icon side of 36, a row at top 0 gives 6 + 18 = 24, and a button 20 high starts at 14.
int middle(const QRect& row)
{
    return row.top() + kPadding + CatalogIcon::kSide / 2;
}

int contentLeft(const QRect& row)
{
    return row.left() + AppRowDelegate::kInset;
}

// One past the last content pixel, as left plus width is; QRect::right() would be one less. The
// divider therefore ends at this value minus 1.
int contentRight(const QRect& row)
{
    return row.left() + row.width() - AppRowDelegate::kInset;
}

// Positions before mirroring. In a row at left 0 and 400 wide the content ends at 388, so the
// visibility button starts at 368 and the reveal button at 368 - 9 - 20 = 339.
QRect logicalButton(AppRowDelegate::Button button, const QRect& row)
{
    const int top = middle(row) - kButtonSide / 2;
    const int visibilityLeft = contentRight(row) - kButtonSide;
    if (button == AppRowDelegate::Button::visibility)
        return {visibilityLeft, top, kButtonSide, kButtonSide};
    return {visibilityLeft - kSpacing - kButtonSide, top, kButtonSide, kButtonSide};
}

// Leading side as the window runs, whatever the text's own direction.
int leading(Qt::LayoutDirection direction)
{
    // Without AlignAbsolute Qt could swap left and right once more for a right-to-left painter and
    // undo the choice made here.
    return (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
}

// Callers pass the full title, not the shortened one, so cutting the text cannot change the
// direction it is drawn in.
int ownDirection(const QString& text)
{
    return text.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
}

}

// The tips are looked up once, so a delegate keeps the language it was made with. The model and
// the icons are held by reference and must outlive it.
AppRowDelegate::AppRowDelegate(const AppListModel& model, CatalogIcon& icons, const Language& language, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_icons(icons)
    , m_revealTip(language(Message::showInFinder))
    , m_hideTip(language(Message::hideApp))
    , m_showTip(language(Message::showApp))
{
}

QRect AppRowDelegate::iconRect(const QRect& row, Qt::LayoutDirection direction)
{
    const QRect logical(contentLeft(row), row.top() + kPadding, CatalogIcon::kSide, CatalogIcon::kSide);
    return QStyle::visualRect(direction, row, logical);
}

QRect AppRowDelegate::textRect(const QRect& row, Qt::LayoutDirection direction)
{
    // In a row at left 0 and 400 wide the text runs from 12 + 36 + 9 = 57 to 339 - 18 = 321, which
    // is 264 pixels. In a very narrow row the width stops at 0 instead of going negative.
    const int left = contentLeft(row) + CatalogIcon::kSide + kSpacing;
    const int right = logicalButton(Button::reveal, row).left() - kTextGap;
    const QRect logical(left, row.top() + kPadding, std::max(0, right - left), CatalogIcon::kSide);
    return QStyle::visualRect(direction, row, logical);
}

QRect AppRowDelegate::buttonRect(Button button, const QRect& row, Qt::LayoutDirection direction)
{
    return QStyle::visualRect(direction, row, logicalButton(button, row));
}

// The key holds the pixel ratio and the colour with its alpha, so another screen or palette gets
// its own picture. A null picture is kept too and not asked for again. The reference points into
// the hash: use it before the next call, which may insert and move the entries.
const QImage& AppRowDelegate::symbol(const QString& name, qreal pixelRatio, const QColor& color) const
{
    const QString key = name + u'/' + QString::number(pixelRatio) + u'/' + QString::number(color.rgba(), 16);
    auto found = m_symbols.find(key);
    if (found == m_symbols.end())
        found = m_symbols.insert(key, Symbols::tinted(name, kSymbolSize, QFont::Normal, pixelRatio, color));
    return *found;
}

void AppRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const AppListModel::Row& row = m_model.row(index.row());
    const QRect& rect = option.rect;
    const Qt::LayoutDirection direction = option.direction;
    const QPalette& colors = option.palette;
    const qreal ratio = painter->device()->devicePixelRatioF();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // No picture yet leaves the icon's place empty; the row is painted again when it arrives.
    if (const QImage* image = m_icons.image(row.shown, ratio))
        painter->drawImage(QRectF(iconRect(rect, direction)), *image);

    const QRect text = textRect(rect, direction);
    const QFont titleFont = SettingsStyle::body();
    const QFont pathFont = SettingsStyle::caption();
    const QFontMetrics titleMetrics(titleFont);
    const QFontMetrics pathMetrics(pathFont);
    const QString key = row.path + u'\n' + row.title;
    // The whole cache is dropped at the limit rather than its oldest entry, but not when this
    // row's text is already in it. A renamed application has a new key, so its old fitted title is
    // not reused.
    if (m_fitted.size() >= kFittedLimit && !m_fitted.contains(key))
        m_fitted.clear();
    Fitted& fitted = m_fitted[key];
    // A new entry has width -1, which no text rectangle has, so it is fitted at its first paint.
    if (fitted.width != text.width()) {
        fitted.width = text.width();
        fitted.title = titleMetrics.elidedText(row.title, Qt::ElideRight, text.width());
        fitted.path = pathMetrics.elidedText(row.path, Qt::ElideMiddle, text.width());
    }
    const int block = titleMetrics.height() + kTextSpacing + pathMetrics.height();
    const int top = middle(rect) - block / 2;
    const QRect titleLine(text.left(), top, text.width(), titleMetrics.height());
    // QRect::bottom() is top + height - 1, hence the 1 before the spacing.
    const QRect pathLine(text.left(), titleLine.bottom() + 1 + kTextSpacing, text.width(), pathMetrics.height());
    painter->setFont(titleFont);
    painter->setPen(SettingsStyle::primary(colors));
    // Drawn as plain text: a name is never read as markup.
    painter->drawText(titleLine, leading(direction) | Qt::AlignVCenter | Qt::TextSingleLine | ownDirection(row.title),
                      fitted.title);
    painter->setFont(pathFont);
    painter->setPen(SettingsStyle::secondary(colors));
    painter->drawText(pathLine, leading(direction) | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextForceLeftToRight,
                      fitted.path);

    const QColor ink = SettingsStyle::secondary(colors);
    const std::pair<Button, QString> buttons[] = {
        {Button::reveal, QStringLiteral("folder")},
        {Button::visibility, row.hidden ? QStringLiteral("eye.slash") : QStringLiteral("eye")},
    };
    for (const auto& [button, name] : buttons) {
        const QImage& picture = symbol(name, ratio, ink);
        if (picture.isNull())
            continue;
        // As a QRectF the frame has its true centre: a button from 339 to 359 is centred on 349,
        // where the integer QRect would say 348.
        const QRectF frame = buttonRect(button, rect, direction);
        const QSizeF natural = picture.deviceIndependentSize();
        painter->drawImage(QRectF(frame.center() - QPointF(natural.width() / 2, natural.height() / 2), natural), picture);
    }

    painter->setPen(QPen(SettingsStyle::separator(colors), 1));
    const int line = rect.top() + kRowHeight - 1;
    painter->drawLine(contentLeft(rect), line, contentRight(rect) - 1, line);
    painter->restore();
}

QSize AppRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

std::optional<AppRowDelegate::Button> AppRowDelegate::buttonAt(const QPoint& point, const QRect& row,
                                                               Qt::LayoutDirection direction) const
{
    // The gap of 9 between the buttons belongs to neither, so a click there is a click on the row.
    for (const Button button : {Button::reveal, Button::visibility})
        if (buttonRect(button, row, direction).contains(point))
            return button;
    return std::nullopt;
}

bool AppRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const std::optional<Button> under = buttonAt(mouse->position().toPoint(), option.rect, option.direction);
    if (type == QEvent::MouseButtonPress) {
        // Stored for a press beside the buttons as well, so that an earlier press cannot pair with
        // the coming release.
        m_pressedRow = index;
        m_pressed = under;
        return under.has_value();
    }
    // The second press of a double click arrives as this event and is not remembered, so the
    // release after it emits nothing: a quick double click acts once.
    if (type == QEvent::MouseButtonDblClick)
        return under.has_value();
    // The index is persistent: if the model is reset between press and release it turns invalid,
    // and the click is dropped.
    const bool acts = under && under == m_pressed && m_pressedRow == index;
    const bool wasPressed = m_pressed.has_value();
    m_pressed.reset();
    m_pressedRow = QPersistentModelIndex();
    if (acts)
        emit clicked(index.row(), *under);
    // A release that slid off its button is still consumed, as its press was.
    return acts || wasPressed;
}

bool AppRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const std::optional<Button> under = buttonAt(event->pos(), option.rect, option.direction);
    if (!under) {
        QToolTip::hideText();
        return true;
    }
    const QString tip = *under == Button::reveal ? m_revealTip : (m_model.row(index.row()).hidden ? m_showTip : m_hideTip);
    // Given the button's rectangle, Qt hides the tip once the cursor leaves the button.
    QToolTip::showText(event->globalPos(), tip, view->viewport(), buttonRect(*under, option.rect, option.direction));
    return true;
}

}
