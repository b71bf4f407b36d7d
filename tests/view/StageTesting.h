#pragma once

#include "LauncherTesting.h"

#include "view/LauncherActions.h"
#include "view/Stage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <optional>

namespace tessera::test {

// A host that keeps every request, named as its operation is.
class RecordingHost final : public QObject, public LauncherActions {
public:
    QObject* hostObject() override { return this; }
    void dismiss(Dismissal dismissal) override { calls.append(dismissal == Dismissal::immediate ? "dismiss immediate" : "dismiss"); }
    void launch(const AppEntry& entry, const std::optional<AppCopy>&) override { calls.append("launch " + entry.id); }
    void showInFinder(const AppEntry& entry) override { calls.append("showInFinder " + entry.id); }
    void showSettings() override { calls.append("showSettings"); }
    void confirmRemoval(const Tile& tile) override { calls.append("confirmRemoval " + tile.id); }
    void editAlias(const Tile& tile) override { calls.append("editAlias " + tile.id); }
    // A menu with one item that closes itself as soon as it is up, noting whether the stage
    // knew a menu was up.
    std::unique_ptr<QMenu> menu(const std::optional<Tile>& tile, Stage& stage) override
    {
        calls.append("menu " + (tile ? tile->id : QStringLiteral("background")));
        auto menu = std::make_unique<QMenu>();
        menu->addAction(QStringLiteral("Item"));
        QTimer::singleShot(0, menu.get(), [this, shown = QPointer<QMenu>(menu.get()), on = QPointer<Stage>(&stage)] {
            menuUpWhileShown = on && on->hasMenu();
            if (shown)
                shown->close();
        });
        return menu;
    }

    QStringList calls;
    bool menuUpWhileShown = false;
};

// A ready library and a stage over it, on the fixture's manual clock. The stage's vault draws
// the test icons; its backdrop counts its renders and shows the desktop picture the test names.
class StageTest : public LauncherTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Applications "App 1" … "App n" (ids "com.example.app<i>") in the catalog, their tiles in order.
    QList<Tile> addApps(int count);
    // The tiles in pages of 35.
    static QList<QList<Tile>> pages(const QList<Tile>& tiles, int perPage = 35);

    // Makes the stage with the fixture's seams and host; its window is not shown yet.
    void createStage();
    // Makes the stage at a size and shows its window on the platform.
    void makeStage(QSize size = {1920, 1080});
    // Waits until every icon that the stage's boards asked for has arrived.
    void awaitStageIcons();
    // Renders the stage as its window shows it.
    QImage paint(double ratio = 1);

    // A point of a view in stage coordinates, from the frames as laid out (no running animation moves it).
    static QPointF inStage(const Flipped* view, const QPointF& point);
    // The middle of a tile's icon on the stage.
    QPointF tilePoint(const QString& id) const;
    // The pointer on the stage's window, as the platform delivers it.
    void clickAt(const QPointF& point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void pressAt(const QPointF& point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void releaseAt(const QPointF& point, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {});
    void moveTo(const QPointF& point);
    // A key-down as `intercept` meets it first: true when consumed.
    bool intercept(int key, Qt::KeyboardModifiers modifiers = {}, const QString& text = {});
    // A key typed on the stage's window, through shortcuts, the stage and the scene.
    void key(int key, Qt::KeyboardModifiers modifiers = {});

    // How the stage runs tile drags; offscreen, the desktop's loop ends at once.
    DragRunner* drags = &DragRunner::system();
    std::unique_ptr<Stage> stage;
    RecordingHost host;
    std::atomic<int> backdropRenders{0};
    int beeps = 0;
    std::optional<QString> desktopPicture;
};

// A stage showing three pages of the layout: the folder "Tools" (App 1 to 3) and App 4 to 37;
// App 38 to 72; App 73 to 90.
class LayoutStageTest : public StageTest {
protected:
    void startLayout(Language language = Language::english, GridSize size = {});

    static QString id(int n) { return QStringLiteral("com.example.app%1").arg(n); }
    static Tile tools(const QList<QString>& children);
    // Beside the first column and past the last: no tile there.
    static QPointF leftSpace() { return {5, 500}; }
    static QPointF rightSpace() { return {1915, 500}; }
};

}
