#pragma once

#include "model/Language.h"
#include "platform/LinkOpener.h"
#include "updater/UpdateController.h"
#include "updater/UpdateVersion.h"

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QHBoxLayout;
class QVBoxLayout;

namespace tessera {

class ReleaseNotesLink;

// The content of the update window: the application's icon, a headline and a detail line for the
// stage, the release notes of the version on offer, a progress bar and the stage's buttons. It
// keeps no state of its own but the one it was last handed.
class UpdateView : public QWidget {
    Q_OBJECT

public:
    // Everything the view shows.
    struct State {
        UpdateController::Stage stage;
        std::optional<UpdateVersion> available; // the version on offer
        std::optional<UpdateVersion> installed; // the running version
        bool inPlace = false;                    // the pending update replaces the application itself
        Language language;

        bool operator==(const State&) const = default;
    };

    // What the buttons do.
    struct Actions {
        std::function<void()> cancel;
        std::function<void()> check;
        std::function<void()> install;
    };

    static constexpr int kWidth = 520;
    static constexpr int kMinimumHeight = 234;
    static constexpr int kMargin = 20;
    static constexpr int kIconSide = 72;

    explicit UpdateView(Actions actions, LinkOpener links = {}, QWidget* parent = nullptr);
    ~UpdateView() override;

    const State& state() const { return m_state; }
    void setState(const State& state);

    // The link to the offered version's release notes; none without one.
    ReleaseNotesLink* releaseNotes() const { return m_releaseNotes; }
    // The stage's buttons, from the leading side.
    const QList<QPushButton*>& buttons() const { return m_buttons; }
    // The one Escape presses, and the one Return presses; none where the stage has none.
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* defaultButton() const { return m_defaultButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    enum class Role { cancel, primary, plain };

    void rebuild();
    QPushButton* addButton(Message title, Role role, const std::function<void()>& action);
    void fitHeight();

    Actions m_actions;
    LinkOpener m_links;
    State m_state;

    QLabel* m_icon = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_detail = nullptr;
    ReleaseNotesLink* m_releaseNotes = nullptr;
    QProgressBar* m_progress = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QVBoxLayout* m_column = nullptr;
    QList<QPushButton*> m_buttons;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_defaultButton = nullptr;
};

}
