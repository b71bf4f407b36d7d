#include "LauncherPanel.h"

#include "platform/AppState.h"
#include "shell/FrameReport.h"
#include "view/Stage.h"

#include <QBackingStore>
#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace tessera {

LauncherPanel::LauncherPanel(Stage& stage, const FrameReport& frames)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_stage(stage)
    , m_frames(frames)
{
    setWindowTitle(QLatin1String(kTitle));
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(&m_stage);
    setFocusProxy(&m_stage);
    // Made now, so that the first presentation only maps it.
    create();
    // So are its pointer and its marks for the window manager: the arrow's theme takes some
    // thirty trips to the display, the marks' names one, which the first show would make before
    // it maps the panel.
    windowHandle()->setCursor(Qt::ArrowCursor);
    m_window.prepare(*windowHandle());
    m_stage.viewport()->installEventFilter(this);
    windowHandle()->installEventFilter(this);
}

LauncherPanel::~LauncherPanel()
{
    m_surface.waitForFinished();
    // The stage belongs to the application controller, not to the panel's widget tree.
    if (layout())
        layout()->removeWidget(&m_stage);
    m_stage.setParent(nullptr);
}

void LauncherPanel::cover(QScreen* screen, const QRect& frame)
{
    // The picture the worker touches may be remade from here on.
    m_surface.waitForFinished();
    if (QWindow* window = windowHandle(); window && screen && window->screen() != screen)
        window->setScreen(screen);
    setGeometry(frame);
}

void LauncherPanel::prepareSurface()
{
    QBackingStore* store = backingStore();
    if (!store)
        return;
    m_surface.waitForFinished();
    // A picture of this size was touched already; Qt's painting keeps it.
    if (store->size() == size())
        return;
    store->resize(size());
    auto* picture = dynamic_cast<QImage*>(store->paintDevice());
    if (!picture || picture->isNull())
        return;
    // Not bits(): that could detach the picture from the window system's memory.
    auto* bits = const_cast<uchar*>(picture->constBits());
    const qsizetype bytes = picture->sizeInBytes();
    m_surface = QtConcurrent::run([bits, bytes] {
        // One write a page: the content is painted over whole.
        for (qsizetype offset = 0; offset < bytes; offset += 4096)
            bits[offset] = 0;
    });
}

void LauncherPanel::setIgnoresMouse(bool ignores)
{
    m_ignoresMouse = ignores;
    applyInputFlag();
}

void LauncherPanel::applyInputFlag()
{
    // On the window itself: changing a widget's window flags would hide and remake its window.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, m_ignoresMouse);
}

void LauncherPanel::orderFront(Activation activation)
{
    QWindow* window = windowHandle();
    if (!window) {
        create();
        window = windowHandle();
    }
    applyInputFlag();
    if (!isVisible()) {
        m_window.prepare(*window);
        if (activation == Activation::none)
            AppState::showWithoutActivating(*this);
        else
            show();
    }
    raise();
}

void LauncherPanel::orderOut()
{
    m_surface.waitForFinished();
    hide();
}

void LauncherPanel::reportNextFrame()
{
    if (m_frames.enabled() && m_report == Report::none)
        m_report = Report::waiting;
}

void LauncherPanel::afterNextFrame(std::function<void()> work)
{
    m_afterFrame.push_back(std::move(work));
    if (m_report == Report::none)
        m_report = Report::waiting;
}

void LauncherPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        m_stage.escapeStep();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LauncherPanel::closeEvent(QCloseEvent* event)
{
    // The application closes its windows when it quits; only a request from the window system
    // is the user's.
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    m_stage.escapeStep();
}

bool LauncherPanel::eventFilter(QObject* watched, QEvent* event)
{
    const bool drawing = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
    if (watched == windowHandle() && drawing)
        m_surface.waitForFinished();
    if (m_report == Report::none)
        return false;
    if (watched == m_stage.viewport()) {
        if (event->type() == QEvent::Paint)
            m_report = Report::painted;
        return false;
    }
    if (watched != windowHandle() || !drawing)
        return false;
    // The window paints its widgets and hands the picture to the window system while it handles
    // the event, so the time is taken once it has.
    watched->event(event);
    if (m_report == Report::painted) {
        m_report = Report::none;
        m_frames.report();
        // Taken first: the work may ask for the frame after this one.
        const std::vector<std::function<void()>> work = std::exchange(m_afterFrame, {});
        for (const std::function<void()>& step : work)
            step();
    }
    return true;
}

}
