#pragma once

#include "model/Tile.h"
#include "view/Flipped.h"
#include "view/Metrics.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tessera {

class IconVault;
class Library;
class TileView;

// The paged tile grid: the main board of the layout or of search results, or the nested board of
// an open folder. It clips one wide content view, the `strip`, on which every page has a slot
// one board-width wide, side by side (page 0 at the right end in right-to-left languages); a page
// turns by moving the strip. Tile views exist only for the current page, its two neighbours and
// at most one page that a turn still shows; they are made on demand, kept by tile id and dropped
// when their page leaves that set. The board also previews where tiles would move during a drag,
// finds the tile under a point and keeps the selected, hovered and drop-target marks in step.
//
// A board shows nothing until `display`. Out-of-range pages are clamped, never an error.
class Board : public Flipped {
public:
    enum class Nesting { main, nested };
    // Whether `position` puts the strip at the current page's rest origin or leaves it where it is.
    enum class Origin { keep, rest };
    enum class Pace { immediate, animated };

    static constexpr double kTurnDuration = 0.255;
    static constexpr double kPreviewDuration = 0.17;
    // How much of a scrub past the first or the last page shows.
    static constexpr double kRubberBand = 0.21;

    Board(Library& library, IconVault& vault, Nesting nesting, Parent parent);
    ~Board() override;

    Flipped& strip() const { return *m_strip; }
    bool nested() const { return m_nested; }
    Library& library() const { return m_library; }
    IconVault& vault() const { return m_vault; }
    // The pages shown; after `display` at least one, possibly empty.
    const QList<QList<Tile>>& pages() const { return m_pages; }
    int page() const { return m_page; }
    // Sets the current page as it is, without turning or positioning (typing a search does).
    void setPage(int page) { m_page = page; }
    // Adds an empty page at the end, as a drag to the trailing edge does; the next turn shows it.
    void appendEmptyPage();
    // The search text the board was filled for; it picks which installed copy a tile shows.
    const QString& query() const { return m_query; }
    // The live tile views, by tile id; each is inside the strip.
    const QHash<QString, TileView*>& views() const { return m_views; }
    TileView* view(const QString& id) const { return m_views.value(id); }

    // The marks: the keyboard selection, the tile under the pointer, the drop target.
    const std::optional<QString>& activeID() const { return m_activeID; }
    void setActiveID(const std::optional<QString>& id);
    const std::optional<QString>& hoverID() const { return m_hoverID; }
    void setHoverID(const std::optional<QString>& id);
    const std::optional<QString>& targetID() const { return m_targetID; }
    void setTargetID(const std::optional<QString>& id);

    // Editing mode. Setting it touches no view: the stage hands the value to the views itself,
    // and every later positioning limits it to the current page.
    bool editing() const { return m_editing; }
    void setEditing(bool editing) { m_editing = editing; }

    // A tile view asked to be activated (also through assistive technology).
    std::function<void(const Tile&)> open;
    // A tile view asked for its menu.
    std::function<void(TileView&)> showMenu;
    // After `display`, and after a `turn` that changed the page.
    std::function<void()> onPage;

    // Goes up with every `display` and `turn`; a turn's completion acts only while it holds.
    int transition() const { return m_transition; }

    // The current page's tiles; empty when the page is out of range.
    QList<Tile> current() const;
    // The geometry of a page, from the bounds, the layout's grid size and the preferences.
    Metrics metrics() const;
    // The x offset of a page's slot on the strip.
    double pageX(int page) const;

    // Fills the board: the pages (one empty page for none), the page to show (clamped), the tile
    // to select and the search text; then positions and tells `onPage`.
    void display(const QList<QList<Tile>>& pages, int page, const std::optional<QString>& select, const QString& query);
    // Lays out the strip and the live tile views; `keeping` holds one more page in the live set.
    void position(std::optional<int> keeping, Origin origin);
    // Shows the strip displaced by `amount` points from the current page's rest, following a
    // finger; damped past either end. A positive amount pulls towards the previous page.
    void scrub(double amount);
    // Makes a page current, sliding one page-width over 0.255 s when animated and motion is on.
    void turn(int page, const std::optional<QString>& select, Pace pace);
    // The tile view whose hit area holds the point (board coordinates), or none.
    TileView* tile(const QPointF& at) const;
    // Re-flows the current page's views to a proposed order (the current page when none): each
    // moves to its slot in the proposal, tiles it leaves out and the dragged one fade out. A tile
    // proposed twice keeps its first place.
    void preview(const std::optional<QList<Tile>>& proposal, const std::optional<QString>& dragging, Pace pace);

private:
    TileView* make(const Tile& tile);
    void setMark(std::optional<QString>& mark, const std::optional<QString>& id, void (TileView::*set)(bool));
    bool rightToLeft() const;
    int lastPage() const { return std::max<int>(int(m_pages.size()) - 1, 0); }

    Flipped* m_strip;
    bool m_nested;
    Library& m_library;
    IconVault& m_vault;
    QList<QList<Tile>> m_pages;
    int m_page = 0;
    QString m_query;
    QHash<QString, TileView*> m_views;
    std::optional<QString> m_activeID;
    std::optional<QString> m_hoverID;
    std::optional<QString> m_targetID;
    bool m_editing = false;
    int m_transition = 0;
};

}
