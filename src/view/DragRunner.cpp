/*
 * Runs drags through Qt: `system` hands out one shared runner, while cancelling and finding the
 * source go straight to Qt.
 */
#include "DragRunner.h"

#include <QDrag>
#include <QDropEvent>

namespace tessera {
namespace {

class SystemDrags final : public DragRunner {
public:
    // Blocks until the drag ends, then returns the action taken.
    Qt::DropAction run(QDrag* drag, Qt::DropActions actions) override
    {
        // Qt deletes the drag once its loop ends.
        return drag->exec(actions, Qt::CopyAction);
    }
};

}

void DragRunner::cancel()
{
    QDrag::cancel();
}

QObject* DragRunner::source(const QDropEvent& event) const
{
    return event.source();
}

DragRunner& DragRunner::system()
{
    static SystemDrags runner;
    return runner;
}

}
