// The stage's pointer input: which clicks go to a control in the scene and which the stage keeps,
// and the stage's own handling of clicks, long presses, page drags, the wheel, touchpad
// gestures, the extra buttons and activation.
#include "Stage.h"

#include "library/Library.h"
#include "model/Language.h"
#include "platform/KeyTable.h"
#include "view/Dots.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/GlyphButton.h"
#include "view/LauncherActions.h"
#include "view/Press.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QContextMenuEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tessera {
namespace {

// As the desktop tests a point against a view: the top and left edges in, the others out.
bool inside(const QRectF& rect, const QPointF& point)
{
    // QRectF::contains would take the far edges too. Here a rectangle from x 10 to 30 has 10 but
    // not 30, so two that touch never both claim a point.
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

bool isControl(Stage::Route route)
{
    // A point outside the bounds counts as the stage's, just like one on its background.
    return route != Stage::Route::none && route != Stage::Route::stage;
}

bool isPress(const QMouseEvent& event)
{
    // Qt sends a double click in place of the second press, so both types have to count as the
    // start of one.
    return event.type() == QEvent::MouseButtonPress || event.type() == QEvent::MouseButtonDblClick;
}

// Trackpad scrolling moves the pages this much faster than the fingers.
constexpr double kScrollGain = 1.7;
// Hover follows the pointer once it has moved this far.
constexpr double kHoverStep = 2;
// Deltas this small are noise.
constexpr double kLeastScroll = 0.01;

}

Stage::Route Stage::route(const QPointF& point, const RouteFrames& frames)
{
    if (!inside(frames.bounds, point))
        return Route::none;
    // An open folder hides the search field, gear and main dots from routing. Only its title and
    // its dots are controls then; all other points within the bounds go to the stage.
    if (frames.folderOpen) {
        if (inside(frames.folderTitle, point))
            return Route::folderTitle;
        if (frames.folderDotsShown && inside(frames.folderDots, point))
            return Route::folderDots;
        return Route::stage;
    }
    // The clear button is tested only within the search field, so a part of it reaching outside
    // would not respond. While it is hidden, its area belongs to the field.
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
    // The walk adds each origin up to the root, leaving out the root's own. A rectangle at (5, 5)
    // in a view at (10, 20), whose parent is at (100, 50) under the root, ends at (115, 75).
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
    // The frames are measured anew for each query, so routing follows the current layout and
    // whichever folder is open.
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
    // The side that took the first button keeps the press until every button is up. Controls
    // take only the left button: the others page, or ask for a menu, wherever they are pressed.
    if (isPress(*event) && (event->buttons() & ~event->button()) == Qt::NoButton)
        m_sceneHasMouse = event->button() == Qt::LeftButton && isControl(route(event->position()));
    return m_sceneHasMouse;
}

void Stage::mousePressEvent(QMouseEvent* event)
{
    if (sceneHasMouse(event)) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    buttonDown(*event);
}

// A double click is one more press.
void Stage::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (sceneHasMouse(event)) {
        QGraphicsView::mouseDoubleClickEvent(event);
        return;
    }
    buttonDown(*event);
}

void Stage::mouseMoveEvent(QMouseEvent* event)
{
    // With a button down, the move goes to the side that owns the press, even if the pointer has
    // since crossed into the other's area.
    if (event->buttons() != Qt::NoButton) {
        if (m_sceneHasMouse) {
            QGraphicsView::mouseMoveEvent(event);
            return;
        }
        event->accept();
        if (event->buttons() & Qt::LeftButton)
            mouseDragged(event->position());
        return;
    }
    // Hover is updated before the routing, so moving from a tile onto a control also clears the
    // tile's hover.
    mouseMoved(event->position());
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
    // The flag is read before it is cleared, so the release of the last button still reaches the
    // side that took the press.
    const bool scene = m_sceneHasMouse;
    if (event->buttons() == Qt::NoButton)
        m_sceneHasMouse = false;
    if (scene) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // The other buttons did their work on the press, so their releases are only accepted.
    if (event->button() == Qt::LeftButton)
        mouseUp(*event);
}

void Stage::wheelEvent(QWheelEvent* event)
{
    // No control scrolls, and the stage never scrolls its scene.
    event->accept();
    scrollWheel(*event);
}

// The menu comes with the right button's press; the event that follows it opens nothing, and
// the text fields show no menu of their own.
void Stage::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}

bool Stage::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    // Leaving clears the hover and still goes on to the base class, while a native gesture ends
    // here.
    case QEvent::Leave: pointerLeft(); break;
    case QEvent::NativeGesture:
        event->accept();
        nativeGesture(*static_cast<QNativeGestureEvent*>(event));
        return true;
    default: break;
    }
    return QGraphicsView::viewportEvent(event);
}

