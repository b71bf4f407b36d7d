/*
 * Builds the launcher's view tree and keeps it in step with the library and its settings. Showing
 * clears the last session's state, applies the settings, lays out and then fills the boards;
 * disappearing stops the timers and puts the state back. The callbacks set in wire bring paging,
 * search and tile events back to the stage. m_folderID decides which board is active, m_lastPage
 * holds the page to return to after a search, and m_drag keeps reload from touching the boards
 * while a drag runs.
 */
#include "Stage.h"

#include "library/Library.h"
#include "library/LiveIcon.h"
#include "model/Grid.h"
#include "model/Language.h"
#include "view/Dots.h"
#include "view/DragState.h"
#include "view/FolderNameField.h"
#include "view/Glass.h"
#include "view/GlassContent.h"
#include "view/GlyphButton.h"
#include "view/LauncherActions.h"
#include "view/Motion.h"
#include "view/PassiveLabel.h"
#include "view/Press.h"
#include "view/QueryBar.h"
#include "view/SolidView.h"
#include "view/SystemFont.h"
#include "view/TileView.h"

#include <QDateTime>
#include <QGraphicsProxyWidget>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessera {
namespace {

constexpr double kShadeAlpha = 0.17;
constexpr double kNoticeZoomFrom = 0.93;
constexpr double kTitleBleed = 12;
const QString kZoomKey = QStringLiteral("zoom");

// The ends of the local second, minute and day that hold a moment, in seconds since 1970.
double endOfSecond(double wall)
{
    // Floor plus one rather than ceil, so that a whole second moves on to the next: 100.0 and
    // 100.4 both give 101.
    return std::floor(wall) + 1;
}

double endOfMinute(double wall)
{
    // Subtracts the local time's own seconds, so it holds in zones whose offset is not a whole
    // number of minutes. At 12:34:56.250, 56250 ms are taken off and 60 s added, which ends 3.75 s
    // later.
    const qint64 milliseconds = qint64(std::floor(wall * 1000));
    const QTime local = QDateTime::fromMSecsSinceEpoch(milliseconds).time();
    const qint64 into = qint64(local.second()) * 1000 + local.msec();
    return double(milliseconds - into) / 1000 + 60;
}

std::optional<double> endOfDay(double wall)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(wall * 1000))).date();
    // Asks for the start of the next date instead of adding 24 hours, since a day on which the
    // clocks change is longer or shorter. Without a valid start there is no end to wait for.
    const QDateTime next = today.addDays(1).startOfDay();
    if (!next.isValid())
        return std::nullopt;
    return double(next.toMSecsSinceEpoch()) / 1000;
}

QDate localDate(double wall)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(std::floor(wall * 1000))).date();
}

bool holds(const QList<Tile>& tiles, const QString& id)
{
    return std::any_of(tiles.begin(), tiles.end(), [&](const Tile& tile) { return tile.id == id; });
}

QPalette darkPalette(QPalette palette)
{
    // Set without a colour group, so that each colour holds for the active, inactive and disabled
    // states alike.
    palette.setColor(QPalette::Window, QColor(28, 28, 32));
    palette.setColor(QPalette::Base, QColor(28, 28, 32));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(64, 126, 230));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

}

// The stage's own top view: it covers the bounds, and its layout is the stage's.
class Stage::Root final : public Flipped {
public:
    // At the top of the tree there is no parent view to name, so it is made from the animator.
    Root(Stage& stage, Animator& animator) : Flipped(Parent(animator)), m_stage(stage)
    {
        setAcceptedMouseButtons(Qt::NoButton);
    }

protected:
    // Stage::setNeedsLayout and Stage::layoutNow go to this view, and its layout pass comes back
    // to the stage here.
    void layout() override { m_stage.layout(); }

private:
    Stage& m_stage;
};

Stage::Stage(Library& library, QWidget* parent) : Stage(library, Setup(), parent) {}

Stage::Stage(Library& library, Setup setup, QWidget* parent)
    : QGraphicsView(parent)
    , m_library(library)
    , m_setup(std::move(setup))
    , m_animator(*m_setup.clock)
    , m_icons(m_setup.icons)
{
    // With no frame, no scroll bars, top-left alignment and no anchors, scene coordinates equal
    // viewport coordinates; resizeEvent relies on this when it gives the scene the viewport's
    // size.
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(true);
    setBackgroundBrush(Qt::black);
    // The background brush fills whatever the scene exposes; the viewport's own fill of the whole
    // screen under it, every frame, would only be painted over.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setPalette(darkPalette(palette()));
    // Views move and animate all the time; an index would be rebuilt on every frame.
    m_scene.setItemIndexMethod(QGraphicsScene::NoIndex);
    m_scene.setPalette(palette());
    setScene(&m_scene);
    // In this order, as wire sets callbacks on the views that build makes.
    build();
    wire();
    accessible();
}

