#pragma once

#include "library/IconVault.h"
#include "model/AppEntry.h"
#include "model/Tile.h"
#include "platform/Clock.h"
#include "platform/GestureReader.h"
#include "platform/ScrollSample.h"
#include "platform/Wallpaper.h"
#include "view/Animator.h"
#include "view/Backdrop.h"
#include "view/Board.h"
#include "view/DragRunner.h"
#include "view/PageMotion.h"
#include "view/StageLayout.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPointF>
#include <QPointer>
#include <QScreen>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QAccessibleInterface;
class QGraphicsProxyWidget;
class QDropEvent;
class QKeyEvent;
class QMimeData;
class QNativeGestureEvent;

namespace tessera {

class Dots;
class Flipped;
class FolderNameField;
class Glass;
class GlyphButton;
class LauncherActions;
class Library;
class PassiveLabel;
class QueryBar;
class SolidView;
class TileView;
struct DragState;
struct Landing;
struct Press;

// The launcher view: a frameless graphics view that fills the launcher panel and holds every view
// the user sees while the launcher is up, back to front: the wallpaper backdrop; `main` with the
// board, the search bar, the gear on its glass disc, the page dots and the empty-state message;
// the shade behind an open folder; the folder's glass with its board and dots; the folder's
// title; and the toast of notices.
//
// Nothing shows until `show`. Left clicks reach the scene only where `route` finds a control (the
// search field and its clear button, the gear, the page dots, the folder's title and dots); the
// stage keeps every other click, every other button, and every drag, for itself, and finds the
// tile under the pointer on the active board. Keys meet `intercept` at the shortcut override
// that Qt sends before shortcuts and before the scene: what it consumes goes no further; the rest
// reaches the focused field, so that typing lands in the search. Its timers run on the clock of
// its animator, which drives all its views. Main thread only.
class Stage : public QGraphicsView {
    Q_OBJECT

public:
    struct Setup {
        IconVault::Options icons;
        Backdrop::Render render = &Backdrop::bitmap;
        Backdrop::DesktopPicture desktopPicture = [](const QPointer<QScreen>& screen) {
            return Wallpaper::desktopPicture(screen);
        };
        std::function<void()> beep = [] { QApplication::beep(); };
        Clock* clock = &Clock::system();
        // Runs tile drags: the desktop's drag loop, or a test's path of events.
        DragRunner* drags = &DragRunner::system();
    };

    // Where a click at a point of the stage goes.
    enum class Route { none, stage, searchField, clearButton, gear, dots, folderTitle, folderDots };
    // What `route` looks at, in stage coordinates.
    struct RouteFrames {
        QRectF bounds;
        bool folderOpen = false;
        QRectF folderTitle;
        bool folderDotsShown = false;
        // The folder dots' own bounds, in stage coordinates (inside the folder's glass).
        QRectF folderDots;
        QRectF search;
        bool clearShown = false;
        QRectF clear;
        QRectF settingsGlass;
        bool dotsShown = false;
        QRectF dots;
    };
    [[nodiscard]] static Route route(const QPointF& point, const RouteFrames& frames);

    static constexpr double kNoticeTime = 2.0;
    static constexpr double kNoticeFade = 0.2;
    static constexpr double kNoticeZoom = 0.28;
    // Live icons are redrawn this long after the second, minute or day they show ends.
    static constexpr double kLiveIconDelay = 0.01;
    // A press held this long on a tile enters editing mode.
    static constexpr double kHoldTime = 0.52;
    // A press that moves further than this becomes a drag.
    static constexpr double kDragDistance = 5;
    // A trackpad scroll that stops without ending finishes this long after its last sample.
    static constexpr double kScrollWatchdog = ScrollSample::kSilence;
    // A pinch spreading by more than this steps back once.
    static constexpr double kSpreadStep = 0.19;
    static constexpr double kFolderZoom = 0.28;
    static constexpr double kFolderFadeIn = 0.2;
    static constexpr double kFolderCloseZoom = 0.165;
    static constexpr double kFolderFadeOut = 0.16;

