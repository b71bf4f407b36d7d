#pragma once

#include "platform/Clock.h"

#include <QWidget>

namespace tessera {

// A small spinning arc that says work is under way without saying how much. It turns on the
// given clock while it runs and is visible.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(Clock& clock, QWidget* parent = nullptr);

    bool isRunning() const { return m_running; }
    // Shows and spins the indicator, or hides it.
    void setRunning(bool running);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void follow();

    Clock& m_clock;
    bool m_running = false;
    Clock::Timer m_frames;
};

}