Stage::~Stage()
{
    // The views go before the animator that drives them and the icon vault they ask.
    setScene(nullptr);
    m_scene.clear();
}

void Stage::build()
{
    m_root = new Root(*this, m_animator);
    // Nothing shows before the first presentation.
    m_root->setHidden(true);
    m_scene.addItem(m_root);
    // Siblings stack in the order they are made, so the order here decides what covers what:
    // backdrop, main view, shade, folder, folder title, toast.
    m_backdrop = new Backdrop(m_setup.render, m_setup.desktopPicture, m_root);

    m_main = new Flipped(m_root);
    m_board = new Board(m_library, m_icons, Board::Nesting::main, m_main);
    m_search = new QueryBar(m_main);
    m_settingsGlass = new Glass(Glass::Style::clear, 18, m_main);
    m_gear = new GlyphButton(QStringLiteral("gearshape"), 16, m_settingsGlass->content());
    m_dots = new Dots(m_main);
    m_message = new PassiveLabel(m_main);

    m_shade = new SolidView(QColor::fromRgbF(0, 0, 0, float(kShadeAlpha)), m_root);
    m_folderGlass = new Glass(Glass::Style::regular, 38, m_root);
    m_contents = new Board(m_library, m_icons, Board::Nesting::nested, m_folderGlass->content());
    m_folderDots = new Dots(m_folderGlass->content());

    // Its field is made when a folder first opens: an embedded line edit costs the start a
    // window of its own and a font.
    m_folderTitleView = new Flipped(m_root);

    m_toast = new Glass(Glass::Style::regular, 18, m_root);
    // It lies over the page dots, which a glass would blur away.
    m_toast->setBacking(m_backdrop);
    m_noticeLabel = new PassiveLabel(m_toast->content());

    const std::initializer_list<Flipped*> hidden = {m_shade, m_folderGlass, m_folderTitleView, m_toast, m_message};
    for (Flipped* view : hidden)
        view->setHidden(true);
    // The main view spans the whole stage; taking no buttons, it lets a press that misses its
    // children fall through.
    m_main->setAcceptedMouseButtons(Qt::NoButton);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(systemFont(22, QFont::Medium));
    m_message->setColor(QColor::fromRgbF(1, 1, 1, 0.88f));
    // The no-results text carries the query, which can be long; eliding the middle keeps both ends
    // of the sentence.
    m_message->setElideMode(Qt::ElideMiddle);
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setFont(systemFont(14, QFont::Medium));
    m_noticeLabel->setColor(Qt::white);
}

void Stage::wire()
{
    // Callbacks hold the stage weakly and test it first, so one that runs after the stage has gone
    // does nothing.
    const QPointer<Stage> self(this);
    m_gear->actionBlock = [self] {
        if (LauncherActions* host = self ? self->host() : nullptr)
            host->showSettings();
    };
    for (Board* board : {m_board, m_contents}) {
        board->open = [self](const Tile& tile) {
            if (self)
                self->activate(tile, Input::pointer);
        };
        board->showMenu = [self](TileView& view) {
            if (!self)
                return;
            const QPointF centre = view.mapToScene(view.bounds().center());
            self->showMenu(view.tile(), centre);
        };
    }
    m_board->onPage = [self] {
        if (!self)
            return;
        self->m_dots->update(*self->m_board);
        self->updateLiveIcons();
        // The dots and live icons follow each page change, but only the user's own place is
        // remembered: a page of search results or one turned during a drag must not replace it.
        if (self->isSearching() || self->m_drag)
            return;
        self->m_lastPage = self->m_board->page();
        self->m_library.remember(self->m_board->page());
    };
    m_contents->onPage = [self] {
        if (!self)
            return;
        self->m_folderDots->update(*self->m_contents);
        self->updateLiveIcons();
        self->m_folderPage = self->m_contents->page();
    };
    for (Dots* dots : {m_dots, m_folderDots}) {
        dots->choose = [self](int page) {
            if (self)
                self->pageTo(page, Input::pointer);
        };
    }
    m_search->changed = [self](const QString&) {
        if (self)
            self->searchChanged();
    };
    m_search->submit = [self] {
        if (self)
            self->submit();
    };
}

