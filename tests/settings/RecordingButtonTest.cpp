// The key recorder on its own: capture, what ends it, what a chord commits, what beeps, and
// that nothing else in the window sees the keys while it captures. Keys come as Qt's test
// events (no X key code, so the Qt key decides) and as events with the X server's key codes.
#include "settings/RecordingButton.h"
#include "settings/ShortcutRecorder.h"

#include "platform/System.h"
#include "support/QtPrinting.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace tessera {

// Stays outside the unnamed namespace, because GoogleTest finds it by argument-dependent lookup in
// the namespace of Shortcut. F5 alone prints as 96/0/"F5".
inline void PrintTo(const Shortcut& shortcut, std::ostream* out)
{
    *out << shortcut.key << '/' << shortcut.flags << "/\"" << shortcut.display.toStdString() << '"';
}

namespace {

// One key as a keyboard gives it: the Qt key, the modifiers held, the text it types and the X
// server's key code of its position (the evdev code plus 8).
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
    // Space, for instance, is evdev code 57 and so 65 here. Zero means that the event carries no
    // key code.
    quint32 x11 = 0;
};

const Key kControlOptionSpace{Qt::Key_Space, Qt::ControlModifier | Qt::AltModifier, QStringLiteral(" "), 65};
const Key kF5{Qt::Key_F5, Qt::NoModifier, {}, 71};
const Key kLetterA{Qt::Key_A, Qt::NoModifier, QStringLiteral("a"), 38};
const Key kShift{Qt::Key_Shift, Qt::ShiftModifier, {}, 50};
const Key kTab{Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"), 23};
const Key kSpace{Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), 65};
const Key kEscape{Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"), 9};
const Key kControlOptionL{Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, QStringLiteral("l"), 46};
const Key kCommandK{Qt::Key_K, Qt::MetaModifier, QStringLiteral("k"), 45};

enum class Codes { qtKeyOnly, x11 };

// A window with the recorder and a line edit that can take the focus from it.
class Rig {
public:
    // Builds the window, connects the counters and waits until the window is active, since the
    // tests check the keyboard focus. The lambdas keep a pointer to this Rig, so it has to stay
    // where it was built.
    Rig()
    {
        auto* layout = new QVBoxLayout(&window);
        recorder = new ShortcutRecorder([this](const Shortcut& shortcut) { commits.append(shortcut); });
        // The layout already belongs to the window, so the window becomes the parent of the
        // recorder and of the line edit and deletes them; the raw pointers below own nothing.
        layout->addWidget(recorder);
        other = new QLineEdit;
        layout->addWidget(other);
        button()->setBeep([this] { ++beeps; });
        QObject::connect(button(), &QPushButton::clicked, [this] { ++clicks; });
        recorder->sync(Shortcut::standard(), Language::english, true);
        window.show();
        window.activateWindow();
        // A constructor cannot use the ASSERT macros, which return from the function, so this
        // records a failure and goes on.
        if (!QTest::qWaitForWindowActive(&window))
            ADD_FAILURE() << "the window did not become active";
    }

    RecordingButton* button() const { return recorder->button(); }

    // Presses and releases one key. With qtKeyOnly the event goes straight to the button and
    // key.text and key.x11 are not used; with x11 it goes to whichever widget has the focus, so
    // some widget must have it.
    void type(const Key& key, Codes codes)
    {
        if (codes == Codes::qtKeyOnly) {
            QTest::keyClick(button(), key.key, key.modifiers);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, key.x11, 0, 0, key.text);
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        // The focus is looked up again for the release, because the press may have moved it.
        QKeyEvent release(QEvent::KeyRelease, key.key, key.modifiers, key.x11, 0, 0, key.text);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }

    void click() { QTest::mouseClick(button(), Qt::LeftButton); }

    QWidget window;
    ShortcutRecorder* recorder;
    QLineEdit* other;
    QList<Shortcut> commits;
    int beeps = 0;
    int clicks = 0;
};

enum class Act { key, click, focusOther, windowDeactivated, popupOpened, sync };

// The key matters only for Act::key; the other acts leave it at its default.
struct Step {
    Act act = Act::key;
    Key key = {};
};

Step press(const Key& key)
{
    return {Act::key, key};
}

// The defaults describe a cancelled capture: no commit, no beep, not capturing and the idle title
// back. That is why the row "Escape cancels" gives nothing but its steps.
struct Case {
    const char* name;
    QList<Step> steps;
    QList<Shortcut> commits = {};
    int beeps = 0;
    bool capturing = false;
    // The title after the steps; empty for the idle title.
    QString title = {};
    Language language = Language::english;
};

// Control-Option-L: the flags 6144 are 2048 for Option plus 4096 for Control. It is both the chord
// that some cases record and the shortcut that Act::sync puts in place of the standard one.
const Shortcut kOther{37, 6144, QStringLiteral("⌃⌥L")};

class RecordingButtonTest : public ::testing::Test {
protected:
    void SetUp() override { System::overridePreferredLanguages(QStringList{QStringLiteral("en")}); }
    // Takes the override away again, so that the language does not leak into later tests of the
    // same process.
    void TearDown() override { System::overridePreferredLanguages(std::nullopt); }
};

TEST_F(RecordingButtonTest, CaptureCommitsValidChordsBeepsAtOthersAndEndsOnlyAsItShould)
{
    // The prompt is in English, so a case that ends while still capturing must keep the default
    // language.
    const QString prompt = Language(Language::english)(Message::recordKeys);
    const QString arabicSpace = Language(Language::arabic)(Message::spaceKey);
    const Case cases[] = {
        {"Control-Option-Space", {press(kControlOptionSpace)}, {Shortcut::standard()}, 0, false,
         QStringLiteral("⌃⌥ ") + arabicSpace, Language::arabic},
        {"F5 alone", {press(kF5)}, {{96, 0, QStringLiteral("F5")}}, 0, false, QStringLiteral("F5")},
        {"a Command chord", {press(kCommandK)}, {{40, 256, QStringLiteral("⌘K")}}, 0, false, QStringLiteral("⌘K")},
        {"a letter alone beeps and capture goes on", {press(kLetterA)}, {}, 1, true, prompt},
        {"a letter after a refused one is recorded", {press(kLetterA), press(kControlOptionL)}, {kOther}, 1, false,
         QStringLiteral("⌃⌥L")},
        {"Shift alone is ignored", {press(kShift)}, {}, 0, true, prompt},
        {"Tab beeps", {press(kTab)}, {}, 1, true, prompt},
        {"Space beeps", {press(kSpace)}, {}, 1, true, prompt},
        {"Escape cancels", {press(kEscape)}},
        {"a second click cancels", {{Act::click}}},
        {"another control taking the focus cancels", {{Act::focusOther}}},
        {"the window losing the keyboard does not cancel", {{Act::windowDeactivated}}, {}, 0, true, prompt},
        {"a pop-up opening does not cancel", {{Act::popupOpened}}, {}, 0, true, prompt},
        {"an update keeps the prompt and changes what Escape restores",
         {{Act::sync}}, {}, 0, true, prompt},
        {"after an update Escape shows the new shortcut", {{Act::sync}, press(kEscape)}, {}, 0, false,
         QStringLiteral("⌃⌥L")},
    };
    for (const Codes codes : {Codes::qtKeyOnly, Codes::x11}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (codes == Codes::x11 ? " (X key codes)" : " (Qt keys)"));
            // A new window for each case starts the commits, beeps and clicks at zero.
            Rig rig;
            rig.recorder->sync(Shortcut::standard(), c.language, true);
            // Read before the click, because capture replaces the title with the prompt.
            const QString idle = rig.button()->text();
            rig.click();
            ASSERT_TRUE(rig.button()->capturing());
            ASSERT_EQ(rig.button()->text(), Language(c.language)(Message::recordKeys));
            ASSERT_TRUE(rig.button()->hasFocus());
            for (const Step& step : c.steps) {
                switch (step.act) {
                case Act::key: rig.type(step.key, codes); break;
                case Act::click: rig.click(); break;
                case Act::focusOther: rig.other->setFocus(Qt::MouseFocusReason); break;
                case Act::windowDeactivated:
                case Act::popupOpened: {
                    // Only the event is sent and the real focus stays on the button, so the reason
                    // it carries is all that tells these two cases from a control taking the
                    // focus.
                    QFocusEvent out(QEvent::FocusOut,
                                    step.act == Act::popupOpened ? Qt::PopupFocusReason : Qt::ActiveWindowFocusReason);
                    QApplication::sendEvent(rig.button(), &out);
                    break;
                }
                // Arrives in the middle of capture. The prompt must stay, and the new shortcut
                // shows only once capture ends.
                case Act::sync: rig.recorder->sync(kOther, c.language, true); break;
                }
            }
            EXPECT_EQ(rig.commits, c.commits);
            EXPECT_EQ(rig.beeps, c.beeps);
            EXPECT_EQ(rig.button()->capturing(), c.capturing);
            // The idle title was read before any Act::sync, so the case that syncs and then
            // presses Escape has to name its new title itself.
            EXPECT_EQ(rig.button()->text(), c.title.isEmpty() ? idle : c.title);
            // Only the mouse clicked the button: neither Space nor Return did.
            const int mouseClicks = 1 + int(std::count_if(c.steps.begin(), c.steps.end(),
                                                          [](const Step& step) { return step.act == Act::click; }));
            // The first click starts capture, so most cases expect 1 and "a second click cancels"
            // expects 2. A Space that pressed the button would raise the count.
            EXPECT_EQ(rig.clicks, mouseClicks);
            // Tab and Space must leave the focus where it is; only the case that moves it on
            // purpose is left out. Each case needs at least one step, as constFirst requires a
            // list that is not empty.
            if (c.steps.constFirst().act != Act::focusOther) {
                EXPECT_TRUE(rig.button()->hasFocus()) << "the focus moved";
            }
        }
    }
}

