#pragma once

#include "settings/TriggerStatus.h"

namespace tessera {

class Triggers;

// The settings window's view of the application's triggers. `triggers` must outlive it.
class TriggerStatusAdapter final : public TriggerStatus {
    Q_OBJECT

public:
    explicit TriggerStatusAdapter(Triggers& triggers, QObject* parent = nullptr);

    std::optional<HotKeyIssue> shortcutIssue() const override;
    std::optional<HotKeyIssue> f4Issue() const override;
    bool pinchOK() const override;
    void retry() override;

private:
    Triggers& m_triggers;
};

}