// Gives null without a host, so callers test the result at each use, as the gear's action does.
LauncherActions* Stage::host() const
{
    return m_hostObject ? m_host : nullptr;
}

void Stage::setHost(LauncherActions* host)
{
    m_host = host;
    m_hostObject = host ? host->hostObject() : nullptr;
}

void Stage::setEditing(bool editing)
{
    m_editing = editing;
    for (Board* board : {m_board, m_contents}) {
        board->setEditing(editing);
        for (TileView* view : board->views()) {
            // A tile already in the wanted state is skipped, so repeating the call does not call
            // wiggle on it again.
            if (view->editing() == editing)
                continue;
            view->setEditing(editing);
            view->wiggle();
        }
    }
    if (!editing)
        m_optionHeld = false;
}

void Stage::show(QScreen* screen)
{
    m_screen = screen;
    m_live = true;
    m_root->setHidden(false);
    m_press.reset();
    m_drag.reset();
    m_touch.reset();
    // Silent, so that searchChanged does not run here; the reload below then finds an empty query
    // and fills the board once.
    m_search->reset(true);
    const LibraryFile& file = m_library.file();
    // Clamped as a 64-bit number before it is narrowed to int: a stored -3 becomes 0. The number
    // of pages is not looked at here; reload caps it.
    m_lastPage = file.settings.firstPage ? 0 : int(std::clamp<qint64>(file.page, 0, std::numeric_limits<int>::max()));
    m_lastMouse.reset();
    // Before reload, so that the language and the frames are already those of the current settings
    // when the boards are filled.
    prep();
    reload();
    // Focus comes before the caret, as updateCaret does nothing while the field is not being
    // edited.
    if (!m_search->hasFieldEditor())
        m_search->focusField();
    m_search->updateCaret();
}

// Makes the field on the first call and returns the same one from then on. Code that must not
// create it tests m_folderTitle or m_folderTitleProxy instead, as prep and layout do.
FolderNameField* Stage::folderTitle()
{
    if (m_folderTitle)
        return m_folderTitle;
    m_folderTitleProxy = new QGraphicsProxyWidget(m_folderTitleView);
    m_folderTitle = new FolderNameField;
    m_folderTitleProxy->setWidget(m_folderTitle);
    const QPointer<Stage> self(this);
    m_folderTitle->startEdit = [self] {
        if (self)
            self->beginRename();
    };
    m_folderTitle->beganEditing = [self] {
        // Focus without an open folder is no rename. While the flag is set, reload leaves the
        // field's text alone, so a library change does not overwrite what the user is typing.
        if (self && self->m_folderID)
            self->m_renaming = true;
    };
    // After Escape the rename was cancelled already, and this finds nothing to do.
    m_folderTitle->endedEditing = [self] {
        if (self)
            self->finishRename(RenameEnd::commit);
    };
    // prep and layout pass over the title until it exists, so a new field catches up on language
    // and geometry here.
    configureTitle(m_library.file().settings.language);
    placeTitle();
    return m_folderTitle;
}

// Needs the field to exist: prep tests for it, and folderTitle calls this once it is made.
void Stage::configureTitle(const Language& language)
{
    m_folderTitle->setAccessibleName(language(Message::folderName));
    m_folderTitle->setLayoutDirection(language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight);
}

void Stage::placeTitle()
{
    // Taller than its frame: the line edit clips to itself, and scripts that the font lacks
    // (Arabic, Devanagari) come from fonts that reach higher and lower. The text stays centred.
    const QSizeF size = m_folderTitleView->frame().size();
    // A frame 30 high gives a field from -12 to 42, which is 54 high with the same centre.
    m_folderTitleProxy->setGeometry(QRectF(QPointF(), size).adjusted(0, -kTitleBleed, 0, kTitleBleed));
}

void Stage::prep()
{
    const Preferences& settings = m_library.file().settings;
    const Language language = settings.language;
    Motion::setAllowed(settings.floatMotion);
    m_search->configure(language);
    const QString name = language(Message::settings);
    m_gear->setToolTip(name + QStringLiteral("  Ctrl+,"));
    m_gear->accessibilityLabel = name;
    if (m_folderTitle)
        configureTitle(language);
    const Qt::LayoutDirection direction = language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
    m_message->setDirection(direction);
    m_noticeLabel->setDirection(direction);
    if (m_screen)
        m_backdrop->configure(m_screen, settings);
    // Laid out at once instead of on a later pass, so that the caller goes on with frames that
    // suit the new settings.
    setNeedsLayout();
    layoutNow();
}

