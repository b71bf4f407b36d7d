/*
 * Keeps a strip of page slots filled with tile views and moves it to show one page. `display`
 * replaces the pages and `turn` changes the page; both raise `m_transition` and hand over to
 * `position`, which alone creates, places and deletes views. The marks are stored as tile ids, so
 * they can name a tile that has no view at the moment. `tile` and `preview` only look up the views
 * that `position` left in `m_views`.
 */
#include "Board.h"

#include "library/IconVault.h"
#include "library/Library.h"
#include "view/Motion.h"
#include "view/SystemFont.h"
#include "view/TileView.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace tessera {
namespace {

// Beyond the icon square, the hit area reaches this far sideways and up and down.
constexpr double kHitSlackX = 2;
constexpr double kHitSlackY = 1;
// Below the icon, a shown label adds its font size and this much.
constexpr double kHitLabelExtra = 7;
// A label this much narrower than its tile or wider shows as a tooltip.
constexpr double kTooltipMargin = 5;

}

Board::Board(Library& library, IconVault& vault, Nesting nesting, Parent parent)
    : Flipped(parent)
    , m_strip(new Flipped(this))
    , m_nested(nesting == Nesting::nested)
    , m_library(library)
    , m_vault(vault)
{
    // The neighbour pages' views are live in the slots on either side, so without the clip they
    // would show beside the board.
    setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    setAcceptedMouseButtons(Qt::NoButton);
    m_strip->setAcceptedMouseButtons(Qt::NoButton);
}

Board::~Board() = default;

void Board::appendEmptyPage()
{
    m_pages.append(QList<Tile>());
}

// The range is checked here because `setPage` stores its number unchecked.
QList<Tile> Board::current() const
{
    return m_page >= 0 && m_page < m_pages.size() ? m_pages.at(m_page) : QList<Tile>();
}

Metrics Board::metrics() const
{
    const LibraryFile& file = m_library.file();
    return Metrics(bounds(), file.layout.size, m_nested, file.settings);
}

bool Board::rightToLeft() const
{
    return m_library.file().settings.language.isRTL();
}

// With three pages 1000 wide, page 0 lies at 0, or at 2000 in right-to-left languages. There the
// offset also depends on the number of pages, so a change of the count shifts each slot.
double Board::pageX(int page) const
{
    const double width = bounds().width();
    return rightToLeft() ? width * (lastPage() - page) : width * page;
}

// The old view is unmarked before the new id is stored. An id without a live view is still kept:
// for the selection, `position` marks the view once it is made.
void Board::setMark(std::optional<QString>& mark, const std::optional<QString>& id, void (TileView::*set)(bool))
{
    if (mark)
        if (TileView* view = m_views.value(*mark))
            (view->*set)(false);
    mark = id;
    if (mark)
        if (TileView* view = m_views.value(*mark))
            (view->*set)(true);
}

void Board::setActiveID(const std::optional<QString>& id)
{
    setMark(m_activeID, id, &TileView::setSelected);
}

void Board::setHoverID(const std::optional<QString>& id)
{
    setMark(m_hoverID, id, &TileView::setHover);
}

void Board::setTargetID(const std::optional<QString>& id)
{
    // The same target again keeps its plate and does not pop anew.
    if (m_targetID && m_targetID != id)
        if (TileView* view = m_views.value(*m_targetID))
            view->setTarget(false);
    m_targetID = id;
    if (m_targetID)
        if (TileView* view = m_views.value(*m_targetID))
            view->setTarget(true);
}

void Board::display(const QList<QList<Tile>>& pages, int page, const std::optional<QString>& select, const QString& query)
{
    m_query = query;
    // Raised before the animations are removed, so the completion of a running turn finds its
    // token stale whenever it runs.
    ++m_transition;
    m_strip->removeAllAnimations();
    m_pages = pages.isEmpty() ? QList<QList<Tile>>{QList<Tile>()} : pages;
    // For three pages, a request for page 7 gives 2 and one for -1 gives 0.
    m_page = std::max(std::min(page, int(m_pages.size()) - 1), 0);
    setActiveID(select);
    setHoverID(std::nullopt);
    setTargetID(std::nullopt);
    position(std::nullopt, Origin::rest);
    // A copy is called, so a callback may assign `onPage` anew without destroying the function
    // that is running.
    if (const auto block = onPage)
        block();
}

