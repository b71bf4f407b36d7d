// A window of another application that takes dropped files as a file manager does, for the tests
// of drags that leave the launcher. Started with its frame ("X Y WIDTH HEIGHT") and a folder, it
// prints "ready X Y WIDTH HEIGHT" once shown, then one line "drop ACTION URL…" for every drop,
// and runs until its standard input closes. It takes the action the drag proposes; a move takes
// the files into its folder, as a file manager moving them would.
#include "EndOfInput.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace {

const char* actionName(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return "copy";
    case Qt::MoveAction: return "move";
    case Qt::LinkAction: return "link";
    default: return "none";
    }
}

class Target final : public QWidget {
public:
    explicit Target(QString folder) : m_folder(std::move(folder)) { setAcceptDrops(true); }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { take(*event); }
    void dragMoveEvent(QDragMoveEvent* event) override { take(*event); }
    void dropEvent(QDropEvent* event) override
    {
        if (!event->mimeData()->hasUrls()) {
            event->ignore();
            return;
        }
        const Qt::DropAction action = event->proposedAction();
        QByteArray line = QByteArray("drop ") + actionName(action);
        for (const QUrl& url : event->mimeData()->urls()) {
            line += ' ' + url.toEncoded();
            if (action == Qt::MoveAction && url.isLocalFile())
                QDir().rename(url.toLocalFile(), m_folder + '/' + QFileInfo(url.toLocalFile()).fileName());
        }
        event->acceptProposedAction();
        std::printf("%s\n", line.constData());
        std::fflush(stdout);
    }

private:
    static void take(QDropEvent& event)
    {
        if (event.mimeData()->hasUrls())
            event.acceptProposedAction();
        else
            event.ignore();
    }

    QString m_folder;
};

}

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 6)
        return 2;
    const QRect frame(arguments[1].toInt(), arguments[2].toInt(), arguments[3].toInt(), arguments[4].toInt());
    Target window(arguments[5]);
    window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(frame);
    window.show();
    QTimer::singleShot(200, &window, [&] {
        const QRect shown = window.geometry();
        std::printf("ready %d %d %d %d\n", shown.x(), shown.y(), shown.width(), shown.height());
        std::fflush(stdout);
    });
    tessera::test::quitAtEndOfInput(application);
    return application.exec();
}
