#pragma once

#include "platform/PanelWindow.h"

#include <QFuture>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QScreen;

namespace tessera {

class FrameReport;
class Stage;

// The launcher's window: frameless over the whole of one screen and the desktop's panels on it,
// above other windows, on every workspace, without a task bar entry. It hosts the stage, whose
// own key handling comes first; the panel adds only this: an Escape that nothing took, and the
// window system's request to close the window, step back through the stage
// (`Stage::escapeStep`), so the panel never closes that way. Its alpha is the window's opacity. Main thread only.
class LauncherPanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr char kTitle[] = "Tessera";

    // Whether ordering the panel front lets the window manager make it the active window.
    enum class Activation { allowed, none };

    // Takes the stage as its content; the stage must outlive the panel's use of it. `frames`
    // receives the time of each presentation's first paint.
    LauncherPanel(Stage& stage, const FrameReport& frames);
    ~LauncherPanel() override;

    Stage& stage() const { return m_stage; }

    // Places the panel over `frame`, the frame of `screen`.
    void cover(QScreen* screen, const QRect& frame);
    // Makes the window's picture at the panel's size now and has a worker touch its memory while
    // the stage fills, so that the first frame does not stop to fault in some 2,000 fresh pages
    // of shared memory (about 7 ms at 1920 × 1080). The next paint waits for the worker.
    void prepareSurface();

    double alpha() const { return windowOpacity(); }
    void setAlpha(double alpha) { setWindowOpacity(alpha); }

    // Clicks and the pointer pass through the panel to the windows under it.
    bool ignoresMouse() const { return m_ignoresMouse; }
    void setIgnoresMouse(bool ignores);

    void orderFront(Activation activation);
    void orderOut();

    // The next time the stage has painted and the window has shown it, the frame report hears of it.
    void reportNextFrame();
    bool frameReportPending() const { return m_report != Report::none; }
    // Runs `work` once, after the next frame the stage paints and the window shows: work that
    // the first sight of the launcher need not wait for.
    void afterNextFrame(std::function<void()> work);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Report { none, waiting, painted };

    void applyInputFlag();

    Stage& m_stage;
    const FrameReport& m_frames;
    PanelWindow m_window;
    bool m_ignoresMouse = false;
    Report m_report = Report::none;
    std::vector<std::function<void()>> m_afterFrame;
    // The worker touching the window's picture; the first paint waits for it.
    QFuture<void> m_surface;
};

}
