#pragma once

#include <memory>

namespace tessera {

// The handle of the update controller's one running road (a check or an installation). The road
// holds it too and looks at `cancelled()` after each wait; a cancelled road changes nothing more.
class UpdateWork {
public:
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

using UpdateWorkPointer = std::shared_ptr<UpdateWork>;

}