void Stage::pointerLeft()
{
    activeBoard()->setHoverID(std::nullopt);
}

bool Stage::rightToLeft() const
{
    return m_library.file().settings.language.isRTL();
}

double Stage::now() const
{
    return m_animator.clock().now();
}

TileView* Stage::tileView(const QPointF& point) const
{
    const Board* board = activeBoard();
    // The board looks tiles up in its own coordinates, so its origin on the stage is subtracted
    // first.
    return board->tile(point - inStage(board, board->bounds()).topLeft());
}

void Stage::buttonDown(QMouseEvent& event)
{
    event.accept();
    switch (event.button()) {
    case Qt::LeftButton: mouseDown(event); return;
    case Qt::RightButton: rightMouseDown(event.position()); return;
    // The back and forward buttons, the desktop's buttons 8 and 9.
    case Qt::BackButton: pageTo(activeBoard()->page() - 1, Input::pointer); return;
    case Qt::ForwardButton: pageTo(activeBoard()->page() + 1, Input::pointer); return;
    // The others are the window's.
    default: event.ignore(); return;
    }
}

void Stage::mouseDown(const QMouseEvent& event)
{
    const QPointF point = event.position();
    // Control with the left button asks for the menu, and does so ahead of every other meaning of
    // the click.
    if (KeyTable::inAppFlagsForQt(event.modifiers()) & EventFlag::kControl) {
        rightMouseDown(point);
        return;
    }
    if (m_renaming) {
        finishRename(RenameEnd::commit);
        return;
    }
    // The click that closes a folder must return without making a Press. By its release m_folderID
    // is empty, and mouseUp would take a background press as a request to dismiss the launcher.
    if (m_folderID && !inStage(m_folderGlass, m_folderGlass->bounds()).contains(point)) {
        closeFolder(Board::Pace::animated);
        return;
    }
    TileView* view = tileView(point);
    // The cross is in the tile's coordinates and counts only while a removable tile is being
    // edited. The click is used up even without a host, so it cannot start a drag.
    if (view && view->editing() && view->removable()
        && view->cross().contains(point - inStage(view, view->bounds()).topLeft())) {
        if (LauncherActions* host = this->host())
            host->confirmRemoval(view->tile());
        return;
    }
    if (!m_folderID)
        focusSearch();
    // While searching, the active result keeps its selection through a click.
    if (!isSearching())
        activeBoard()->setActiveID(std::nullopt);
    // A press whose release never came (the pointer let go elsewhere) goes with its look.
    dropPress();
    m_press = std::make_shared<Press>();
    m_press->point = point;
    m_press->previous = point;
    m_press->tile = view;
    // onTile is kept apart from the pointer. If the view is gone by the release, mouseUp still
    // knows the press began on a tile and does nothing, rather than treating it as a background
    // click.
    m_press->onTile = view != nullptr;
    if (!view)
        return;
    view->setPressed(true);
    // No hold timer starts while searching or already editing, so a long press there stays an
    // ordinary press.
    if (isSearching() || m_editing)
        return;
    const QPointer<Stage> self(this);
    const std::weak_ptr<Press> press = m_press;
    // The timer can outlast both the stage and the press, so it holds only weak references. It
    // acts only if its own press is still the current one and no tile drag has begun; a later
    // press is a different object and fails the comparison.
    m_press->hold = m_animator.clock().after(
        kHoldTime,
        [self, press] {
            if (self && !press.expired() && press.lock() == self->m_press && !self->m_drag)
                self->holdFired();
        },
        Clock::Precision::precise);
}

void Stage::holdFired()
{
    // The mark makes mouseUp return early. Without it, the release that ends the hold would reach
    // activate, which leaves the editing just started.
    m_press->held = true;
    if (TileView* view = m_press->tile)
        view->setPressed(false);
    setEditing(true);
}

void Stage::dropPress()
{
    if (!m_press)
        return;
    // Moving the pointer out empties m_press before the hold is cancelled and the look reset,
    // while the local copy keeps the press alive for both.
    const std::shared_ptr<Press> press = std::move(m_press);
    press->hold.cancel();
    if (TileView* view = press->tile)
        view->setPressed(false);
}

void Stage::rightMouseDown(const QPointF& point)
{
    if (m_renaming)
        finishRename(RenameEnd::commit);
    const TileView* view = tileView(point);
    // A point on no tile gives an empty tile, and the host is then asked for a menu without one.
    showMenu(view ? std::optional(view->tile()) : std::nullopt, point);
}