    explicit Stage(Library& library, QWidget* parent = nullptr);
    Stage(Library& library, Setup setup, QWidget* parent = nullptr);
    ~Stage() override;

    // The application controller, held weakly; none once its object is gone.
    LauncherActions* host() const;
    void setHost(LauncherActions* host);

    Library& library() const { return m_library; }
    IconVault& icons() { return m_icons; }
    Animator& animator() { return m_animator; }
    Clock& clock() const { return *m_setup.clock; }

    Backdrop* backdrop() const { return m_backdrop; }
    Flipped* main() const { return m_main; }
    Board* board() const { return m_board; }
    QueryBar* search() const { return m_search; }
    Glass* settingsGlass() const { return m_settingsGlass; }
    GlyphButton* gear() const { return m_gear; }
    Dots* dots() const { return m_dots; }
    PassiveLabel* message() const { return m_message; }
    SolidView* shade() const { return m_shade; }
    Glass* folderGlass() const { return m_folderGlass; }
    Board* contents() const { return m_contents; }
    // The open folder's title field, made when first asked for.
    FolderNameField* folderTitle();
    // The view in the tree that shows the folder's title field.
    Flipped* folderTitleView() const { return m_folderTitleView; }
    Dots* folderDots() const { return m_folderDots; }
    Glass* toast() const { return m_toast; }
    PassiveLabel* noticeLabel() const { return m_noticeLabel; }

    int noticeID() const { return m_noticeID; }
    // A presentation runs: from `show` to `disappear`.
    bool live() const { return m_live; }
    bool liveTimerArmed() const { return m_liveTimer.isActive(); }
    // Raised by the controller while a modal dialog is up, and while it hides the launcher at
    // once to open another window.
    bool dialog() const { return m_dialog; }
    void setDialog(bool dialog) { m_dialog = dialog; }
    const PageMotion& touch() const { return m_touch; }
    double gestureAmount() const { return m_gestureAmount; }
    const Press* press() const { return m_press.get(); }
    const DragState* drag() const { return m_drag.get(); }
    const std::optional<QPointF>& lastMouse() const { return m_lastMouse; }
    int lastPage() const { return m_lastPage; }
    // The page the next reload shows.
    void setLastPage(int page) { m_lastPage = page; }
    QScreen* screen() const { return m_screen; }
    // The screen the stage lays itself out for; `prep` applies it.
    void setScreen(QScreen* screen) { m_screen = screen; }
    // The view that holds every other, whose opacity the launcher's presentation fades.
    Flipped* layer() const { return m_root; }
    const std::optional<QString>& folderID() const { return m_folderID; }
    int folderPage() const { return m_folderPage; }
    bool renaming() const { return m_renaming; }
    // Editing mode: both boards and their tile views take the value; leaving it lets go of Option.
    bool editing() const { return m_editing; }
    void setEditing(bool editing);
    bool optionHeld() const { return m_optionHeld; }
    int lastFolderTransition() const { return m_lastFolderTransition; }
    // A context menu is up.
    bool hasMenu() const { return m_hasMenu; }

    // Starts a presentation on a screen (none: the stage's own bounds are the usable area).
    void show(QScreen* screen);
    using QGraphicsView::show;
    // Applies the library's preferences and language, and lays out at once.
    void prep();
    // Refills the boards from the layout, or from the search results while searching.
    void reload();
    // Ends a presentation.
    void disappear();
    // Shows a finished text in the toast for 2 s after the latest notice.
    void notice(const QString& text);

    // The search field's text, trimmed, is not empty.
    bool isSearching() const;
    QString query() const;
    // The open folder's tile in the current layout; none when no folder is open or it is gone.
    std::optional<Tile> folder() const;
    // The folder board while a folder is open, else the main board.
    Board* activeBoard() const;
    // Reacts to typing in the search field.
    void searchChanged();
    // Return in the search field: activates the active board's selected tile, else its first;
    // beeps on an empty page.
    void submit();
    // Arms the one-shot timer that redraws a clock or calendar tile of the active board's page.
    void updateLiveIcons();