TEST_F(RecordingButtonTest, TheTitleShowsSpaceInTheLanguageOnlyForTheSpaceKey)
{
    const QString space = Language(Language::german)(Message::spaceKey);
    // The word is translated only when the key is 49 and the display ends in "Space" as the
    // standard one does. "Ctrl Alt Spacebar" on key 49 and "⌃⌥ Space" on key 50 each meet just one
    // of the two conditions and stay as they are.
    const struct {
        Shortcut shortcut;
        QString title;
    } cases[] = {
        {Shortcut::standard(), QStringLiteral("⌃⌥ ") + space},
        {{49, 2048, QStringLiteral("⌥ Space")}, QStringLiteral("⌥ ") + space},
        {{49, 6144, QStringLiteral("Ctrl Alt Spacebar")}, QStringLiteral("Ctrl Alt Spacebar")},
        {{50, 6144, QStringLiteral("⌃⌥ Space")}, QStringLiteral("⌃⌥ Space")},
        {{40, 6144, QStringLiteral("⌃⌥K")}, QStringLiteral("⌃⌥K")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordingButton::displayTitle(c.shortcut, Language::german), c.title);
        Rig rig;
        rig.recorder->sync(c.shortcut, Language::german, true);
        // The same title must come through the recorder, both as the text shown and as the idle
        // title kept for after a capture.
        EXPECT_EQ(rig.button()->text(), c.title);
        EXPECT_EQ(rig.button()->idle(), c.title);
    }
}

