// Tile drags on the stage, from the press that starts one to the drop, bundles dropped from other
// applications, and the tile services that the tile menu uses to reveal and move a tile.
#include "Stage.h"

#include "library/Library.h"
#include "model/Grid.h"
#include "model/Landing.h"
#include "view/DragState.h"
#include "view/Glass.h"
#include "view/LauncherActions.h"
#include "view/Press.h"
#include "view/QueryBar.h"
#include "view/TileView.h"

#include <QBitmap>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineF>
#include <QMimeData>
#include <QPixmap>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <variant>

namespace tessera {
namespace {

// The edge zones that turn the page are this share of the board's width, within the bounds.
constexpr double kEdgeShare = 0.037;
constexpr double kLeastEdge = 24;
constexpr double kMostEdge = 52;
// Outside the folder's glass grown by this much, the pointer has left the folder.
constexpr double kFolderMargin = 6;
// Within this share of the icon's side from its centre, a tile is the drop target.
constexpr double kTargetReach = 0.31;

const QString kLeaveKey = QStringLiteral("out-");
const QString kOpenKey = QStringLiteral("in-");
const QString kTurnKey = QStringLiteral("turn-");
const QString kCooldownKey = QStringLiteral("cooldown");

QPixmap dragPixmap(const QImage& image, const QSizeF& size, double ratio)
{
    if (image.isNull())
        return QPixmap();
    QPixmap pixmap
        = QPixmap::fromImage(image.scaled((size * ratio).toSize(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Without a compositing manager Qt's drag window on X11 cannot be translucent: it paints the
// palette's base beneath the picture and counts on a shape cut from the picture's alpha, which the
// window never got here, so the icon showed on a white square. The shape is set here once the loop
// has shown the window, from every pixel that is not fully transparent, as Qt's own would be; with
// a compositing manager it only cuts away what was invisible, and the soft edges stay translucent.
void shapeDragWindow(const QPixmap& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    const QSize size = picture.deviceIndependentSize().toSize();
    QBitmap mask = picture.mask();
    if (mask.size() != size)
        mask = QBitmap::fromPixmap(mask.scaled(size));
    const QRegion shape(mask);
    const QWindowList windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (window->inherits("QShapedPixmapWindow") && window->size() == size)
            window->setMask(shape);
    }
}

}

// Qt's drag loop eats the wheel while it runs. This filter, installed after the loop's own, runs
// first and hands the wheel to the stage, which turns the pages by it.
class Stage::DragWheel final : public QObject {
public:
    explicit DragWheel(Stage& stage) : m_stage(&stage) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel || !m_stage || !m_stage->m_drag)
            return false;
        m_stage->scrollWheel(*static_cast<QWheelEvent*>(event));
        return true;
    }

private:
    QPointer<Stage> m_stage;
};

std::optional<AppEntry> Stage::entry(const QString& id) const
{
    const Catalog& catalog = m_library.catalog();
    const auto found = catalog.constFind(id);
    if (found == catalog.constEnd())
        return std::nullopt;
    // During a search the copy whose name matched comes first; a folder's children search nothing.
    return found->resolving(m_folderID ? QString() : query());
}

void Stage::locate(const QString& id, Expand expand)
{
    const Grid& grid = m_library.file().layout.grid;
    const std::optional<Tile> parent = grid.parent(id);
    const QString target = parent ? parent->id : id;
    const std::optional<TilePlace> place = grid.location(target);
    if (!place)
        return;
    closeFolder(Board::Pace::immediate);
    m_search->reset(true);
    m_lastPage = int(place->page);
    reload();
    m_board->setActiveID(target);
    if (!parent || expand == Expand::none)
        return;
    const qsizetype index = parent->children.indexOf(id);
    if (index < 0)
        return;
    openFolder(*parent, Input::pointer, Rename::none);
    m_contents->turn(int(index / folderCapacity()), id, Board::Pace::immediate);
}

void Stage::move(const QString& id, const Landing& landing)
{
    const ArrangementState& layout = m_library.file().layout;
    const std::optional<Grid> moved = layout.grid.moving(id, landing, layout.size.capacity());
    if (!moved)
        return;
    closeFolder(Board::Pace::immediate);
    m_search->reset(true);
    m_library.update([&moved](ArrangementState& state) { state.grid = *moved; });
    locate(id, Expand::none);
}

void Stage::beginTileDrag(TileView& view, const Press& down)
{
    const Tile tile = view.tile();
    // A folder can only be rearranged, and a search rearranges nothing.
    if (tile.isFolder() && isSearching())
        return;
    auto* data = new QMimeData;
    data->setData(DragState::type(), tile.id.toUtf8());
    // Copy, and for an application a link too: a file manager offered a move would move the
    // installed bundle, and the stage itself answers every drag with a copy.
    Qt::DropActions actions = Qt::CopyAction;
    if (const std::optional<AppEntry> found = entry(tile.id); found && !found->copies.isEmpty()) {
        data->setUrls({found->copies.first().url});
        actions |= Qt::LinkAction;
    }
    const QRectF icon = inStage(&view, view.iconRect());
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(dragPixmap(view.dragImage(), icon.size(), devicePixelRatioF()));
    drag->setHotSpot((down.point - icon.topLeft()).toPoint());
    prepareDrag(tile);

    // Armed before the loop and installed once it runs, so that the filter comes before the loop's,
    // and the drag's window, which the loop shows, gets its shape.
    const QPointer<Stage> self(this);
    std::unique_ptr<DragWheel> wheel;
    Clock::Timer arm = clock().after(
        0,
        [self, &wheel, picture = drag->pixmap()] {
            if (!self)
                return;
            shapeDragWindow(picture);
            wheel = std::make_unique<DragWheel>(*self);
            QCoreApplication::instance()->installEventFilter(wheel.get());
        },
        Clock::Precision::precise);
    const Qt::DropAction action = m_setup.drags->run(drag, actions);
    arm.cancel();
    wheel.reset();
    if (self)
        dragEnded(action);
}

void Stage::prepareDrag(const Tile& tile)
{
    m_drag = std::make_unique<DragState>(tile, *this);
    Board* board = activeBoard();
    board->setActiveID(std::nullopt);
    board->setHoverID(std::nullopt);
    board->preview(std::nullopt, tile.id, Board::Pace::immediate);
}

void Stage::dragTo(const QPointF& point)
{
    if (!m_drag || m_drag->searchOnly)
        return;
    DragState& drag = *m_drag;
    drag.lastPosition = point;
    Board* board = activeBoard();
    const QPointF at = point - inStage(board, board->bounds()).topLeft();
    const double x = at.x();
    const double y = at.y();
    const Metrics m = board->metrics();
    const double width = board->bounds().width();
    const double edge = std::clamp(kEdgeShare * width, kLeastEdge, kMostEdge);
    const QPointer<Stage> self(this);

    if (m_folderID && !inStage(m_folderGlass, m_folderGlass->bounds())
                           .adjusted(-kFolderMargin, -kFolderMargin, kFolderMargin, kFolderMargin)
                           .contains(point)) {
        m_contents->setTargetID(std::nullopt);
        drag.schedule(kLeaveKey + *m_folderID, DragState::kLeaveFolder, [self] {
            if (!self || !self->m_drag)
                return;
            self->closeFolder(Board::Pace::animated);
            self->m_drag->landing.reset();
            self->m_drag->preview.reset();
            self->dragTo(self->m_drag->lastPosition);
        });
        const QPointF onMain = point - inStage(m_board, m_board->bounds()).topLeft();
        const qsizetype count = m_board->current().size();
        propose(Landing::slot(m_board->page(), std::min<qsizetype>(m_board->metrics().nearest(onMain), count)));
        return;
    }

    const int page = board->page();
    const qsizetype pages = board->pages().size();
    const bool forward
        = page + 1 < pages || (board == m_board && page == qsizetype(drag.original.pages.size()) - 1);
    const double d = m.rightToLeft ? width - x : x;
    int direction = 0;
    if (page > 0 && d < edge)
        direction = -1;
    else if (d > width - edge && forward)
        direction = 1;
    const qsizetype count = board->current().size();
    const qint64 folderStart = qint64(page) * folderCapacity();

    if (direction != 0) {
        if (drag.timerKey != kCooldownKey)
            drag.schedule(kTurnKey + QString::number(direction), DragState::kTurnPage, [self, direction] {
                if (self)
                    self->turnDragging(direction);
            });
        const qsizetype k = direction < 0 ? 0 : count;
        propose(m_folderID ? Landing::folder(*m_folderID, folderStart + k) : Landing::slot(page, k));
        return;
    }

    const int nearest = m.nearest(at);
    const QRectF cell = m.cell(nearest);
    const bool after = m.rightToLeft ? x < cell.center().x() : x >= cell.center().x();
    qsizetype insertion = y > m.grid.bottom() ? count : std::min<qsizetype>(after ? nearest + 1 : nearest, count);
    if (y < m.grid.top())
        insertion = 0;

    if (m_folderID) {
        drag.cancelTimer();
        propose(Landing::folder(*m_folderID, folderStart + insertion));
        return;
    }

    const QPointF centre(cell.center().x(), cell.center().y() - (m.labels ? m.fontSize / 2 : 0));
    const double distance = QLineF(at, centre).length();
    const QList<Tile> tiles = drag.preview ? *drag.preview : board->current();
    if (!drag.tile.isFolder() && nearest >= 0 && nearest < tiles.size() && distance < kTargetReach * m.side) {
        const Tile target = tiles.at(nearest);
        if (target.id == drag.tile.id) {
            if (drag.preview)
                return;
        } else if (target.isFolder()) {
            drag.schedule(kOpenKey + target.id, DragState::kOpenFolder, [self, target] {
                if (!self || !self->m_drag)
                    return;
                self->openFolder(target, Input::pointer, Rename::none);
                self->m_drag->landing.reset();
                self->m_drag->preview.reset();
                self->dragTo(self->m_drag->lastPosition);
            });
            propose(Landing::folder(target.id, target.children.size()));
            return;
        } else {
            drag.cancelTimer();
            const Message name = m_library.proposedName(drag.tile.id, target.id);
            propose(Landing::pair(target.id, m_library.file().settings.language(name), name));
            return;
        }
    }
    drag.cancelTimer();
    propose(Landing::slot(page, insertion));
}

void Stage::propose(const Landing& landing)
{
    if (!m_drag || m_drag->landing == landing)
        return;
    DragState& drag = *m_drag;
    drag.landing = landing;
    drag.result = drag.original.moving(drag.tile.id, landing, m_library.file().layout.size.capacity());
    Board* board = activeBoard();
    const bool main = board == m_board;
    std::optional<QString> target;
    std::optional<QList<Tile>> preview;
    if (const auto* slot = std::get_if<Landing::Slot>(&landing.value)) {
        if (main && drag.result && slot->page < drag.result->pages.size())
            preview = drag.result->pages.at(slot->page);
    } else if (const auto* folder = std::get_if<Landing::Folder>(&landing.value)) {
        if (main) {
            // A targeted folder keeps the page as it is.
            target = folder->id;
            preview = drag.preview;
        } else if (drag.result) {
            if (const std::optional<TilePlace> place = drag.result->location(folder->id)) {
                QList<Tile> children;
                for (const QString& id : drag.result->pages.at(place->page).at(place->index).children)
                    children.append(Tile::app(id));
                const QList<QList<Tile>> pages = groups(children, folderCapacity());
                if (board->page() < pages.size())
                    preview = pages.at(board->page());
            }
        }
    } else if (const auto* pair = std::get_if<Landing::Pair>(&landing.value)) {
        target = pair->target;
        preview = drag.preview;
    }
    board->setTargetID(target);
    drag.preview = preview;
    board->preview(preview, drag.tile.id, Board::Pace::animated);
}

void Stage::turnDragging(int direction)
{
    if (!m_drag || m_drag->searchOnly)
        return;
    DragState& drag = *m_drag;
    Board* board = activeBoard();
    const int page = board->page() + direction;
    if (page < 0)
        return;
    const QList<QList<Tile>>& original = drag.original.pages;
    if (board == m_board && page == original.size() && page == board->pages().size()) {
        // A tile alone on the last page would only move to a new page of its own.
        const bool alone = page > 0 && original.at(page - 1).size() == 1 && original.at(page - 1).first().id == drag.tile.id;
        if (alone)
            return;
        board->appendEmptyPage();
    }
    if (page >= board->pages().size())
        return;
    drag.landing.reset();
    drag.result.reset();
    drag.preview.reset();
    board->preview(std::nullopt, drag.tile.id, Board::Pace::immediate);
    board->turn(page, std::nullopt, Board::Pace::animated);
    board->preview(std::nullopt, drag.tile.id, Board::Pace::immediate);
    const qsizetype count = board->current().size();
    propose(m_folderID ? Landing::folder(*m_folderID, qint64(page) * folderCapacity() + count)
                       : Landing::slot(page, count));
    // A pointer still resting at the edge turns again after the pause and the edge's wait.
    const QPointer<Stage> self(this);
    const QPointF position = drag.lastPosition;
    drag.schedule(kCooldownKey, DragState::kCooldown, [self, position] {
        if (self && self->m_drag && self->m_drag->lastPosition == position)
            self->dragTo(position);
    });
}

void Stage::finishDrag(Drop drop)
{
    if (!m_drag)
        return;
    const std::unique_ptr<DragState> drag = std::move(m_drag);
    drag->timer.cancel();
    m_board->setTargetID(std::nullopt);
    m_contents->setTargetID(std::nullopt);
    const Grid& current = m_library.file().layout.grid;
    // A layout changed meanwhile (a rescan, another window) is never overwritten by a stale one.
    if (drop == Drop::accepted && drag->result && current == drag->original) {
        const Grid& result = *drag->result;
        const std::optional<Tile> holder = result.parent(drag->tile.id);
        const QString key = holder ? holder->id : drag->tile.id;
        const std::optional<TilePlace> place = result.location(key);
        m_lastPage = place ? int(place->page) : m_board->page();
        if (m_folderID && (!holder || holder->id != *m_folderID))
            closeFolder(Board::Pace::immediate);
        m_library.update([&result](ArrangementState& state) { state.grid = result; });
        reload();
        // The folder a pair made, as the stored layout holds it, which reconciling may have changed.
        if (holder && std::holds_alternative<Landing::Pair>(drag->landing->value)) {
            const Grid& stored = m_library.file().layout.grid;
            if (const std::optional<TilePlace> made = stored.location(holder->id)) {
                const Tile folder = stored.pages.at(made->page).at(made->index);
                if (folder.isFolder())
                    openFolder(folder, Input::pointer, Rename::none);
            }
        }
        return;
    }
    m_lastPage = drag->startingPage;
    if (m_folderID && m_folderID != drag->startingFolder)
        closeFolder(Board::Pace::immediate);
    reload();
    if (!drag->startingFolder)
        return;
    const std::optional<Tile> folder = [&]() -> std::optional<Tile> {
        const Grid& stored = m_library.file().layout.grid;
        const std::optional<TilePlace> place = stored.location(*drag->startingFolder);
        if (!place)
            return std::nullopt;
        return stored.pages.at(place->page).at(place->index);
    }();
    if (!folder || !folder->isFolder())
        return;
    if (!m_folderID)
        openFolder(*folder, Input::pointer, Rename::none);
    m_contents->turn(drag->startingFolderPage, std::nullopt, Board::Pace::immediate);
}

QList<QUrl> Stage::externalURLs(const QMimeData& data)
{
    QList<QUrl> bundles;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        // A folder's URL may end in a slash; its extension is the last name's.
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
            path.chop(1);
        if (QFileInfo(path).suffix().toLower() == QLatin1String("app"))
            bundles.append(url);
    }
    return bundles;
}

bool Stage::ownDrag(const QDropEvent& event) const
{
    return m_setup.drags->source(event) == this;
}

bool Stage::dragUpdated(const QDropEvent& event)
{
    if (!ownDrag(event))
        return !externalURLs(*event.mimeData()).isEmpty();
    if (!m_drag || m_drag->searchOnly)
        return false;
    dragTo(event.position());
    return true;
}

void Stage::dragExited()
{
    if (!m_drag)
        return;
    DragState& drag = *m_drag;
    drag.cancelTimer();
    drag.landing.reset();
    drag.result.reset();
    drag.preview.reset();
    Board* board = activeBoard();
    board->setTargetID(std::nullopt);
    board->preview(std::nullopt, drag.tile.id, Board::Pace::animated);
}

bool Stage::dropped(const QDropEvent& event)
{
    if (!ownDrag(event)) {
        const QList<QUrl> bundles = externalURLs(*event.mimeData());
        if (bundles.isEmpty())
            return false;
        m_library.addSources(bundles);
        return true;
    }
    if (!m_drag || m_drag->searchOnly)
        return false;
    dragTo(event.position());
    m_drag->completed = m_drag->result.has_value();
    return m_drag->completed;
}

void Stage::dragEnded(Qt::DropAction action)
{
    if (!m_drag)
        return;
    const bool completed = m_drag->completed;
    finishDrag(completed ? Drop::accepted : Drop::refused);
    // Another application took the tile.
    if (action != Qt::IgnoreAction && !completed)
        if (LauncherActions* host = this->host())
            host->dismiss(LauncherActions::Dismissal::animated);
}

namespace {

// Every answer is an explicit copy; a drag that offers none is refused.
void answer(QDropEvent& event, bool taken)
{
    if (!taken || !(event.possibleActions() & Qt::CopyAction)) {
        event.ignore();
        return;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
}

}

// Drags never reach the scene, whose search field would take a drop as text.
void Stage::dragEnterEvent(QDragEnterEvent* event)
{
    answer(*event, dragUpdated(*event));
}

void Stage::dragMoveEvent(QDragMoveEvent* event)
{
    answer(*event, dragUpdated(*event));
}

void Stage::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
    dragExited();
}

void Stage::dropEvent(QDropEvent* event)
{
    if (!(event->possibleActions() & Qt::CopyAction)) {
        event->ignore();
        return;
    }
    answer(*event, dropped(*event));
}

}
