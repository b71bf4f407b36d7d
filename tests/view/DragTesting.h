#pragma once

#include "StageTesting.h"

#include "model/Grid.h"
#include "model/Landing.h"
#include "view/DragRunner.h"

#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QMimeData;

namespace tessera::test {

// Runs the stage's tile drags along a path, as the desktop's loop delivers them: an enter at the
// first point on the stage, a move at every further one, a leave where the path leaves the stage,
// then a drop at the last point, or an end outside where another application answers.
class PathDrags final : public DragRunner {
public:
    struct Step {
        Step(std::optional<QPointF> point, std::function<void()> then = {}) : point(point), then(std::move(then)) {}

        // None: the pointer is outside the stage.
        std::optional<QPointF> point;
        // Runs after the step's event: time passing, a wheel notch, a look at the stage; it may
        // add further steps.
        std::function<void()> then;
    };
    enum class End { drop, outside };

    Qt::DropAction run(QDrag* drag, Qt::DropActions actions) override;
    // Follows the path no further: the drag ends as cancelled.
    void cancel() override { m_cancelled = true; }
    QObject* source(const QDropEvent& event) const override;

    // Where events go, and what stands for the drag's source while a drag runs.
    QWidget* target = nullptr;
    QObject* stage = nullptr;
    QList<Step> path;
    End end = End::drop;
    // What the application under the pointer does with a drag that ends outside.
    Qt::DropAction outside = Qt::IgnoreAction;

    // What the last drag carried and offered, and the stage's answer to each event on the way.
    int runs = 0;
    QString tile;
    QList<QUrl> urls;
    Qt::DropActions offered;
    QSize pixmap;
    QPoint hotSpot;
    QList<Qt::DropAction> answers;
    Qt::DropAction ended = Qt::IgnoreAction;

private:
    bool m_running = false;
    bool m_cancelled = false;
};

// The stage's answer to a drag event sent from outside the stage's own drags.
// The stage's answer to a drag event, as the drag's target would see it; the event proposes `proposed`.
Qt::DropAction sendDrag(QWidget* target, QEvent::Type type, const QPointF& point, const QMimeData& data,
                        Qt::DropActions actions, Qt::DropAction proposed = Qt::CopyAction);

// A stage over one 7 × 5 layout of three pages:
// page 0: "Tools" (App 1 to 3), "Games" (App 4 to 36, two folder pages), App 37 to 69;
// page 1: App 70 to 104; page 2: App 105 alone.
class DragStageTest : public StageTest {
protected:
    void SetUp() override;
    void startDragLayout(Language language = Language::english);
    // The layout's file, its applications added to the catalog.
    LibraryFile dragLayout(Language language = Language::english);

    static QString id(int n) { return QStringLiteral("com.example.app%1").arg(n); }
    static QString tools() { return QStringLiteral("group:tools"); }
    static QString games() { return QStringLiteral("group:games"); }
    const Grid& grid() const { return library->file().layout.grid; }
    void type(const QString& text);

    // Presses on a tile and moves on it past the drag distance; the drag runs its path and ends
    // before this returns. The answer is what the drag's target did.
    Qt::DropAction dragTile(const QString& id, const QList<PathDrags::Step>& path,
                            PathDrags::End end = PathDrags::End::drop, Qt::DropAction outside = Qt::IgnoreAction);
    // Where a cell of the active board's current page lies on the stage, and its icon's centre.
    QRectF cellOnStage(int index) const;
    QPointF iconCentre(int index) const;
    // A point on the active board in stage coordinates, from the board's own.
    QPointF onBoard(const QPointF& point) const;

    PathDrags path;
};

}