void Stage::mouseDragged(const QPointF& point)
{
    if (!m_press)
        return;
    // The distance is measured from where the press began and matters only until paging starts.
    // After that, small moves count as well, including those back towards the start.
    if (!m_press->paging && QLineF(point, m_press->point).length() <= kDragDistance)
        return;
    m_press->hold.cancel();
    if (m_press->onTile) {
        // Taking the press out of m_press ends it as a click: the later release finds none and
        // activates nothing. The local copy keeps it alive while the tile drag begins.
        const std::shared_ptr<Press> down = std::move(m_press);
        TileView* view = down->tile;
        if (!view)
            return;
        view->setPressed(false);
        beginTileDrag(*view, *down);
        return;
    }
    m_press->paging = true;
    Board* board = activeBoard();
    // Each move adds only what came since the last one counted. The first also brings the distance
    // covered before paging began: from 400 to 380 adds -20, then to 375 adds -5. Right to left
    // these become 20 and 5.
    const double delta = point.x() - m_press->previous.x();
    m_touch.add(rightToLeft() ? -delta : delta, now(), board->bounds().width());
    m_press->previous = point;
    board->scrub(m_touch.amount);
}

void Stage::mouseUp(const QMouseEvent& event)
{
    if (!m_press)
        return;
    // This second reference keeps the press readable after dropPress has emptied m_press and
    // cleared the pressed look.
    const std::shared_ptr<Press> press = m_press;
    dropPress();
    if (press->paging) {
        finishSwipe(PageMotion::End::released);
        return;
    }
    if (press->held)
        return;
    if (press->onTile) {
        TileView* view = press->tile;
        // The release must be over the tile that took the press, so sliding off it cancels the
        // click.
        if (!view || tileView(event.position()) != view)
            return;
        const Tile tile = view->tile();
        if (KeyTable::inAppFlagsForQt(event.modifiers()) & EventFlag::kCommand) {
            // A tile with no app entry falls through and is activated as if the key were not held.
            if (const std::optional<AppEntry> found = entry(tile.id)) {
                if (LauncherActions* host = this->host())
                    host->showInFinder(*found);
                return;
            }
        }
        activate(tile, Input::pointer);
        return;
    }
    // A click on the background ends editing first and takes another to dismiss. Within an open
    // folder it does nothing more.
    if (m_editing) {
        setEditing(false);
        return;
    }
    if (!m_folderID)
        if (LauncherActions* host = this->host())
            host->dismiss(LauncherActions::Dismissal::animated);
}

void Stage::mouseMoved(const QPointF& point)
{
    // The hover stays as it is during a drag, a press or an open menu.
    if (m_drag || m_press || m_hasMenu)
        return;
    // The distance runs from the last point accepted, so slow movement adds up: two steps of 1
    // reach 2, and the hover is updated.
    if (m_lastMouse && QLineF(*m_lastMouse, point).length() < kHoverStep)
        return;
    m_lastMouse = point;
    const TileView* view = tileView(point);
    activeBoard()->setHoverID(view ? std::optional(view->tile().id) : std::nullopt);
}

void Stage::scrollWheel(const QWheelEvent& event)
{
    // The reader sees every event, even those dropped during a rename, before the check below.
    const std::optional<ScrollSample> sample = m_scrolls.read(event, now());
    // A rename keeps the pages still; inertia never turns them.
    if (m_renaming || !sample)
        return;
    const QPointF d = sample->delta;
    // The larger axis decides, and a tie goes to the horizontal. Only that axis flips for right to
    // left: (-12, 5) gives -12, or 12 right to left, while (3, -8) gives -8 in both.
    const double delta = std::abs(d.x()) >= std::abs(d.y()) ? (rightToLeft() ? -d.x() : d.x()) : d.y();
    Board* board = activeBoard();
    // Precise scrolling with phases moves the pages along with the fingers. Other scrolling, and
    // any that comes during a tile drag, is counted into page steps further down.
    if (sample->kind == ScrollSample::Kind::precise && sample->phase != ScrollSample::Phase::none && !m_drag) {
        if (sample->phase == ScrollSample::Phase::began)
            m_touch.reset();
        if (std::abs(delta) > kLeastScroll) {
            // With the gain, a delta of 10 moves the pages by 17.
            m_touch.add(delta * kScrollGain, now(), board->bounds().width());
            board->setHoverID(std::nullopt);
            board->scrub(m_touch.amount);
            // Devices that send no end stop sending; the drag then ends on its own.
            const QPointer<Stage> self(this);
            // The token ties the timer to this gesture. If the touch has ended or another has
            // replaced it by then, the timer does nothing.
            const int token = m_touch.token;
            m_watchdog = m_animator.clock().after(
                kScrollWatchdog,
                [self, token] {
                    if (self && self->m_touch.active && self->m_touch.token == token)
                        self->finishSwipe(PageMotion::End::released);
                },
                Clock::Precision::precise);
        }
        if (sample->phase == ScrollSample::Phase::ended)
            finishSwipe(PageMotion::End::released);
        else if (sample->phase == ScrollSample::Phase::cancelled)
            finishSwipe(PageMotion::End::cancelled);
        return;
    }
    // The result is a signed number of pages, with 0 while there is not yet enough to turn one.
    // During a drag it goes to turnDragging instead of pageTo.
    const int result = m_touch.wheel(delta, sample->kind, now());
    if (result == 0)
        return;
    if (m_drag)
        turnDragging(result);
    else
        pageTo(board->page() + result, Input::pointer);
}