QString Stage::query() const
{
    // Spaces alone are no search here, although the bar, which tests the untrimmed text, then
    // shows its clear button and hides the prompt.
    return m_search->text().trimmed();
}

bool Stage::isSearching() const
{
    return !query().isEmpty();
}

// Looks the open folder up by its id on each call, so the answer follows changes in the library,
// and is empty once the tile has left the grid. The tile found need not still be a folder; reload
// checks that.
std::optional<Tile> Stage::folder() const
{
    if (!m_folderID)
        return std::nullopt;
    const Grid& grid = m_library.file().layout.grid;
    const std::optional<TilePlace> place = grid.location(*m_folderID);
    if (!place)
        return std::nullopt;
    return grid.pages.at(place->page).at(place->index);
}

Board* Stage::activeBoard() const
{
    return m_folderID ? m_contents : m_board;
}

// Refills the main board from the search results or the grid, picks the selection and the message,
// then refreshes or closes the open folder. It does nothing during a drag, so a change that
// arrives then needs another call afterwards to show.
void Stage::reload()
{
    if (m_drag)
        return;
    const std::optional<QString> previous = m_board->activeID();
    const QString query = this->query();
    const bool searching = !query.isEmpty();
    const LibraryFile& file = m_library.file();
    const QList<QList<Tile>> pages
        = searching ? groups(m_library.find(query), file.layout.size.capacity()) : file.layout.grid.pages;

    // A search stays on the board's current page, which searchChanged sets to 0 for each new
    // query. Without one the board returns to m_lastPage, which searching leaves untouched.
    const int wanted = searching ? m_board->page() : m_lastPage;
    // Pages may have gone since: a wanted page 4 of only 3 pages becomes 2. Without any page it
    // becomes 0, and `exists` is false, which guards the look-ups below.
    const int page = std::min(wanted, std::max(int(pages.size()) - 1, 0));
    const bool exists = page >= 0 && page < pages.size();
    // The selection is kept if its tile is on the page to be shown. Failing that, a search selects
    // its first result, the tile that Return would open, and the plain grid selects nothing.
    std::optional<QString> select;
    if (wanted >= 0 && exists && previous && holds(pages.at(page), *previous))
        select = previous;
    else if (searching && exists && !pages.at(page).isEmpty())
        select = pages.at(page).first().id;
    m_board->display(pages, page, select, query);

    // Only an empty page shows the message. An unfinished library comes first, because an empty
    // result then does not yet mean that nothing matches.
    m_message->setHidden(!m_board->current().isEmpty());
    const Language language = file.settings.language;
    if (!m_library.ready())
        m_message->setText(language(Message::findingApps));
    else if (searching)
        m_message->setText(language(Message::noResults, query));
    else
        m_message->setText(m_library.error().value_or(language(Message::noVisibleApps)));

    // The folder may have been removed or have become a plain tile; it then closes without an
    // animation, as there is nothing left to show in it.
    if (const std::optional<Tile> open = folder(); open && open->isFolder()) {
        if (!m_renaming)
            folderTitle()->setText(m_library.title(*open));
        loadFolder(open->children, m_contents->activeID());
    } else if (m_folderID) {
        closeFolder(Board::Pace::immediate);
    }
    // The page counts of both boards are inputs of the layout.
    setNeedsLayout();
}

void Stage::disappear()
{
    // Cleared first, so that updateLiveIcons arms no new timer if a step below turns a page.
    m_live = false;
    m_liveTimer.cancel();
    if (m_press) {
        m_press->hold.cancel();
        // The view may have been dropped since mouse-down, so the weak pointer is tested before
        // the pressed look is taken off.
        if (TileView* view = m_press->tile)
            view->setPressed(false);
        m_press.reset();
    }
    if (m_drag) {
        m_drag->timer.cancel();
        m_drag.reset();
        // The drag's loop ends too; its answer then finds no drag.
        m_setup.drags->cancel();
    }
    setEditing(false);
    m_touch.reset();
    closeFolder(Board::Pace::immediate);
    // Silent, or the bar would take the focus and report a change, and searchChanged would reload
    // a stage that is going away.
    m_search->reset(true);
    m_toast->setHidden(true);
    m_board->setHoverID(std::nullopt);
    m_board->setActiveID(std::nullopt);
    // show does not reset the main view's transform, so an animation or scale left here would
    // still be there at the next showing.
    m_main->removeAllAnimations();
    m_main->setLayerTransform(LayerTransform::identity());
}

