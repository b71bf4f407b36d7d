#pragma once

#include "LauncherTesting.h"

#include "view/LauncherActions.h"
#include "view/Stage.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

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
    std::unique_ptr<QMenu> menu(const std::optional<Tile>& tile, Stage&) override
    {
        calls.append("menu " + (tile ? tile->id : QStringLiteral("background")));
        return std::make_unique<QMenu>();
    }

    QStringList calls;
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

    std::unique_ptr<Stage> stage;
    RecordingHost host;
    std::atomic<int> backdropRenders{0};
    int beeps = 0;
    std::optional<QString> desktopPicture;
};

}
