// The floor under the launcher's start: a Qt program that only shows one black, frameless window
// over the whole screen, above the others, and reports its first painted frame the way Tessera
// does (CLOCK_MONOTONIC nanoseconds on the descriptor named by TESSERA_FRAME_REPORT_FD). It links
// Qt's widgets and nothing else, so on a given machine the launcher's own share of its start is
// the difference between the two.
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

void report(int descriptor)
{
    timespec time{};
    ::clock_gettime(CLOCK_MONOTONIC, &time);
    const std::string line = std::to_string(qint64(time.tv_sec) * 1000000000 + time.tv_nsec) + '\n';
    ssize_t written = -1;
    do
        written = ::write(descriptor, line.data(), line.size());
    while (written < 0 && errno == EINTR);
}

class BareWindow final : public QWidget {
public:
    explicit BareWindow(int descriptor)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_descriptor(descriptor)
    {
        setAttribute(Qt::WA_NoSystemBackground);
        create();
        windowHandle()->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(rect(), Qt::black);
        m_painted = true;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool drawing = event->type() == QEvent::Expose || event->type() == QEvent::UpdateRequest;
        if (m_reported || watched != windowHandle() || !drawing)
            return false;
        // The picture reaches the window system while the window handles the event.
        watched->event(event);
        if (m_painted) {
            m_reported = true;
            if (m_descriptor > STDERR_FILENO)
                report(m_descriptor);
        }
        return true;
    }

private:
    int m_descriptor;
    bool m_painted = false;
    bool m_reported = false;
};

}

int main(int argc, char* argv[])
{
    const char* named = std::getenv("TESSERA_FRAME_REPORT_FD");
    const int descriptor = named ? std::atoi(named) : -1;
    QApplication application(argc, argv);
    BareWindow window(descriptor);
    window.setGeometry(QGuiApplication::primaryScreen()->geometry());
    window.show();
    return application.exec();
}