void Stage::notice(const QString& text)
{
    // The number ties the delayed steps to their own notice. If notice 2 comes while notice 1 is
    // fading, the end of that fade finds 2 instead of 1 and leaves the toast on screen.
    const int number = ++m_noticeID;
    m_noticeLabel->setText(text);
    m_noticeLabel->sizeToFit();
    m_toast->setHidden(false);
    // An earlier notice may have faded it to 0.
    m_toast->setAlpha(1);
    // The toast's width follows the text, through layoutInput.
    setNeedsLayout();
    if (Motion::isOn())
        m_toast->addAnimation(kZoomKey, Animation::basic(LayerProperty::transform, LayerTransform::scaled(kNoticeZoomFrom),
                                                         LayerTransform::identity(), kNoticeZoom, Motion::ease()));
    // Precise, so that it also keeps time inside a menu or a drag.
    m_noticeTimer = m_animator.clock().after(
        kNoticeTime,
        [this, number] {
            if (m_noticeID != number)
                return;
            // The fade may end after the stage has gone, so its completion holds the stage weakly.
            const QPointer<Stage> self(this);
            Motion::animate(
                m_animator, kNoticeFade, [this] { m_toast->animator().setAlpha(0); },
                [self, number] {
                    if (self && self->m_noticeID == number)
                        self->m_toast->setHidden(true);
                });
        },
        Clock::Precision::precise);
}

void Stage::searchChanged()
{
    closeFolder(Board::Pace::immediate);
    setEditing(false);
    // Forgotten before reload, which would otherwise keep the old selection if its tile is among
    // the results instead of taking the first one.
    m_board->setActiveID(std::nullopt);
    // Each new query starts at its first page. When the query has just become empty the page is
    // left alone, because reload goes back to m_lastPage itself.
    if (isSearching())
        m_board->setPage(0);
    reload();
}

void Stage::submit()
{
    // With a folder open, Return acts on the folder's page, not on the board behind it.
    Board* board = activeBoard();
    const QList<Tile> tiles = board->current();
    if (tiles.isEmpty()) {
        if (m_setup.beep)
            m_setup.beep();
        return;
    }
    const std::optional<QString>& selected = board->activeID();
    // An empty selection equals no id, and one on another page is not among these tiles; both fall
    // back to the first tile.
    const auto chosen = std::find_if(tiles.begin(), tiles.end(), [&](const Tile& tile) { return tile.id == selected; });
    activate(chosen != tiles.end() ? *chosen : tiles.first(), Input::keyboard);
}

// Arms a single timer for the next moment at which a live icon on the visible page changes its
// face. The timer fires once and fireLiveTimer calls this again; cancelling first means that a
// page without live icons, or a hidden stage, leaves none running.
void Stage::updateLiveIcons()
{
    m_liveTimer.cancel();
    const QList<Tile> tiles = activeBoard()->current();
    const bool clock = holds(tiles, LiveIcon(LiveIcon::clock).rawValue());
    const bool calendar = holds(tiles, LiveIcon(LiveIcon::calendar).rawValue());
    if (!m_live)
        return;
    const double now = m_animator.clock().wallTime();
    // With motion the clock needs a turn every second, without it every minute: at 100.4 the first
    // waits 0.6 s plus the delay. A clock's end also serves a calendar beside it, since
    // fireLiveTimer compares the dates each time.
    std::optional<double> end;
    if (clock)
        end = Motion::isOn() ? endOfSecond(now) : endOfMinute(now);
    else if (calendar)
        end = endOfDay(now);
    if (!end)
        return;
    // Precise: the faces turn with the second, also inside a menu or a drag.
    m_liveTimer = m_animator.clock().after(
        *end - now + kLiveIconDelay, [this, calendar, now] { fireLiveTimer(calendar, now); }, Clock::Precision::precise);
}

// `armedAt` is the wall time at which the timer was set. The calendar is redrawn only if the local
// date has changed since then, as between 23:59:59.5 and just after midnight; the clock is redrawn
// each time.
void Stage::fireLiveTimer(bool calendar, double armedAt)
{
    Q_ASSERT(QThread::currentThread() == thread());
    const Board* board = activeBoard();
    // Looked up when the timer fires, since the page may hold no such tile by then.
    if (TileView* view = board->view(LiveIcon(LiveIcon::clock).rawValue()))
        view->setNeedsDisplay();
    if (calendar && localDate(armedAt) != localDate(m_animator.clock().wallTime()))
        if (TileView* view = board->view(LiveIcon(LiveIcon::calendar).rawValue()))
            view->setNeedsDisplay();
    // Reads the wall time afresh, so a late timer does not push the later ones back.
    updateLiveIcons();
}

