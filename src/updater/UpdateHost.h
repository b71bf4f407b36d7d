#pragma once

class QObject;

namespace tessera {

class Library;

// What the update controller needs of the application controller, which implements it. The
// controller holds its host weakly: it forgets the host once `hostObject()` is destroyed.
class UpdateHost {
public:
    enum class Dismissal { animated, immediate };

    // The object whose lifetime is the host's.
    virtual QObject* hostObject() = 0;

    // The launcher is presented (from its presentation until the next dismissal).
    virtual bool visible() const = 0;
    // The launcher's panel is on screen.
    virtual bool panelVisible() const = 0;
    // A tile drag, a folder title edit, a dialog, a menu or a modal window is under way.
    virtual bool editingLayout() const = 0;
    virtual Library& library() = 0;

    // The launcher view's flag for a dialog above the panel: while it is raised, dismissing the
    // launcher leaves the application shown.
    virtual void setDialog(bool raised) = 0;
    virtual void dismiss(Dismissal dismissal) = 0;

    // Every window of the application is hidden.
    virtual bool hidden() const = 0;
    virtual void unhideWithoutActivating() = 0;
    // Makes the application the active one.
    virtual void activate() = 0;

protected:
    ~UpdateHost() = default;
};

}
