/*
 * Clicks and types into the Shortcuts page of the settings view and checks what lands in the
 * library's stored settings and how often the triggers were asked to try again. openShortcuts()
 * opens the page, writes out pending saves and zeroes the preference counter, so the counts that
 * follow belong to the test's own actions. Data also runs the other way: issues and trackpad state
 * published by the triggers must appear on the page as warnings and a note. Showing the page
 * already retries once, so tests that open it directly compare the retry count with one read
 * beforehand, not with zero.
 */
#include "SettingsTesting.h"

#include "settings/GlassButton.h"
#include "settings/RecordingButton.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutWarning.h"
#include "settings/ShortcutsTab.h"
#include "settings/Switch.h"
#include "settings/TextBlock.h"
#include "support/ModelPrinting.h"

#include <QPointer>
#include <QShowEvent>
#include <QtTest/qtestspontaneevent.h>

namespace tessera {
namespace {

using test::SettingsTest;

class ShortcutsTabTest : public SettingsTest {
protected:
    // Looks the page up anew on each call, because the view's content changes with the selected
    // tab; the cast gives null while another page is up.
    ShortcutsTab* tab() const { return qobject_cast<ShortcutsTab*>(m_view->content()); }

    ShortcutsTab& openShortcuts()
    {
        openReady(PreferenceTab::shortcuts);
        EXPECT_NE(tab(), nullptr);
        // The first layout's save is behind us.
        m_library->flush();
        // Zeroed last, after opening and flushing, so that neither can add to the counts a test
        // expects.
        m_preferenceCalls = 0;
        return *tab();
    }

    // Clicks the recorder and types one chord, as Qt's test events do.
    void record(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        // A failed ASSERT below leaves only this helper; the calling test goes on to its own
        // expectations.
        RecordingButton* button = tab()->recorder()->button();
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(button->capturing());
        QTest::keyClick(button, key, modifiers);
    }