// Gathers what StageLayout::arrange works from. A change to one of these values shows only after
// setNeedsLayout.
StageLayout::Input Stage::layoutInput() const
{
    const LibraryFile& file = m_library.file();
    StageLayout::Input input;
    input.bounds = m_root->bounds().size();
    // Before the first show there is no screen, and the field stays unset.
    if (m_screen)
        input.screen = StageLayout::Screen{QRectF(m_screen->geometry()), QRectF(m_screen->availableGeometry())};
    input.rightToLeft = file.settings.language.isRTL();
    input.pages = m_board->pages().size();
    input.folderPages = m_contents->pages().size();
    input.size = file.layout.size;
    input.settings = file.settings;
    // The text's own width: the label's frame is the toast's, which follows the text.
    input.noticeWidth = m_noticeLabel->fittingWidth();
    return input;
}

void Stage::layout()
{
    const QRectF bounds = m_root->bounds();
    // Without a size the views keep their frames; written as a negation, the test also turns away
    // a NaN.
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return;
    const StageLayout frames = StageLayout::arrange(layoutInput());
    const std::initializer_list<Flipped*> covering = {m_backdrop, m_main, m_shade};
    for (Flipped* view : covering)
        view->setFrame(bounds);
    m_search->setFrame(frames.search);
    m_settingsGlass->setFrame(frames.settingsGlass);
    m_gear->setFrame(m_settingsGlass->bounds());
    // Re-positioning a board rebuilds its tile views' frames: only for a new frame.
    if (m_board->frame() != frames.board) {
        m_board->setFrame(frames.board);
        m_board->position(std::nullopt, Board::Origin::rest);
    }
    m_dots->setFrame(frames.dots);
    m_message->setFrame(frames.message);

    m_folderGlass->setFrame(frames.folderGlass);
    m_folderGlass->setCornerRadius(frames.folderRadius);
    // The content keeps a radius of its own that must match the glass. It is touched only on a
    // change, so an unchanged layout does not ask for another pass.
    if (m_folderGlass->content()->radius() != frames.folderRadius) {
        m_folderGlass->content()->setRadius(frames.folderRadius);
        m_folderGlass->content()->setNeedsLayout();
    }
    // As with the main board, the tiles are placed again only when the frame differs.
    if (m_contents->frame() != frames.contents) {
        m_contents->setFrame(frames.contents);
        m_contents->position(std::nullopt, Board::Origin::rest);
    }
    m_folderDots->setFrame(frames.folderDots);
    m_folderTitleView->setFrame(frames.folderTitle);
    if (m_folderTitleProxy)
        placeTitle();

    m_toast->setFrame(frames.toast);
    m_noticeLabel->setFrame(frames.noticeLabel);
}

void Stage::setNeedsLayout()
{
    m_root->setNeedsLayout();
}

void Stage::layoutNow()
{
    m_root->layoutNow();
}

void Stage::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    const QRectF bounds(QPointF(), viewport()->size());
    // The scene is exactly as large as the viewport, so there is nothing to scroll, and the root's
    // bounds are what layout works from.
    m_scene.setSceneRect(bounds);
    m_root->setFrame(bounds);
}

void Stage::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The backdrop is opaque: the black shows only past its edges, in whole pixels, instead of
    // filling the whole screen under it every frame.
    QRegion exposed(rect.toAlignedRect());
    // Black is left out only where the backdrop surely hides it: visible, fully opaque and at most
    // moved. A turned one would not fill its bounding rectangle, so the whole exposed area is
    // painted then.
    if (m_backdrop->isVisible() && m_backdrop->effectiveOpacity() >= 1.0
        && m_backdrop->sceneTransform().type() <= QTransform::TxTranslate) {
        const QRectF covered = m_backdrop->mapRectToScene(m_backdrop->layerFrame());
        // Rounded inwards, so that a pixel the backdrop covers only in part still gets black under
        // it: an extent from 0.5 to 99.5 leaves out 1 to 99, which is 98 pixels.
        const QPoint topLeft(int(std::ceil(covered.left())), int(std::ceil(covered.top())));
        const QPoint bottomRight(int(std::floor(covered.right())), int(std::floor(covered.bottom())));
        exposed -= QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
    }
    for (const QRect& part : exposed)
        painter->fillRect(part, backgroundBrush());
}

}