    // Places the chrome; runs before a paint whenever the stage was marked.
    void layout();
    void setNeedsLayout();
    void layoutNow();
    // The layout's input as the stage stands now.
    StageLayout::Input layoutInput() const;

    // Where a click at a point of the stage goes, as the stage stands now.
    Route route(const QPointF& point) const;
    RouteFrames routeFrames() const;

    // What asked: the pointer (or assistive technology) or the keyboard, which also moves the selection.
    enum class Input { pointer, keyboard };
    // Activates a tile: opens a folder or launches an application. In editing mode it only ends
    // editing mode.
    void activate(const Tile& tile, Input input);
    // Turns the active board to a page (clamped); from the keyboard its first tile is selected.
    void pageTo(int page, Input input);
    // Ends a page drag of the pointer or the trackpad: turns, or springs back.
    void finishSwipe(PageMotion::End end);
    // Shows the menu of a tile, or of the background without one, at a point of the stage, and
    // returns when it closes; `hasMenu` is set meanwhile.
    void showMenu(const std::optional<Tile>& tile, const QPointF& point);

    // A key event as it meets the stage: a shortcut override is a key-down; a press or release
    // of a modifier key is a change of modifiers (read as they stand after it). True when the
    // key is consumed and must go no further.
    bool intercept(const QKeyEvent& event);
    // One step back: a rename is cancelled, editing mode ends, the folder closes, the search is
    // cleared, or else the launcher is dismissed.
    void escapeStep();
    // Moves the keyboard selection on the active board's page, crossing to a neighbouring page
    // at the ends.
    void moveFocus(int delta);

    // Whether opening a folder also starts editing its title.
    enum class Rename { none, start };
    void openFolder(const Tile& tile, Input input, Rename rename);
    void closeFolder(Board::Pace pace);
    // Fills the folder board with the open folder's children.
    void loadFolder(const QList<QString>& children, const std::optional<QString>& select);
    enum class RenameEnd { commit, cancel };
    // Ends editing the folder's title, storing the new name unless cancelled.
    void finishRename(RenameEnd end);

    // The catalog entry of an application tile, resolved for the search as the stage shows it;
    // none for a folder or an unknown id.
    std::optional<AppEntry> entry(const QString& id) const;
    // Whether revealing a tile inside a folder also opens the folder on the tile's page.
    enum class Expand { none, folder };
    // Reveals a tile for its menu: the search cleared, its page shown and the tile, or the folder
    // holding it, selected. Nothing happens for an id the layout lacks.
    void locate(const QString& id, Expand expand);
    // Moves a tile through the library as one undoable change, then reveals it; an impossible
    // move changes nothing at all.
    void move(const QString& id, const Landing& landing);
    // A press that moved on a tile hands it here to become a tile drag; it returns when the drag ends.
    void beginTileDrag(TileView& view, const Press& down);
    // Starts tracking a drag of a tile: its view hides in its place.
    void prepareDrag(const Tile& tile);
    // Proposes where the dragged tile would land with the pointer at a point of the stage,
    // turning pages at the edges and opening or leaving folders after their waits.
    void dragTo(const QPointF& point);
    // Records a landing and re-flows the active board's page to show it.
    void propose(const Landing& landing);
    // Turns the active board by one page while a tile is dragged; past the last page of the
    // layout once per drag, onto a new empty page.
    void turnDragging(int direction);
    // Whether the drop took the tile here.
    enum class Drop { accepted, refused };
    // Ends the drag: an accepted drop commits its result as one undoable change, unless the
    // layout changed meanwhile; every other end shows the layout as it was.
    void finishDrag(Drop drop);
    // The application bundles among a drag's file URLs, in order.
    static QList<QUrl> externalURLs(const QMimeData& data);

    QAccessibleInterface* accessible();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    bool viewportEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    class Accessible;
    class Root;

    class DragWheel;

    void build();
    void wire();
    void configureTitle(const Language& language);
    void placeTitle();
    void fireLiveTimer(bool calendar, double armedAt);
    void pointerLeft();
    // The press in progress goes to the scene (a control) or stays with the stage.
    bool sceneHasMouse(QMouseEvent* event);
    QRectF inStage(const Flipped* view, const QRectF& rect) const;
    bool rightToLeft() const;
    double now() const;

