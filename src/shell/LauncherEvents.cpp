// The launcher's side of what comes from outside: a later start of the program (the reopen, and
// the files it was given), the desktop's events, the focus leaving the panel, and the pinch.
#include "Launcher.h"

#include "platform/AppState.h"
#include "shell/LauncherPanel.h"
#include "view/Motion.h"

#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include <utility>

namespace tessera {

void Launcher::subscribe()
{
    m_events = m_services.events ? std::make_unique<SystemEvents>(*m_services.events) : std::make_unique<SystemEvents>();
    connect(m_events.get(), &SystemEvents::woke, this, &Launcher::didWake);
    connect(m_events.get(), &SystemEvents::screensSlept, this, &Launcher::resignSession);
    connect(m_events.get(), &SystemEvents::sessionResigned, this, &Launcher::resignSession);
    connect(m_events.get(), &SystemEvents::volumesChanged, this, &Launcher::volumeChanged);
    connect(m_events.get(), &SystemEvents::screensChanged, this, &Launcher::reposition);
    connect(m_events.get(), &SystemEvents::themeChanged, this, &Launcher::themeChanged);
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::focusWindowChanged, this, &Launcher::focusChanged);
}

void Launcher::reopen()
{
    // Before the first scan the launcher cannot show yet; it does once the library is ready,
    // whatever the start said.
    if (m_startup) {
        m_wantVisible = true;
        return;
    }
    // A start that came right after the first show asked for what is on screen already.
    if (m_showingInitially && m_clock.now() - m_activationTime < kReopenGuard)
        return;
    toggle();
}

void Launcher::open(const QList<QUrl>& urls)
{
    m_library->addSources(urls);
    if (!m_visible)
        present(Presentation::standard);
}

void Launcher::requested(const Instance::Request& request)
{
    m_requestTime = AppState::startupTime(request.startupId);
    if (request.kind == Instance::Request::Kind::open) {
        QList<QUrl> urls;
        for (const QString& path : request.paths)
            urls.append(QUrl::fromLocalFile(path));
        open(urls);
    } else {
        reopen();
    }
    m_requestTime.reset();
    // The desktop shows a busy pointer for the start until it hears that the start is over,
    // whether the launcher showed or went.
    if (!request.startupId.isEmpty()) {
        if (QWindow* window = panel().windowHandle())
            m_application.finishStartup(*window, request.startupId);
    }
}

std::optional<quint32> Launcher::userTime() const
{
    if (m_requestTime)
        return m_requestTime;
    if (const quint32 keyTime = m_triggers->keyTime())
        return keyTime;
    return std::nullopt;
}

void Launcher::didWake()
{
    // Grabs and devices may not have survived the sleep: everything is installed from scratch.
    // `stop` forgets the applied preferences, so they are taken first.
    if (const std::optional<Preferences> applied = m_triggers->applied()) {
        m_triggers->stop();
        m_triggers->install(*applied);
    }
    m_library->refresh(Library::Refresh::manual);
    if (m_visible)
        reposition();
}

void Launcher::resignSession()
{
    m_gestureInward.reset();
    if (m_visible)
        dismiss(Dismissal::immediate);
}

void Launcher::volumeChanged()
{
    m_library->refresh(Library::Refresh::manual);
}

void Launcher::themeChanged()
{
    // Icons drawn for the old appearance are drawn again.
    stage().icons().reset();
    if (m_visible)
        stage().reload();
}

void Launcher::focusChanged(QWindow* focus)
{
    // The panel stays key while one of its menus has the keyboard, as menus do elsewhere.
    QWindow* window = m_panel ? m_panel->windowHandle() : nullptr;
    const bool key = window && focus && (focus == window || focus->type() == Qt::Popup);
    const bool resigned = m_panelKey && !key;
    m_panelKey = key;
    if (!resigned || !m_visible)
        return;
    const QPointer<Launcher> self(this);
    m_resignCheck = m_clock.after(kResignCheckDelay, [self] {
        if (self)
            self->resignCheck();
    });
}

void Launcher::resignCheck()
{
    if (!m_visible || m_panelKey)
        return;
    const Stage& stage = this->stage();
    if (stage.dialog() || stage.hasMenu() || stage.drag() || m_gestureInward || m_application.hasModalWindow())
        return;
    dismiss(Dismissal::animated);
}

void Launcher::gestured(const PinchEvent& event)
{
    if (stage().dialog() || m_application.hasModalWindow() || stage().drag())
        return;
    if (!m_gestureInward) {
        // An inward pinch starts only while hidden, an outward one only while shown.
        if (event.ended || event.inward == m_visible || event.progress <= kPinchStart)
            return;
        m_gestureInward = event.inward;
        if (!event.inward) {
            followPinch(1 - event.progress);
            return;
        }
        present(Presentation::interactive);
        // Refused: before the library is ready (which keeps the wish to show) or without a
        // screen. Nothing is up to follow the fingers.
        if (!m_visible) {
            m_gestureInward.reset();
            return;
        }
        followPinch(event.progress);
        return;
    }
    // The direction is the one the gesture started with.
    const bool inward = *m_gestureInward;
    if (!event.ended) {
        followPinch(inward ? event.progress : 1 - event.progress);
        return;
    }
    m_gestureInward.reset();
    stage().main()->setLayerTransform(LayerTransform::identity());
    // An outward pinch that went far enough, or an inward one that did not, hides the launcher.
    if (event.commit != inward) {
        dismiss(Dismissal::animated);
        return;
    }
    settlePinch();
}

void Launcher::followPinch(double alpha)
{
    panel().setAlpha(alpha);
    // Set directly: the layer follows the fingers, never an animation of its own.
    if (Motion::isOn())
        stage().main()->setLayerTransform(LayerTransform::scaled((1 - alpha) * kPinchZoom + 1));
}

void Launcher::settlePinch()
{
    LauncherPanel& panel = this->panel();
    panel.orderFront(LauncherPanel::Activation::allowed);
    if (QWindow* window = panel.windowHandle())
        m_application.activateWindow(*window, std::nullopt);
    focusSearch();
    Motion::fade(stage().layer(), panel.alpha(), 1, kPinchSettle);
    panel.setAlpha(1);
}

}
