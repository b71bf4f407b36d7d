#pragma once

#include "view/Flipped.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

namespace tessera {

class Board;
class Language;

// The page indicator: one small white dot per page, the current one larger and opaque. A click on
// a dot, or in the slot around it, asks for that page through `choose`. Up to 60 pages, invisible
// buttons over the dots (kept here as records for the stage to expose) make the pages reachable
// for assistive technology.
class Dots : public Flipped {
public:
    // One invisible button: its frame in the view, the page it stands for, and its label.
    struct Button {
        QRectF frame;
        int tag = 0;
        QString label;

        bool operator==(const Button&) const = default;
    };

    static constexpr int kMaxButtons = 60;

    explicit Dots(Parent parent);

    std::function<void(int)> choose;

    int count() const { return m_count; }
    int page() const { return m_page; }
    bool rightToLeft() const { return m_rightToLeft; }
    const QList<Button>& buttons() const { return m_buttons; }

    // Takes the number of pages, the current page and the language's direction and texts.
    void update(int count, int page, const Language& language);
    // The same from a board: its pages, its page and its library's interface language.
    void update(const Board& board);
    using Flipped::update;

    // The width of one dot's slot: the view's width shared among the pages, at most 19.
    double slot() const;
    // The page a click at `x` (view coordinates) chooses, or -1.
    int pageAt(double x) const;
    // The action of the buttons.
    void selectPage(int tag);

    // One dot as drawn: its centre and diameter, and whether it is the current page.
    struct Dot {
        QPointF centre;
        double diameter = 0;
        bool current = false;

        bool operator==(const Dot&) const = default;
    };
    Dot dot(int page) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void layout() override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    // The slot position of a page: mirrored in right-to-left languages.
    int position(int page) const { return m_rightToLeft ? m_count - 1 - page : page; }

    int m_count = 1;
    int m_page = 0;
    QList<Button> m_buttons;
    bool m_rightToLeft = false;
};

}