    // The stage's own pointer handling, in stage coordinates.
    void buttonDown(QMouseEvent& event);
    void mouseDown(const QMouseEvent& event);
    void rightMouseDown(const QPointF& point);
    void mouseDragged(const QPointF& point);
    void mouseUp(const QMouseEvent& event);
    void mouseMoved(const QPointF& point);
    void scrollWheel(const QWheelEvent& event);
    void nativeGesture(const QNativeGestureEvent& event);
    void swipe(double deltaX);
    void magnify(const GestureReader::Magnify& step);
    // The tile view under a point of the stage, on the active board.
    TileView* tileView(const QPointF& point) const;
    void holdFired();
    // Lets go of the press in progress, its hold and its pressed look.
    void dropPress();

    // Tile drags: whether an event belongs to the stage's own, and the answers to drag events.
    bool ownDrag(const QDropEvent& event) const;
    bool dragUpdated(const QDropEvent& event);
    void dragExited();
    bool dropped(const QDropEvent& event);
    // The drag's loop returned with the action its target took.
    void dragEnded(Qt::DropAction action);

    // Keys: the tables of commands and the rules of typing and of the Option key.
    bool keyDown(const QKeyEvent& event);
    bool commandKey(quint16 code, quint32 flags);
    bool plainKey(quint16 code, quint32 flags);
    void typed(const QKeyEvent& event, quint32 flags);
    void modifiersChanged(const QKeyEvent& event);
    // An input method is composing text in the focused field.
    bool composing() const;

    // The tiles of one page of the folder board: a folder shows at most four rows.
    qint64 folderCapacity() const;
    // The folder's title field has the keyboard focus, as a field being edited.
    bool titleHasFieldEditor() const;
    void beginRename();
    // The stage itself takes the keyboard focus: no field of the scene has it.
    void focusStage();
    void focusSearch();

    LauncherActions* m_host = nullptr;
    QPointer<QObject> m_hostObject;
    Library& m_library;
    Setup m_setup;
    Animator m_animator;
    IconVault m_icons;
    QGraphicsScene m_scene;

    Flipped* m_root = nullptr;
    Backdrop* m_backdrop = nullptr;
    Flipped* m_main = nullptr;
    Board* m_board = nullptr;
    QueryBar* m_search = nullptr;
    Glass* m_settingsGlass = nullptr;
    GlyphButton* m_gear = nullptr;
    Dots* m_dots = nullptr;
    PassiveLabel* m_message = nullptr;
    SolidView* m_shade = nullptr;
    Glass* m_folderGlass = nullptr;
    Board* m_contents = nullptr;
    Flipped* m_folderTitleView = nullptr;
    QGraphicsProxyWidget* m_folderTitleProxy = nullptr;
    FolderNameField* m_folderTitle = nullptr;
    Dots* m_folderDots = nullptr;
    Glass* m_toast = nullptr;
    PassiveLabel* m_noticeLabel = nullptr;

    int m_noticeID = 0;
    Clock::Timer m_noticeTimer;
    bool m_live = false;
    Clock::Timer m_liveTimer;
    bool m_dialog = false;
    PageMotion m_touch;
    double m_gestureAmount = 0;
    std::shared_ptr<Press> m_press;
    std::unique_ptr<DragState> m_drag;
    std::optional<QPointF> m_lastMouse;
    int m_lastPage = 0;
    QPointer<QScreen> m_screen;
    std::optional<QString> m_folderID;
    int m_folderPage = 0;
    bool m_renaming = false;
    bool m_editing = false;
    bool m_optionHeld = false;
    int m_lastFolderTransition = 0;
    bool m_hasMenu = false;

    ScrollSample::Reader m_scrolls;
    GestureReader m_gestures;
    Clock::Timer m_watchdog;
    // The key whose shortcut override `intercept` consumed: its key press is dropped.
    std::optional<int> m_consumedKey;

    // Which side took the button press that is down: the scene (a control) or the stage.
    bool m_sceneHasMouse = false;
};

}
