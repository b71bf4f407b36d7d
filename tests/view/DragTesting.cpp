/*
 * Plays tile drags against a stage without a desktop drag loop. A test gives dragTile a path; the
 * mouse events it sends make the stage start a drag, which reaches PathDrags::run through the
 * runner set in SetUp. That turns the path into drag events by way of sendDrag and keeps the
 * answers for the test to read. The point helpers at the end translate board positions into the
 * stage coordinates such paths use.
 */
#include "DragTesting.h"

#include "view/Board.h"
#include "view/QueryBar.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QTest>

namespace tessera::test {

// An accepted event answers with its drop action, which starts as `proposed`, so a target that
// accepts without picking another returns that one; a refused event gives IgnoreAction. A leave
// has no answer. Types other than leave, drop and enter are sent as a move.
Qt::DropAction sendDrag(QWidget* target, QEvent::Type type, const QPointF& point, const QMimeData& data,
                        Qt::DropActions actions, Qt::DropAction proposed)
{
    if (type == QEvent::DragLeave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return Qt::IgnoreAction;
    }
    if (type == QEvent::Drop) {
        QDropEvent drop(point, actions, &data, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(proposed);
        QCoreApplication::sendEvent(target, &drop);
        return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    }
    if (type == QEvent::DragEnter) {
        QDragEnterEvent enter(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(proposed);
        QCoreApplication::sendEvent(target, &enter);
        return enter.isAccepted() ? enter.dropAction() : Qt::IgnoreAction;
    }
    QDragMoveEvent move(point.toPoint(), actions, &data, Qt::LeftButton, Qt::NoModifier);
    move.setDropAction(proposed);
    QCoreApplication::sendEvent(target, &move);
    return move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
}

// Tracks in `inside` whether the target has had an enter without a leave: the points A, none, B
// give enter, leave, enter. Only enters and moves add to `answers`; the drop's answer is the
// return value, also kept in `ended`.
Qt::DropAction PathDrags::run(QDrag* drag, Qt::DropActions actions)
{
    ++runs;
    const QMimeData& data = *drag->mimeData();
    tile = QString::fromUtf8(data.data(QStringLiteral("com.brenvale.tessera.tile")));
    urls = data.urls();
    offered = actions;
    pixmap = drag->pixmap().deviceIndependentSize().toSize();
    hotSpot = drag->hotSpot();
    answers.clear();
    // Set before the first event and cleared after the last, since source names the stage only in
    // between, the drop included.
    m_running = true;
    m_cancelled = false;
    bool inside = false;
    std::optional<QPointF> last;
    // By index and by copy: a step may add the next ones, for points known only once it ran.
    for (qsizetype i = 0; i < path.size(); ++i) {
        const Step step = path.at(i);
        if (step.point) {
            answers.append(sendDrag(target, inside ? QEvent::DragMove : QEvent::DragEnter, *step.point, data, actions));
            inside = true;
        } else if (inside) {
            sendDrag(target, QEvent::DragLeave, {}, data, actions);
            inside = false;
        }
        last = step.point;
        if (step.then)
            step.then();
        // Checked after the step's callback, so a cancel made there also drops any steps it has
        // just added.
        if (m_cancelled)
            break;
    }
    // As the desktop's loop does, every end but a drop leaves the target: Qt holds on to the
    // target of an accepted enter until then.
    Qt::DropAction result = m_cancelled ? Qt::IgnoreAction : outside;
    // A drop needs the pointer on the stage at the end; a path whose last step is outside ends
    // with `outside` even for End::drop.
    if (!m_cancelled && end == End::drop && inside && last)
        result = sendDrag(target, QEvent::Drop, *last, data, actions);
    else if (inside)
        sendDrag(target, QEvent::DragLeave, {}, data, actions);
    m_running = false;
    // Deleted later rather than here, as the code that started the drag is still on the call
    // stack.
    drag->deleteLater();
    ended = result;
    return result;
}

QObject* PathDrags::source(const QDropEvent&) const
{
    return m_running ? stage : nullptr;
}

void DragStageTest::SetUp()
{
    StageTest::SetUp();
    drags = &path;
}

// The order matters: the stage must exist before the path can point at it. Events go to its
// viewport, while the stage itself stands for the source.
void DragStageTest::startDragLayout(Language language)
{
    start(dragLayout(language));
    makeStage();
    stage->show(nullptr);
    path.target = stage->viewport();
    path.stage = stage.get();
}

LibraryFile DragStageTest::dragLayout(Language language)
{
    const QList<Tile> apps = addApps(105);
    Tile toolsFolder{tools(), QStringLiteral("Tools"), std::nullopt, {id(1), id(2), id(3)}};
    Tile gamesFolder{games(), QStringLiteral("Games"), std::nullopt, {}};
    for (int i = 4; i <= 36; ++i)
        gamesFolder.children.append(id(i));
    QList<Tile> first{toolsFolder, gamesFolder};
    // mid counts from 0 and the ids from 1, so mid(36, 33) is App 37 to 69; with the two folders
    // that fills the 7 × 5 = 35 cells.
    first += apps.mid(36, 33);
    return fileWith({first, apps.mid(69, 35), {apps[104]}}, language);
}

void DragStageTest::type(const QString& text)
{
    QTest::keyClicks(stage->search()->editor(), text);
}

Qt::DropAction DragStageTest::dragTile(const QString& tileID, const QList<PathDrags::Step>& steps, PathDrags::End end,
                                       Qt::DropAction outside)
{
    path.path = steps;
    path.end = end;
    path.outside = outside;
    // Tells a drag that ran from one that never started; without it, `ended` would repeat the
    // result of an earlier drag.
    const int runs = path.runs;
    const QPointF start = tilePoint(tileID);
    pressAt(start);
    moveTo(start + QPointF(8, 0));
    releaseAt(start + QPointF(8, 0));
    if (path.runs == runs)
        return Qt::IgnoreAction;
    EXPECT_EQ(stage->drag(), nullptr) << "the drag is over";
    return path.ended;
}

QRectF DragStageTest::cellOnStage(int index) const
{
    const Board* board = stage->activeBoard();
    return board->metrics().cell(index).translated(inStage(board, QPointF()));
}

// With labels shown the icon sits above the cell's centre, by half the font size: a size of 12
// moves the point up by 6.
QPointF DragStageTest::iconCentre(int index) const
{
    const Metrics metrics = stage->activeBoard()->metrics();
    const QRectF cell = cellOnStage(index);
    return cell.center() - QPointF(0, metrics.labels ? metrics.fontSize / 2 : 0);
}

QPointF DragStageTest::onBoard(const QPointF& point) const
{
    return point + inStage(stage->activeBoard(), QPointF());
}

}
