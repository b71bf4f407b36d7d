#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QMenuBar;
class QSettings;

namespace tessera {

// The settings window: a top-level window around the settings content, titled, closable and
// minimisable but not resizable. It is made once and kept: closing it only hides it. Its frame
// is kept in the user's settings under kFrameKey, so that it opens where the user left it; the
// first time it opens centred on the primary screen. Main thread only.
class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr char kFrameKey[] = "Preferences";

    // Takes the content, which keeps its own fixed size; `frames` holds the saved frame.
    SettingsWindow(std::unique_ptr<QWidget> content, const QString& title, std::shared_ptr<QSettings> frames);
    ~SettingsWindow() override;

    QWidget* content() const { return m_content.get(); }

    // Shows the window in front of the others.
    void bringForward();

    // Shows the application's menu bar above the content, or none; the window grows by its
    // height. The window keeps a bar while it lives; its maker may delete it sooner.
    void setMenuBar(QMenuBar* bar);

protected:
    void moveEvent(QMoveEvent* event) override;

private:
    void place();
    void saveFrame();

    std::shared_ptr<QSettings> m_frames;
    std::unique_ptr<QWidget> m_content;
};

}