TEST_F(RecordingButtonTest, ADisabledButtonCannotCapture)
{
    Rig rig;
    rig.recorder->sync(Shortcut::standard(), Language::english, false);
    rig.click();
    EXPECT_FALSE(rig.button()->capturing());
    // This chord is committed in the capture test, so an empty list here is due to the disabled
    // button and not to the chord.
    rig.type(kControlOptionL, Codes::x11);
    EXPECT_TRUE(rig.commits.isEmpty());
    EXPECT_EQ(rig.button()->text(), QStringLiteral("⌃⌥ Space"));

    // Disabled while it captures: capture ends without a commit.
    rig.recorder->sync(Shortcut::standard(), Language::english, true);
    rig.click();
    ASSERT_TRUE(rig.button()->capturing());
    // The shortcut is unchanged and only the last argument differs, so disabling alone must end
    // the capture and bring the idle title back.
    rig.recorder->sync(Shortcut::standard(), Language::english, false);
    EXPECT_FALSE(rig.button()->capturing());
    EXPECT_EQ(rig.button()->text(), QStringLiteral("⌃⌥ Space"));
    EXPECT_TRUE(rig.commits.isEmpty());
}

TEST_F(RecordingButtonTest, AWindowShortcutDoesNotActWhileTheButtonCaptures)
{
    Rig rig;
    auto* action = new QAction(&rig.window);
    // The same chord as kControlOptionL, so the action and the recorder compete for one key press.
    action->setShortcut(QKeySequence(Qt::ControlModifier | Qt::AltModifier | Qt::Key_L));
    rig.window.addAction(action);
    int triggered = 0;
    QObject::connect(action, &QAction::triggered, [&] { ++triggered; });

    // The shortcut works while the button is idle…
    rig.button()->setFocus();
    // QTest::keyClick offers the key to the window's shortcuts first, as a real key press would.
    // An event sent with QApplication::sendEvent, as Rig::type does for X key codes, would skip
    // them and prove nothing here.
    QTest::keyClick(rig.button(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    // Shows that the action does react to the chord; without this, the unchanged count after the
    // capture would mean nothing.
    ASSERT_EQ(triggered, 1);
    ASSERT_TRUE(rig.commits.isEmpty());

    // …and not while it captures: the chord is recorded instead.
    rig.click();
    QTest::keyClick(rig.button(), Qt::Key_L, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(triggered, 1);
    EXPECT_EQ(rig.commits, QList<Shortcut>{kOther});
}

}
}
