#pragma once

#include "model/HotKeyIssue.h"

#include <QObject>

#include <optional>

namespace tessera {

// What the settings window reads of the global triggers, and the one thing it asks of them.
// The application shell implements it over its `Triggers`; `changed` fires whenever one of the
// three values changed.
class TriggerStatus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Why the user's hot key is not registered; nothing while it is registered or not wanted.
    [[nodiscard]] virtual std::optional<HotKeyIssue> shortcutIssue() const = 0;
    // Why F4 is not registered; nothing while it is registered or not wanted.
    [[nodiscard]] virtual std::optional<HotKeyIssue> f4Issue() const = 0;
    // The trackpad pinch could be started, or is off.
    virtual bool pinchOK() const = 0;
    // Tries the registrations again with the preferences last applied, while one has an issue.
    virtual void retry() = 0;

signals:
    void changed();
};

}
