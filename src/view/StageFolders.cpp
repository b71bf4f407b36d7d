// The open folder: its panel over the page, its board and its title, and renaming it.
#include "Stage.h"

#include "library/Library.h"
#include "model/Grid.h"
#include "platform/System.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/Motion.h"
#include "view/QueryBar.h"
#include "view/SolidView.h"
#include "view/TileView.h"

#include <QGraphicsProxyWidget>

namespace tessera {
namespace {

const QString kZoomKey = QStringLiteral("zoom");
// The glass grows out of its tile from this scale, and from this share of the way to it.
constexpr double kOpenScale = 0.66;
constexpr double kOpenOffset = 0.42;
constexpr double kTitleScale = 0.92;
constexpr double kCloseScale = 0.88;
// A folder shows at most this many rows of its board's grid.
constexpr qint64 kFolderRows = 4;

}

void Stage::openFolder(const Tile& tile, Input input, Rename rename)
{
    if (!tile.isFolder())
        return;
    // A close still fading compares its own number with this one when it ends. If that close took
    // 5, this opening takes 6, and the close's finish leaves the panel showing.
    ++m_lastFolderTransition;
    m_folderID = tile.id;
    m_folderPage = 0;
    m_touch.reset();
    folderTitle()->setText(m_library.title(tile));
    std::optional<QString> select;
    if (input == Input::keyboard && !tile.children.isEmpty())
        select = tile.children.first();
    // The tiles load after m_folderPage is back at 0, because loadFolder displays that page.
    loadFolder(tile.children, select);
    setNeedsLayout();
    // Layout runs at once, since the offset below is measured from the glass's frame.
    layoutNow();

    const std::initializer_list<Flipped*> panel = {m_shade, m_folderGlass, m_folderTitleView};
    for (Flipped* view : panel) {
        // A closing fade may still be running on these views, so it is removed before they start
        // from zero.
        view->removeAllAnimations();
        view->setAlpha(0);
        view->setHidden(false);
    }
    m_main->setAlpha(1);
    QPointF offset;
    // The zoom starts part of the way towards the tile. With the tile's centre at (300, 200) and
    // the glass's at (800, 450), the offset is (-500, -250) * 0.42 = (-210, -105). A tile with no
    // view on the board leaves it at zero.
    if (const TileView* view = m_board->view(tile.id))
        offset = (inStage(view, view->bounds()).center() - m_folderGlass->frame().center()) * kOpenOffset;
    if (Motion::isOn()) {
        m_folderGlass->addZoom(kZoomKey, Animation::basic(LayerProperty::transform, LayerTransform{offset, kOpenScale, 0},
                                                          LayerTransform::identity(), kFolderZoom, Motion::ease()));
        m_folderTitleView->addAnimation(kZoomKey, Animation::basic(LayerProperty::transform, LayerTransform::scaled(kTitleScale),
                                                                   LayerTransform::identity(), kFolderZoom, Motion::ease()));
    }
    Motion::animate(m_animator, kFolderFadeIn, [&] {
        m_main->animator().setAlpha(0);
        for (Flipped* view : panel)
            view->animator().setAlpha(1);
    });
    if (rename == Rename::start)
        beginRename();
    else
        focusStage();
}

void Stage::closeFolder(Board::Pace pace)
{
    if (!m_folderID)
        return;
    // This has to come before m_folderID is reset: finishRename returns early without an open
    // folder, and the typed name would be lost.
    if (m_renaming)
        finishRename(RenameEnd::commit);
    const int transition = ++m_lastFolderTransition;
    const QString closed = *m_folderID;
    m_folderID.reset();
    m_folderPage = 0;
    updateLiveIcons();
    m_touch.reset();
    // The selection moves to the closed folder only if the main board already had one; otherwise
    // nothing becomes selected.
    if (m_board->activeID())
        m_board->setActiveID(closed);

    // A folder opened meanwhile keeps its panel.
    const QPointer<Stage> self(this);
    const auto finish = [self, transition] {
        if (!self || self->m_lastFolderTransition != transition)
            return;
        const std::initializer_list<Flipped*> panel = {self->m_shade, self->m_folderTitleView, self->m_folderGlass};
        for (Flipped* view : panel)
            view->setHidden(true);
        self->m_main->setAlpha(1);
    };
    if (pace == Board::Pace::animated && Motion::isOn()) {
        m_folderGlass->addZoom(kZoomKey, Animation::basic(LayerProperty::transform, LayerTransform::identity(),
                                                          LayerTransform::scaled(kCloseScale), kFolderCloseZoom, Motion::ease()));
        Motion::animate(
            m_animator, kFolderFadeOut,
            [&] {
                m_main->animator().setAlpha(1);
                const std::initializer_list<Flipped*> panel = {m_shade, m_folderGlass, m_folderTitleView};
                for (Flipped* view : panel)
                    view->animator().setAlpha(0);
            },
            finish);
    } else {
        // Any fade still running on the main view is dropped first, then finish hides the panel
        // and restores full alpha in the same call.
        m_main->removeAllAnimations();
        finish();
    }
    focusSearch();
}

void Stage::loadFolder(const QList<QString>& children, const std::optional<QString>& select)
{
    QList<Tile> tiles;
    for (const QString& id : children)
        tiles.append(Tile::app(id));
    m_contents->display(groups(tiles, folderCapacity()), m_folderPage, select, QString());
}

qint64 Stage::folderCapacity() const
{
    const GridSize size = m_library.file().layout.size;
    // The cap applies to rows only: a 7 by 5 grid gives 7 * 4 = 28 tiles a page, a 7 by 3 grid
    // gives 21.
    return size.columns * std::min<qint64>(size.rows, kFolderRows);
}

bool Stage::titleHasFieldEditor() const
{
    // The scene's focus rests on the proxy item, not on the widget inside it, so the proxy is what
    // gets compared.
    return m_folderTitleProxy && m_scene.focusItem() == m_folderTitleProxy;
}

void Stage::beginRename()
{
    if (!m_folderID)
        return;
    m_renaming = true;
    // The proxy hands its focus on to the widget's focus child, so that comes first.
    folderTitle()->setFocus(Qt::OtherFocusReason);
    m_folderTitleProxy->setFocus(Qt::OtherFocusReason);
    m_folderTitle->selectAll();
}

void Stage::focusStage()
{
    // A null item takes the focus from whichever item has it, so neither text field receives keys.
    m_scene.setFocusItem(nullptr);
}

void Stage::focusSearch()
{
    if (!m_search->hasFieldEditor())
        m_search->focusField();
    m_search->updateCaret();
}

void Stage::finishRename(RenameEnd end)
{
    if (!m_renaming || !m_folderID)
        return;
    // Whatever comes of it, the edit is over: while renaming, a click only tries to end it.
    m_renaming = false;
    const QString text = folderTitle()->text();
    focusStage();
    const Grid& grid = m_library.file().layout.grid;
    // The folder may have left the grid by now. The rename has still ended and the focus is
    // released; only the title work is skipped.
    const std::optional<TilePlace> place = grid.location(*m_folderID);
    if (!place)
        return;
    // The tile is copied because grid refers into the library, which the rename below may change.
    const Tile found = grid.pages.at(place->page).at(place->index);
    // The library trims the name, cuts it to its length and keeps the old title for an empty one.
    if (end == RenameEnd::commit && text != m_library.title(found))
        m_library.rename(found, text);
    // The field is filled again from the library, so a cancelled edit shows the old title and a
    // committed one shows what the library kept.
    const std::optional<Tile> now = folder();
    m_folderTitle->setText(m_library.title(now ? *now : found));
}

}
