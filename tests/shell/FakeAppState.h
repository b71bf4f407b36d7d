/*
 * Answers the application-state queries from public fields and appends each request to `calls`, so
 * a test can check both what was asked and in which order. Hiding and unhiding also flip the flag
 * that isHidden() reads, whereas activate() leaves `active` as the test set it.
 */
#pragma once

#include "platform/AppState.h"

#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <optional>

namespace tessera::test {

// The application's state as the test sets it, with every request written down: "hide",
// "unhide", "activate", "activateWindow 42" (with the user time) or "activateWindow".
class FakeAppState final : public AppState {
public:
    bool active = true;
    bool hiddenWindows = false;
    bool modal = false;
    QStringList calls;
    std::function<void()> activated;

    bool isActive() const override { return active; }
    bool isHidden() const override { return hiddenWindows; }
    void hide() override
    {
        calls << QStringLiteral("hide");
        hiddenWindows = true;
    }
    void unhide() override
    {
        calls << QStringLiteral("unhide");
        hiddenWindows = false;
    }
    void activate() override { calls << QStringLiteral("activate"); }
    void activateWindow(QWindow&, std::optional<quint32> userTime) override
    {
        // Tests whether a time is present, not its value: a time of 0 is still written as
        // "activateWindow 0".
        calls << (userTime ? QStringLiteral("activateWindow %1").arg(*userTime) : QStringLiteral("activateWindow"));
    }
    void finishStartup(QWindow&, QByteArrayView) override { calls << QStringLiteral("finishStartup"); }
    bool hasModalWindow() const override { return modal; }
    QMetaObject::Connection onActivated(QObject&, std::function<void()> action) override
    {
        // Keeps just the latest action; it runs when a test calls `activated`.
        activated = std::move(action);
        return {};
    }
};

}
