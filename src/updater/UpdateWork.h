#pragma once

#include <memory>

namespace tessera {

// The update controller's one running road (a check or an installation). The controller holds it
// while it runs and lets go of it once it ends or is cancelled; every continuation of the road
// holds it weakly and looks at `cancelled()` first, so a cancelled road changes nothing more.
class UpdateWork : public std::enable_shared_from_this<UpdateWork> {
public:
    UpdateWork() = default;
    virtual ~UpdateWork() = default;
    UpdateWork(const UpdateWork&) = delete;
    UpdateWork& operator=(const UpdateWork&) = delete;

    // Marks the road cancelled and aborts the request under way. Work that left the main thread
    // runs to its end, and its result is dropped.
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        aborted();
    }
    bool cancelled() const { return m_cancelled; }

    // Runs the road; the rest follows as its answers come.
    virtual void start() = 0;

protected:
    // Stops what the road waits for: a request, a download, a timer.
    virtual void aborted() {}

private:
    bool m_cancelled = false;
};

using UpdateWorkPointer = std::shared_ptr<UpdateWork>;

}