// The caller must first check that the id has no view: the insert would replace the entry, and the
// earlier view would stay on the strip where `position` no longer finds it. Frame, font and marks
// are left for `position` to set.
TileView* Board::make(const Tile& tile)
{
    auto* view = new TileView(tile, m_library.title(tile), m_strip);
    // Both hold the board and the view weakly: either may be gone when assistive technology asks.
    view->activate = [board = QPointer<Board>(this), weak = QPointer<TileView>(view)] {
        if (!board || !weak)
            return;
        // Copied: opening may reload the board and release this view.
        const Tile tile = weak->tile();
        if (const auto block = board->open)
            block(tile);
    };
    view->menuBlock = [board = QPointer<Board>(this), weak = QPointer<TileView>(view)] {
        if (!board || !weak)
            return;
        if (const auto block = board->showMenu)
            block(*weak);
    };
    m_views.insert(tile.id, view);
    return view;
}

// Views already live are reused and set up again, so this can be called repeatedly. With
// `Origin::keep` the slots are prepared while the strip stays put, which lets `turn` slide it
// afterwards.
void Board::position(std::optional<int> keeping, Origin origin)
{
    const Metrics metrics = this->metrics();
    const QSizeF size = bounds().size();
    const QSizeF stripSize(size.width() * std::max<qsizetype>(m_pages.size(), 1), size.height());
    if (origin == Origin::rest)
        m_strip->setFrame(QRectF(QPointF(-pageX(m_page), 0), stripSize));
    else
        m_strip->setFrameSize(stripSize);

    // After a turn from page 0 to page 3 the list is 3, 2, 4 and the kept 0; numbers outside the
    // pages are skipped below.
    QList<int> live = {m_page, m_page - 1, m_page + 1};
    if (keeping && !live.contains(*keeping))
        live.append(*keeping);
    const QFont font = systemFont(metrics.fontSize, QFont::Medium);
    const QFontMetricsF measure(font);
    QSet<QString> seen;
    for (const int index : live) {
        if (index < 0 || index >= m_pages.size())
            continue;
        const bool current = index == m_page;
        const double offset = pageX(index);
        const QList<Tile>& tiles = m_pages.at(index);
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            const Tile& tile = tiles.at(i);
            seen.insert(tile.id);
            TileView* view = m_views.value(tile.id);
            if (!view)
                view = make(tile);
            view->setFrame(metrics.cell(int(i)).translated(offset, 0));
            view->setSide(metrics.side);
            view->setFontSize(metrics.fontSize);
            view->setShowText(metrics.labels);
            view->configure(tile, m_library, m_vault,
                            current ? IconVault::Visibility::onScreen : IconVault::Visibility::offScreen, m_query);
            view->setSelected(m_activeID == tile.id);
            const bool editing = m_editing && current;
            // Only a change reaches the view, so positioning again does not call `wiggle` on tiles
            // already in the right mode.
            if (view->editing() != editing) {
                view->setEditing(editing);
                view->wiggle();
            }
            // Undoes the fade that `preview` may have left on a reused view.
            view->setAlpha(1);
            view->setAccessibilityElement(current);
            // In a tile 100 wide, a label measuring 95 or more counts as cut.
            const bool cut = measure.horizontalAdvance(view->label()) >= view->frame().width() - kTooltipMargin;
            view->setTooltip(!metrics.labels || cut ? std::optional(view->label()) : std::nullopt);
        }
    }
    // Views whose tile was not met on a live page are deleted here; `erase` returns the next valid
    // iterator, so the loop must not advance by itself.
    for (auto it = m_views.begin(); it != m_views.end();) {
        if (seen.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = m_views.erase(it);
    }
}

// The amount is the whole displacement from rest, not a step since the last call. On page 1 of a
// left-to-right board 1000 wide, 50 puts the strip at -950.
void Board::scrub(double amount)
{
    const bool first = m_page == 0;
    const bool last = m_page == lastPage();
    // A pull of 100 past an end moves the strip 21. A single page is both first and last, so it is
    // damped both ways.
    if ((first && amount > 0) || (last && amount < 0))
        amount *= kRubberBand;
    m_strip->removeAllAnimations();
    m_strip->setFrameOrigin(QPointF((rightToLeft() ? -amount : amount) - pageX(m_page), m_strip->frame().y()));
}

