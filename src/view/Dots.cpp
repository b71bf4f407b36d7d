/*
 * Draws a centred row of page dots and turns a click into a page number. `update` stores the
 * count, page and direction, and `slot` gives the one width from which dots, button frames and hit
 * testing are all derived, so they stay aligned. A click changes nothing here: `choose` is told,
 * and the current dot moves with the next `update`.
 */
#include "Dots.h"

#include "library/Library.h"
#include "model/Language.h"
#include "view/Board.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessera {

Dots::Dots(Parent parent) : Flipped(parent)
{
    setAcceptedMouseButtons(Qt::LeftButton);
}

// In a view 400 wide, 10 pages get 19 each and 40 pages get 10. The lower bound of one avoids
// dividing by zero.
double Dots::slot() const
{
    return std::min(bounds().width() / std::max(m_count, 1), 19.0);
}

void Dots::update(int count, int page, const Language& language)
{
    m_rightToLeft = language.isRTL();
    m_count = count;
    m_page = page;
    setHidden(m_count < 2);
    if (m_buttons.size() != m_count) {
        m_buttons.clear();
        if (m_count <= kMaxButtons) {
            for (int tag = 0; tag < m_count; ++tag)
                m_buttons.append({QRectF(), tag, QString()});
        }
    }
    // Labels are renewed on each update because the language may change while the count does not;
    // tag 0 is labelled as page 1.
    for (Button& button : m_buttons)
        button.label = language(Message::page, button.tag + 1);
    setNeedsLayout();
    setNeedsDisplay();
}

void Dots::update(const Board& board)
{
    update(int(board.pages().size()), board.page(), board.library().file().settings.language);
}

void Dots::layout()
{
    const double s = slot();
    const double middle = bounds().width() / 2;
    const double height = bounds().height();
    // With three pages in a width of 400, page 0's slot runs from 171.5 to 190.5 and its dot is
    // centred at 181.
    for (Button& button : m_buttons)
        button.frame = QRectF(middle + (position(button.tag) - m_count / 2.0) * s, 0, s, height);
}

Dots::Dot Dots::dot(int page) const
{
    const double s = slot();
    const double x0 = bounds().width() / 2 - (m_count - 1) * s / 2;
    const bool current = page == m_page;
    // Once slots are narrower than about 11, both kinds of dot shrink to 62% of the slot and
    // differ only in opacity.
    return {{x0 + position(page) * s, bounds().height() / 2}, std::min(current ? 8.0 : 7.0, 0.62 * s), current};
}

void Dots::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    if (m_count <= 0)
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (int page = 0; page < m_count; ++page) {
        const Dot shown = dot(page);
        painter->setBrush(QColor::fromRgbF(1, 1, 1, shown.current ? 1.0f : 0.4f));
        const double radius = shown.diameter / 2;
        painter->drawEllipse(shown.centre, radius, radius);
    }
}

int Dots::pageAt(double x) const
{
    const double s = slot();
    // A view without width has no slots to click.
    if (!(s > 0))
        return -1;
    const double index = std::floor(m_count / 2.0 + (x - bounds().width() / 2) / s);
    // Checked before the conversion, as a far-off value might not fit an int.
    if (index < 0 || index > m_count - 1)
        return -1;
    const int i = int(index);
    return m_rightToLeft ? m_count - 1 - i : i;
}

void Dots::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    event->accept();
    const int page = pageAt(event->pos().x());
    if (page < 0)
        return;
    if (const auto block = choose)
        block(page);
}

void Dots::selectPage(int tag)
{
    if (const auto block = choose)
        block(tag);
}

}
