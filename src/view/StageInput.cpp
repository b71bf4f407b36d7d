// The stage's pointer input: which clicks go to a control in the scene and which the stage keeps,
// and the stage's own handling of clicks, the wheel, drags and activation.
#include "Stage.h"

#include "view/Dots.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/GlyphButton.h"
#include "view/QueryBar.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <algorithm>

namespace tessera {
namespace {

// As the desktop tests a point against a view: the top and left edges in, the others out.
bool inside(const QRectF& rect, const QPointF& point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

bool isControl(Stage::Route route)
{
    return route != Stage::Route::none && route != Stage::Route::stage;
}

}

Stage::Route Stage::route(const QPointF& point, const RouteFrames& frames)
{
    if (!inside(frames.bounds, point))
        return Route::none;
    if (frames.folderOpen) {
        if (inside(frames.folderTitle, point))
            return Route::folderTitle;
        if (frames.folderDotsShown && inside(frames.folderDots, point))
            return Route::folderDots;
        return Route::stage;
    }
    if (inside(frames.search, point))
        return frames.clearShown && inside(frames.clear, point) ? Route::clearButton : Route::searchField;
    if (inside(frames.settingsGlass, point))
        return Route::gear;
    if (frames.dotsShown && inside(frames.dots, point))
        return Route::dots;
    return Route::stage;
}

QRectF Stage::inStage(const Flipped* view, const QRectF& rect) const
{
    // Frames as laid out: a running zoom or fade moves no control's clickable area.
    QRectF result = rect;
    for (const QGraphicsItem* item = view; item && item != m_root; item = item->parentItem()) {
        if (const auto* flipped = dynamic_cast<const Flipped*>(item))
            result.translate(flipped->frame().topLeft());
        else
            result.translate(item->pos());
    }
    return result;
}

Stage::RouteFrames Stage::routeFrames() const
{
    RouteFrames frames;
    frames.bounds = m_root->bounds();
    frames.folderOpen = m_folderID.has_value();
    frames.folderTitle = inStage(m_folderTitleView, m_folderTitleView->bounds());
    frames.folderDotsShown = m_folderDots->isVisible();
    frames.folderDots = inStage(m_folderDots, m_folderDots->bounds());
    frames.search = inStage(m_search, m_search->bounds());
    frames.clearShown = !m_search->clear()->isHidden();
    frames.clear = inStage(m_search->clear(), m_search->clear()->bounds());
    frames.settingsGlass = inStage(m_settingsGlass, m_settingsGlass->bounds());
    frames.dotsShown = !m_dots->isHidden();
    frames.dots = inStage(m_dots, m_dots->bounds());
    return frames;
}

Stage::Route Stage::route(const QPointF& point) const
{
    return route(point, routeFrames());
}

bool Stage::sceneHasMouse(QMouseEvent* event)
{
    // The side that took the first button keeps the press until every button is up.
    if (event->type() == QEvent::MouseButtonPress && (event->buttons() & ~event->button()) == Qt::NoButton)
        m_sceneHasMouse = isControl(route(event->position()));
    return m_sceneHasMouse;
}

void Stage::mousePressEvent(QMouseEvent* event)
{
    if (sceneHasMouse(event)) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    event->accept();
}

void Stage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_sceneHasMouse && isControl(route(event->position()))) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
}

void Stage::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() != Qt::NoButton) {
        if (m_sceneHasMouse)
            QGraphicsView::mouseMoveEvent(event);
        else
            event->accept();
        return;
    }
    // Over a control the scene shows its pointer shape; elsewhere the stage's own shows.
    if (isControl(route(event->position()))) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    viewport()->unsetCursor();
    event->accept();
}

void Stage::mouseReleaseEvent(QMouseEvent* event)
{
    const bool scene = m_sceneHasMouse;
    if (event->buttons() == Qt::NoButton)
        m_sceneHasMouse = false;
    if (scene) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

void Stage::wheelEvent(QWheelEvent* event)
{
    // No control scrolls, and the stage never scrolls its scene.
    event->accept();
}

// Drags never reach the scene, whose search field would take a drop as text.
void Stage::dragEnterEvent(QDragEnterEvent* event)
{
    event->ignore();
}

void Stage::dragMoveEvent(QDragMoveEvent* event)
{
    event->ignore();
}

void Stage::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void Stage::dropEvent(QDropEvent* event)
{
    event->ignore();
}

bool Stage::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave)
        pointerLeft();
    return QGraphicsView::viewportEvent(event);
}

void Stage::pointerLeft()
{
    activeBoard()->setHoverID(std::nullopt);
}

void Stage::activate(const Tile&, Input) {}

void Stage::pageTo(int page, Input input)
{
    Board* board = activeBoard();
    const QList<QList<Tile>>& pages = board->pages();
    page = std::clamp(page, 0, std::max(int(pages.size()) - 1, 0));
    std::optional<QString> select;
    if (input == Input::keyboard && page < pages.size() && !pages.at(page).isEmpty())
        select = pages.at(page).first().id;
    board->turn(page, select, Board::Pace::animated);
}

void Stage::showMenu(const std::optional<Tile>&, const QPointF&) {}

}