    // Asks whether the widget would be visible if its window were, so the answer depends on the
    // widget and the parents between it and the window, not on the window being on screen.
    static bool shown(QWidget* widget) { return widget->isVisibleTo(widget->window()); }
};

// Chords recorded with this pair are expected to be stored with 6144 as their second value and
// with a title that starts with ⌃⌥.
constexpr Qt::KeyboardModifiers kControlOption = Qt::ControlModifier | Qt::AltModifier;

// Recording a chord equal to the stored one changes no preference, but it still asks the triggers
// to try again, which gives the user a way to retry a shortcut that was refused.
TEST_F(ShortcutsTabTest, RecordingTheStoredChordAgainRetriesAndStoresNothing)
{
    ShortcutsTab& shortcuts = openShortcuts();
    const int retries = m_triggers.retries;
    // A QPointer turns null when its object is destroyed, so the ASSERT further down proves that
    // recording did not replace the button.
    const QPointer<RecordingButton> button = shortcuts.recorder()->button();
    record(Qt::Key_Space, kControlOption);
    EXPECT_EQ(m_triggers.retries, retries + 1);
    EXPECT_EQ(m_preferenceCalls, 0);
    EXPECT_FALSE(m_library->savePending());
    EXPECT_EQ(m_library->file().settings.shortcut, Shortcut::standard());
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->capturing());
    EXPECT_EQ(button->text(), QStringLiteral("⌃⌥ Space"));
}

// A chord that differs from the stored one is written once. The title takes part in the
// comparison: in the second case 49 and 6144 are the same on both sides and only the text differs,
// yet the chord is stored again with its standard title.
TEST_F(ShortcutsTabTest, ANewChordIsStoredAndTheSameButtonShowsIt)
{
    const struct {
        const char* name;
        Shortcut stored;
        Qt::Key key;
        Shortcut recorded;
        QString title;
    } cases[] = {
        {"another chord", Shortcut::standard(), Qt::Key_K, {40, 6144, QStringLiteral("⌃⌥K")}, QStringLiteral("⌃⌥K")},
        {"the same chord shown otherwise", {49, 6144, QStringLiteral("Ctrl Alt Space")}, Qt::Key_Space,
         Shortcut::standard(), QStringLiteral("⌃⌥ Space")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShortcutsTab& shortcuts = openShortcuts();
        m_library->configure([&](Preferences& preferences) { preferences.shortcut = c.stored; });
        // Setting up the stored chord is a preference change too; without this reset the single
        // call expected below could not be put down to the recording.
        m_preferenceCalls = 0;
        const int retries = m_triggers.retries;
        const QPointer<RecordingButton> button = shortcuts.recorder()->button();
        record(c.key, kControlOption);
        EXPECT_EQ(m_library->file().settings.shortcut, c.recorded);
        EXPECT_EQ(m_preferenceCalls, 1);
        // Unlike recording the stored chord again, storing a new one does not go through a retry.
        EXPECT_EQ(m_triggers.retries, retries);
        ASSERT_TRUE(button) << "the button survives the refresh its commit caused";
        EXPECT_EQ(tab()->recorder()->button(), button.data());
        EXPECT_EQ(button->text(), c.title);
        EXPECT_EQ(button->idle(), c.title);
        // Destroys the view and runs the deferred deletions, so the next case opens a fresh page.
        // That case configures its own stored chord first and does not lean on what this one left
        // behind.
        m_view.reset();
        flushDeletes();
    }
}

// Counts from zero, because the view opens on another page: a retry belongs to the page being
// shown, not to the settings view being opened.
TEST_F(ShortcutsTabTest, EachShowOfTheTabRetriesOnce)
{
    SettingsView& view = openReady(PreferenceTab::general);
    EXPECT_EQ(m_triggers.retries, 0);
    m_navigation.setSelected(PreferenceTab::shortcuts);
    EXPECT_EQ(m_triggers.retries, 1);
    m_navigation.setSelected(PreferenceTab::appearance);
    // Runs the deletions that leaving the page may have queued, so that the next check also covers
    // them: going away must not retry.
    flushDeletes();
    EXPECT_EQ(m_triggers.retries, 1);
    m_navigation.setSelected(PreferenceTab::shortcuts);
    EXPECT_EQ(m_triggers.retries, 2);

    // The window closed and opened again shows the tab again.
    view.hide();
    view.show();
    EXPECT_EQ(m_triggers.retries, 3);

    // The window system showing it again (a window restored) is not a new show.
    QShowEvent restored;
    // Marks the event as coming from the window system. The call below casts to QObject because
    // event() is public there and protected in QWidget.
    QSpontaneKeyEvent::setSpontaneous(&restored);
    // Straight to the widget: sending it through the application would make it the program's.
    static_cast<QObject*>(tab())->event(&restored);
    EXPECT_EQ(m_triggers.retries, 3);
}

// Publishes one issue at a time and checks that only the matching warning shows, with its message,
// its hint if it has one, and a button that retries.
TEST_F(ShortcutsTabTest, WarningsShowForTheirIssuesAndOnlyOccupiedHasAHint)
{
    ShortcutsTab& shortcuts = openShortcuts();
    const Language english = Language::english;
    const QString markdown = english(Message::shortcutRestartHint);
    const QString hint = QString(markdown).remove(QStringLiteral("**"));
    // The one bold stretch, between the two pairs of stars.
    const qsizetype opening = markdown.indexOf(QStringLiteral("**"));
    // Takes the text between the pairs: in "a **bc** d" opening is 2 and the closing pair is at 6,
    // so mid(4, 6 - 2 - 2) gives "bc".
    const QString boldText = markdown.mid(opening + 2, markdown.indexOf(QStringLiteral("**"), opening + 2) - opening - 2);
    ASSERT_FALSE(boldText.isEmpty());
    const struct {
        const char* name;
        std::optional<HotKeyIssue> shortcutIssue;
        std::optional<HotKeyIssue> f4Issue;
        QString message; // of the warning that shows
        bool hint;
    } cases[] = {
        {"occupied", HotKeyIssue::occupied(), std::nullopt, english(Message::shortcutUnavailable), true},
        {"a system shortcut", HotKeyIssue::system(), std::nullopt, english(Message::systemShortcut), false},
        {"a refused registration", HotKeyIssue::registration(-50), std::nullopt,
         english(Message::shortcutError, QStringLiteral("-50")), false},
        {"F4 occupied", std::nullopt, HotKeyIssue::occupied(), english(Message::shortcutUnavailable), true},
        {"F4 refused", std::nullopt, HotKeyIssue::registration(-9868),
         english(Message::shortcutError, QStringLiteral("-9868")), false},
        {"no issue", std::nullopt, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_triggers.publish(c.shortcutIssue, c.f4Issue);
        EXPECT_EQ(shown(shortcuts.shortcutWarning()), c.shortcutIssue.has_value());
        EXPECT_EQ(shown(shortcuts.f4Warning()), c.f4Issue.has_value());
        // No case has both issues, so whichever is set names the warning to inspect. With neither
        // set this picks the F4 warning, which the next check leaves uninspected.
        ShortcutWarning* warning = c.shortcutIssue ? shortcuts.shortcutWarning() : shortcuts.f4Warning();
        if (!c.shortcutIssue && !c.f4Issue)
            continue;
        EXPECT_EQ(warning->message()->text(), c.message);
        EXPECT_EQ(warning->checkAgain()->text(), english(Message::checkAgain));
        EXPECT_EQ(shown(warning->hint()), c.hint);
        if (c.hint) {
            // Plain text with its bold stretch set as a format, not as markup.
            EXPECT_EQ(warning->hint()->text(), hint);
            ASSERT_EQ(warning->hint()->formats().size(), 1);
            // The range counts characters of the plain text, without the stars, which is why it is
            // applied to hint and not to markdown.
            const QTextLayout::FormatRange bold = warning->hint()->formats().constFirst();
            EXPECT_EQ(hint.mid(bold.start, bold.length), boldText);
            EXPECT_EQ(bold.format.fontWeight(), QFont::Bold);
        }
        const int retries = m_triggers.retries;
        QTest::mouseClick(warning->checkAgain(), Qt::LeftButton);
        EXPECT_EQ(m_triggers.retries, retries + 1);
    }
    // Checked after the whole loop: neither showing warnings nor any of the clicks on their
    // buttons may write a preference.
    EXPECT_EQ(m_preferenceCalls, 0);
}

TEST_F(ShortcutsTabTest, TurningTheHotKeyOffDisablesTheRecorderAndKeepsTheChord)
{
    ShortcutsTab& shortcuts = openShortcuts();
    // Held across both clicks on the switch, so the page has to update this button in place rather
    // than build a new one.
    RecordingButton* button = shortcuts.recorder()->button();
    ASSERT_TRUE(button->isEnabled());
    QTest::mouseClick(shortcuts.hotkeySwitch(), Qt::LeftButton);
    EXPECT_FALSE(m_library->file().settings.hotkey);
    EXPECT_EQ(m_preferenceCalls, 1);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->text(), QStringLiteral("⌃⌥ Space"));
    EXPECT_EQ(m_library->file().settings.shortcut, Shortcut::standard());
    // A disabled recorder must ignore the click; otherwise a chord could be recorded while the hot
    // key is off.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(button->capturing());

    QTest::mouseClick(shortcuts.hotkeySwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_library->file().settings.hotkey);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(ShortcutsTabTest, SwitchesAndPickersWriteTheirPreferences)
{
    ShortcutsTab& shortcuts = openShortcuts();
    QTest::mouseClick(shortcuts.f4Switch(), Qt::LeftButton);
    EXPECT_TRUE(m_library->file().settings.f4);
    const Language english = Language::english;
    // The order matters, since the picker's index is what gets stored: choosing item 2, topRight,
    // stores 2.
    const QList<Message> corners = {Message::off, Message::topLeft, Message::topRight, Message::bottomLeft,
                                    Message::bottomRight};
    ASSERT_EQ(shortcuts.cornerPicker()->count(), corners.size());
    for (int i = 0; i < corners.size(); ++i)
        EXPECT_EQ(shortcuts.cornerPicker()->itemText(i), english(corners[i]));
    choose(shortcuts.cornerPicker(), 2);
    EXPECT_EQ(m_library->file().settings.corner, 2);
    // No one or two fingers.
    ASSERT_EQ(shortcuts.pinchPicker()->count(), 4);
    // Here the index is not the stored value: item 3 stores 5, while item 0 stores 0.
    choose(shortcuts.pinchPicker(), 3);
    EXPECT_EQ(m_library->file().settings.pinch, 5);
    choose(shortcuts.pinchPicker(), 0);
    EXPECT_EQ(m_library->file().settings.pinch, 0);
    // One write for each action: the F4 switch, the corner and the two pinch choices.
    EXPECT_EQ(m_preferenceCalls, 4);
}

TEST_F(ShortcutsTabTest, StoredValuesThePickersDoNotOfferShowNoChoiceAndStay)
{
    // Builds the library by hand, because the odd values must be stored before the page first
    // reads them. They are flushed before the snapshot, so a save pending at the end could only
    // come from the page.
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    m_library->configure([](Preferences& preferences) {
        preferences.corner = 7;
        preferences.pinch = 2;
    });
    m_library->flush();
    const LibraryFile before = m_library->file();
    m_preferenceCalls = 0;
    open(PreferenceTab::shortcuts);
    // An index of -1 means no selection. Picking the nearest item instead could write that item
    // back over the stored value.
    EXPECT_EQ(tab()->cornerPicker()->currentIndex(), -1);
    EXPECT_EQ(tab()->pinchPicker()->currentIndex(), -1);
    // Has the triggers report again while the page is open; this update must not write the empty
    // selection back either.
    m_triggers.publish(std::nullopt);
    EXPECT_EQ(m_library->file(), before);
    EXPECT_EQ(m_preferenceCalls, 0);
    EXPECT_FALSE(m_library->savePending());
}

// The third argument of publish() says whether there is a trackpad, and the note must follow it in
// both directions while the page stays open.
TEST_F(ShortcutsTabTest, TheNoTrackpadNoteFollowsTheTriggers)
{
    ShortcutsTab& shortcuts = openShortcuts();
    EXPECT_FALSE(shown(shortcuts.noTrackpad()));
    m_triggers.publish(std::nullopt, std::nullopt, false);
    EXPECT_TRUE(shown(shortcuts.noTrackpad()));
    EXPECT_EQ(shortcuts.noTrackpad()->text(), Language(Language::english)(Message::noTrackpad));
    m_triggers.publish(std::nullopt, std::nullopt, true);
    EXPECT_FALSE(shown(shortcuts.noTrackpad()));
}

}
}
