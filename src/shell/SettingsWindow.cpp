#include "SettingsWindow.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QMoveEvent>
#include <QScreen>
#include <QSettings>
#include <QVBoxLayout>

namespace tessera {

SettingsWindow::SettingsWindow(std::unique_ptr<QWidget> content, const QString& title, std::shared_ptr<QSettings> frames)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
    , m_frames(std::move(frames))
    , m_content(std::move(content))
{
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_content->setParent(this);
    layout->addWidget(m_content.get());
    setFixedSize(m_content->size().isEmpty() ? m_content->sizeHint() : m_content->size());
    place();
}

SettingsWindow::~SettingsWindow()
{
    // The content goes while the window is still whole: its parts may look at it.
    m_content.reset();
}

void SettingsWindow::place()
{
    // Centred first; a frame saved earlier then wins, when it still lies on a screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    if (!m_frames)
        return;
    const QRect saved = m_frames->value(QLatin1String(kFrameKey)).toRect();
    if (!saved.isValid())
        return;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(QRect(saved.topLeft(), size()))) {
            move(saved.topLeft());
            return;
        }
    }
}

void SettingsWindow::bringForward()
{
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void SettingsWindow::setMenuBar(QMenuBar* bar)
{
    layout()->setMenuBar(bar);
    // Made before it had a parent, the bar would otherwise wait for the event loop to show.
    if (bar)
        bar->show();
    const QSize content = m_content->size().isEmpty() ? m_content->sizeHint() : m_content->size();
    setFixedSize(content + QSize(0, bar ? bar->sizeHint().height() : 0));
}

void SettingsWindow::saveFrame()
{
    // Only where the user put it: the moves before the first show are our own.
    if (m_frames && isVisible())
        m_frames->setValue(QLatin1String(kFrameKey), QRect(pos(), size()));
}

void SettingsWindow::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    saveFrame();
}

}
