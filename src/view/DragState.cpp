#include "DragState.h"

#include "library/Library.h"
#include "view/Board.h"
#include "view/Stage.h"

#include <QCoreApplication>
#include <QThread>

namespace tessera {

const QString& DragState::type()
{
    static const QString kType = QStringLiteral("com.brenvale.tessera.tile");
    return kType;
}

DragState::DragState(const Tile& tile, const Stage& stage)
    : tile(tile)
    , original(stage.library().file().layout.grid)
    , startingPage(stage.board()->page())
    , startingFolder(stage.folderID())
    , startingFolderPage(stage.contents()->page())
    , searchOnly(stage.isSearching())
    , m_clock(stage.clock())
{
}

void DragState::schedule(const QString& key, double after, std::function<void()> work)
{
    if (key == timerKey)
        return;
    timerKey = key;
    timer.cancel();
    if (!work)
        return;
    // Precise, so that it keeps its time inside the desktop's drag loop.
    timer = m_clock.after(
        after,
        [this, key, work = std::move(work)] {
            Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
            if (timerKey != key)
                return;
            timerKey.clear();
            // A copy: the work may schedule the next timer, which releases this one.
            const std::function<void()> run = work;
            run();
        },
        Clock::Precision::precise);
}

}
