/*
 * Opens a menu of arrangements under a capsule button and has the library apply the chosen one.
 * The constructor makes one action for each arrangement. The capsule comes from GlassButton, while
 * the size and the content are worked out here to make room for a chevron, mirrored for
 * right-to-left layouts.
 */
#include "PickerMenu.h"

#include "library/Library.h"
#include "model/Language.h"
#include "settings/SettingsStyle.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace tessera {

namespace {
constexpr int kPadding = 12;
constexpr int kChevronWidth = 7;
constexpr int kChevronGap = 8;
}

PickerMenu::PickerMenu(Library& library, const Language& language, QWidget* parent)
    : GlassButton(language(Message::arrangeBy), parent)
    , m_library(library)
    , m_menu(new QMenu(this))
{
    for (const Arrangement mode : allArrangements()) {
        QAction* action = m_menu->addAction(language(label(mode)));
        action->setObjectName(rawValue(mode));
        // `mode` is captured by value, as the loop variable is gone by the time an action is
        // triggered.
        connect(action, &QAction::triggered, this, [this, mode] { m_library.arrange(mode); });
    }
    connect(this, &PickerMenu::clicked, this, &PickerMenu::openMenu);
}

QSize PickerMenu::sizeHint() const
{
    // A text 60 pixels wide gives 60 + 24 + 8 + 7 = 99, using this file's padding of 12; the
    // height is the plain button's.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kPadding + kChevronGap + kChevronWidth, GlassButton::sizeHint().height()};
}

void PickerMenu::openMenu()
{
    m_menu->setLayoutDirection(layoutDirection());
    const QPoint corner = layoutDirection() == Qt::RightToLeft ? rect().bottomRight() : rect().bottomLeft();
    QPoint at = mapToGlobal(corner);
    // popup takes the menu's top left corner, so its width is subtracted to line up the right
    // edges: a corner at 300 and a menu 120 wide give 180.
    if (layoutDirection() == Qt::RightToLeft)
        at.rx() -= m_menu->sizeHint().width();
    m_menu->popup(at);
}

// The title at the leading side and an up-and-down chevron at the trailing side, as a menu
// button shows that it opens a list.
void PickerMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor ink = paintCapsule(painter);
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    const QRect content = rect().adjusted(kPadding, 0, -kPadding, 0);
    painter.setPen(ink);
    painter.setFont(font());
    // The side is already chosen above, and AlignAbsolute stops Qt from mirroring it a second
    // time.
    painter.drawText(content, (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter | Qt::TextSingleLine,
                     text());
    const qreal x = rightToLeft ? content.left() + kChevronWidth / 2.0 : content.right() - kChevronWidth / 2.0;
    const qreal y = height() / 2.0;
    const qreal half = kChevronWidth / 2.0;
    QPainterPath chevron;
    // Two open strokes, 4 pixels apart. In a height of 28 the upper one rises from 12 to 8.5 and
    // the lower one falls from 16 to 19.5.
    chevron.moveTo(x - half, y - 2);
    chevron.lineTo(x, y - 2 - half);
    chevron.lineTo(x + half, y - 2);
    chevron.moveTo(x - half, y + 2);
    chevron.lineTo(x, y + 2 + half);
    chevron.lineTo(x + half, y + 2);
    painter.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(chevron);
}

}