void Board::turn(int page, const std::optional<QString>& select, Pace pace)
{
    const int old = m_page;
    m_page = std::clamp(page, 0, lastPage());
    setActiveID(select);
    setHoverID(std::nullopt);
    setTargetID(std::nullopt);
    const int token = ++m_transition;
    const QPointF rest(-pageX(m_page), 0);
    const int span = std::abs(m_page - old);
    // Compared with the strip's actual place, so turning to the page already current still slides
    // a scrubbed strip back to rest.
    const bool animated = pace == Pace::animated && Motion::isOn() && m_strip->frame().topLeft() != rest;
    if (animated && span > 1) {
        // Only the last page-width slides: the strip first jumps to the page before the target.
        const double side = (m_page > old) != rightToLeft() ? 1 : -1;
        // Going from page 0 to page 3 at width 1000, left to right, the strip starts at -2000,
        // where page 2 shows, and slides to -3000.
        m_strip->setFrameOrigin(rest + QPointF(bounds().width() * side, 0));
    }
    if (m_page != old) {
        // The old page stays live and the strip's origin is untouched, so the slide has views to
        // show.
        position(old, Origin::keep);
        if (const auto block = onPage)
            block();
    }
    if (!animated) {
        m_strip->setFrameOrigin(rest);
        return;
    }
    Motion::animate(
        driver(), kTurnDuration, [&] { m_strip->animator().setFrameOrigin(rest); },
        [board = QPointer<Board>(this), token, span] {
            // A newer display or turn owns the strip now; the old page's views wait for it.
            if (!board || board->m_transition != token || span <= 1)
                return;
            // Needed only after a longer turn, to drop the old page's views; after a turn by one
            // page they belong to a neighbour and stay live.
            board->position(std::nullopt, Origin::rest);
        });
}

TileView* Board::tile(const QPointF& at) const
{
    if (!bounds().contains(at))
        return nullptr;
    // The grid only proposes the nearest cell; the view's own icon, label and cross decide whether
    // the point hits.
    const int index = metrics().nearest(at);
    const QList<Tile> tiles = current();
    if (index < 0 || index >= tiles.size())
        return nullptr;
    TileView* view = m_views.value(tiles.at(index).id);
    if (!view)
        return nullptr;
    // From board to view coordinates: with the strip at -1000 and the view at 1200, a point at x =
    // 250 becomes 50.
    const QPointF point = at - m_strip->frame().topLeft() - view->frame().topLeft();
    QRectF area = view->iconRect().adjusted(-kHitSlackX, -kHitSlackY, kHitSlackX, kHitSlackY);
    if (view->showText())
        area.setHeight(area.height() + view->fontSize() + kHitLabelExtra);
    if (area.contains(point))
        return view;
    // A point on the cross counts even when it falls outside the area above.
    if (view->editing() && view->removable() && view->cross().contains(point))
        return view;
    return nullptr;
}

// Only the views move; `m_pages` keeps its order. Calling it with neither a proposal nor a dragged
// tile therefore brings each view back to its own slot, fully opaque.
void Board::preview(const std::optional<QList<Tile>>& proposal, const std::optional<QString>& dragging, Pace pace)
{
    const QList<Tile> order = proposal ? *proposal : current();
    QHash<QString, int> places;
    for (qsizetype i = 0; i < order.size(); ++i)
        if (!places.contains(order.at(i).id))
            places.insert(order.at(i).id, int(i));
    const Metrics metrics = this->metrics();
    const double offset = pageX(m_page);
    const QList<Tile> tiles = current();
    const auto apply = [&](bool animated) {
        for (qsizetype a = 0; a < tiles.size(); ++a) {
            TileView* view = m_views.value(tiles.at(a).id);
            if (!view)
                continue;
            const QString& id = tiles.at(a).id;
            const auto place = places.constFind(id);
            // With A B C D shown, B dragged and A C B D proposed, C moves to slot 1 and D stays at
            // 3, while B goes to slot 2 unseen. A tile missing from the proposal fades in its
            // present slot.
            const double alpha = id == dragging || place == places.constEnd() ? 0.0 : 1.0;
            const int index = place == places.constEnd() ? int(a) : *place;
            const QPointF origin = metrics.cell(index).topLeft() + QPointF(offset, 0);
            if (!animated) {
                view->setFrameOrigin(origin);
                view->setAlpha(alpha);
                continue;
            }
            if (view->frame().topLeft() != origin)
                view->animator().setFrameOrigin(origin);
            if (view->alpha() != alpha)
                view->animator().setAlpha(alpha);
        }
    };
    if (pace == Pace::animated)
        Motion::animate(driver(), kPreviewDuration, [&] { apply(true); });
    else
        apply(false);
}

}
