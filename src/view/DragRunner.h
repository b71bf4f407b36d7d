#pragma once

#include <Qt>

class QDrag;
class QDropEvent;
class QObject;

namespace tessera {

// How the stage runs a tile drag: through the desktop's drag loop, which alone crosses to other
// applications, or, in tests, along a scripted path of events. Main thread only.
class DragRunner {
public:
    virtual ~DragRunner() = default;

    // Runs the drag until it ends and answers the action the target took; IgnoreAction when
    // nobody took it or it was cancelled. The drag is taken over and deleted later.
    virtual Qt::DropAction run(QDrag* drag, Qt::DropActions actions) = 0;
    // Ends the running drag as if the user cancelled it.
    virtual void cancel();
    // The object that started the drag an event belongs to; none for another application's.
    virtual QObject* source(const QDropEvent& event) const;

    // The desktop's own drag loop.
    static DragRunner& system();
};

}
