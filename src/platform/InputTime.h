#pragma once

#include <QObject>

#include <optional>

namespace tessera {

// The X server time of the user's latest key press or click in our windows. An application
// started for that action carries it, so that the window manager's focus rules let the new window
// take the focus. Nothing before the first such event, and on platforms whose event times are
// not the X server's. Main thread only.
class InputTime final : public QObject {
    Q_OBJECT

public:
    // Watches the application's events from now on; nothing without a GUI application.
    explicit InputTime(QObject* parent = nullptr);

    std::optional<quint32> latest() const { return m_latest; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<quint32> m_latest;
};

}