void Stage::nativeGesture(const QNativeGestureEvent& event)
{
    const GestureReader::Gesture gesture = m_gestures.read(event);
    // A gesture that is neither a swipe nor a spread is ignored.
    if (const auto* swiped = std::get_if<GestureReader::Swipe>(&gesture))
        swipe(swiped->deltaX);
    else if (const auto* step = std::get_if<GestureReader::Magnify>(&gesture))
        magnify(*step);
}

void Stage::swipe(double deltaX)
{
    // A finger drag that already pages keeps the pages.
    if (deltaX == 0 || m_touch.active)
        return;
    // The comparison works as an exclusive or: a deltaX of -3 goes one page on left to right and
    // one page back right to left, and a deltaX of 3 does the reverse.
    const int direction = (deltaX < 0) != rightToLeft() ? 1 : -1;
    pageTo(activeBoard()->page() + direction, Input::pointer);
}

void Stage::magnify(const GestureReader::Magnify& step)
{
    // A new spread starts from zero, which also clears the large negative amount left once the
    // last one had stepped.
    if (step.phase == GestureReader::Magnify::Phase::began)
        m_gestureAmount = 0;
    m_gestureAmount += step.magnification;
    if (m_gestureAmount <= kSpreadStep)
        return;
    // Far below zero, so that the rest of this spread cannot step back again.
    m_gestureAmount = -10;
    escapeStep();
}

void Stage::activate(const Tile& tile, Input input)
{
    if (m_drag)
        return;
    // While editing, activating any tile only leaves the mode; it takes another activation to open
    // or launch.
    if (m_editing) {
        setEditing(false);
        return;
    }
    if (tile.isFolder()) {
        openFolder(tile, input, Rename::none);
        return;
    }
    const std::optional<AppEntry> found = entry(tile.id);
    if (!found)
        return;
    if (LauncherActions* host = this->host())
        host->launch(*found, std::nullopt);
}

void Stage::pageTo(int page, Input input)
{
    Board* board = activeBoard();
    const QList<QList<Tile>>& pages = board->pages();
    // With three pages, 5 becomes 2 and -1 becomes 0. The inner max keeps the upper bound at 0
    // when there are no pages, since std::clamp needs its bounds in order.
    page = std::clamp(page, 0, std::max(int(pages.size()) - 1, 0));
    std::optional<QString> select;
    // Keyboard paging selects the first tile of the new page. Page 0 of an empty list passes the
    // clamp, so the size is checked before the page is read.
    if (input == Input::keyboard && page < pages.size() && !pages.at(page).isEmpty())
        select = pages.at(page).first().id;
    board->turn(page, select, Board::Pace::animated);
}

void Stage::finishSwipe(PageMotion::End end)
{
    if (!m_touch.active)
        return;
    Board* board = activeBoard();
    const int result = m_touch.finish(board->bounds().width(), now(), end);
    // A swipe that falls short turns to the page it is already on, which settles the pages after
    // scrubbing and keeps the selection.
    if (result != 0)
        pageTo(board->page() + result, Input::pointer);
    else
        board->turn(board->page(), board->activeID(), Board::Pace::animated);
}

void Stage::showMenu(const std::optional<Tile>& tile, const QPointF& point)
{
    LauncherActions* host = this->host();
    if (m_drag || !host)
        return;
    const std::unique_ptr<QMenu> menu = host->menu(tile, *this);
    // The press is dropped before the menu opens, so its hold timer cannot start editing behind
    // the menu.
    dropPress();
    m_hasMenu = true;
    const QPointer<Stage> self(this);
    // exec runs its own event loop until the menu closes. The stage may be destroyed in that time,
    // hence the guarded pointer before the flag is cleared.
    if (menu)
        menu->exec(viewport()->mapToGlobal(point.toPoint()));
    if (self)
        self->m_hasMenu = false;
}

}
