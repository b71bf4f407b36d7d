/*
 * Works the general tab of the settings window by keys and clicks, then compares its controls with
 * the library's stored preferences and with a fake login item. m_preferenceCalls counts the
 * reported changes, which tells a control that wrote a preference from one that only followed it.
 * A change of language builds the screen anew and leaves the old widgets to be deleted at
 * flushDeletes, so controls are fetched again afterwards. The login tests set the fake's status
 * before they open the window, because the window reads it on opening.
 */
#include "SettingsTesting.h"

#include "settings/FormSection.h"
#include "settings/GeneralTab.h"
#include "settings/SettingsSidebar.h"
#include "settings/Switch.h"
#include "settings/TextBlock.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include "settings/GlassButton.h"

namespace tessera {
namespace {

using test::SettingsTest;
using Status = LoginItem::Status;

class GeneralTabTest : public SettingsTest {
protected:
    // Fetched at each call, as the tab is replaced when the language changes. Null if the content
    // is another tab.
    GeneralTab* tab() const { return qobject_cast<GeneralTab*>(m_view->content()); }
};

TEST_F(GeneralTabTest, ThePickersOfferTheirOptionsInOrder)
{
    openReady();
    QComboBox* languages = tab()->languagePicker();
    // The first entry stands for the system's language, so language i of the supported ones is at
    // index i + 1.
    ASSERT_EQ(languages->count(), 1 + Language::supported().size());
    EXPECT_EQ(languages->itemText(0), QStringLiteral("System default"));
    for (qsizetype i = 0; i < Language::supported().size(); ++i)
        EXPECT_EQ(languages->itemText(int(i) + 1), Language::supported()[i].nativeName());
    QComboBox* displays = tab()->displayPicker();
    // The order matters beyond looks: the index is what the preference stores, so choosing the
    // third entry writes 2.
    const QStringList expected = {QStringLiteral("Display with pointer"), QStringLiteral("Main display"),
                                  QStringLiteral("Display with active window")};
    ASSERT_EQ(displays->count(), expected.size());
    for (int i = 0; i < displays->count(); ++i)
        EXPECT_EQ(displays->itemText(i), expected[i]);
}

TEST_F(GeneralTabTest, ArabicChosenInThePickerMirrorsAndRetextsTheWindowAtOnce)
{
    // The window itself lives through the change of language and only its content is replaced, so
    // this reference stays valid to the end.
    SettingsView& view = openReady();
    // A guarded pointer, which turns null on deletion. The test uses it to see when the old picker
    // goes.
    const QPointer<QComboBox> picker = tab()->languagePicker();
    picker->setFocus();
    // From "System default" one step down is the first language, Arabic.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_EQ(m_library->file().settings.language, Language::arabic);
    EXPECT_EQ(m_preferenceCalls, 1);
    EXPECT_FALSE(picker.isNull()) << "not deleted inside its own handler";

    const Language arabic = Language::arabic;
    // Taken after the key press, so it is already the new sidebar. The flush must delete the old
    // widgets and spare this one.
    const QPointer<QWidget> sidebar = view.sidebar();
    flushDeletes();
    EXPECT_TRUE(picker.isNull()) << "the old picker, whose handler changed the language, is gone once it returned";
    EXPECT_TRUE(sidebar) << "the new screen stays";
    EXPECT_EQ(view.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(view.locale().language(), QLocale::Arabic);
    EXPECT_EQ(view.title()->text(), arabic(Message::general));
    EXPECT_EQ(view.windowTitle(), arabic(Message::settings));
    // The sidebar's left edge in the window's coordinates: past the middle means that the layout
    // is mirrored.
    EXPECT_GT(view.sidebar()->mapTo(&view, QPoint(0, 0)).x(), view.width() / 2) << "the sidebar sits on the right";
    EXPECT_EQ(tab()->layoutDirection(), Qt::RightToLeft);
    // Index 0 is the system's language, so the first supported one is at 1.
    EXPECT_EQ(tab()->languagePicker()->currentIndex(), 1);
    EXPECT_EQ(tab()->languagePicker()->itemText(0), arabic(Message::followSystem));
    // The focused picker was deleted, so the focus had to be handed to the one that took its
    // place.
    EXPECT_EQ(view.focusWidget(), tab()->languagePicker()) << "the keyboard stays on the picker";

    // And back to the system's language (English here) by the keyboard again.
    QTest::keyClick(tab()->languagePicker(), Qt::Key_Up);
    flushDeletes();
    EXPECT_EQ(m_library->file().settings.language, Language::system);
    EXPECT_EQ(view.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(view.title()->text(), QStringLiteral("General"));
}

TEST_F(GeneralTabTest, FollowSystemStoresSystem)
{
    // The library is made by hand here so that German is stored before the window exists, and the
    // window opens in it.
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    setLanguage(Language::german);
    open();
    EXPECT_EQ(tab()->languagePicker()->currentText(), QStringLiteral("Deutsch"));
    choose(tab()->languagePicker(), 0);
    flushDeletes();
    EXPECT_EQ(m_library->file().settings.language, Language::system);
    EXPECT_EQ(m_view->title()->text(), QStringLiteral("General"));
}

TEST_F(GeneralTabTest, RechoosingTheCurrentScreenWritesNothing)
{
    openReady();
    // Screen 0 is already stored, so choosing it again is no change and must not be reported.
    choose(tab()->displayPicker(), 0);
    EXPECT_EQ(m_preferenceCalls, 0);
    choose(tab()->displayPicker(), 2);
    EXPECT_EQ(m_library->file().settings.screen, 2);
    EXPECT_EQ(m_preferenceCalls, 1);
    // The same rule for a value the user has set: the count stays at 1.
    choose(tab()->displayPicker(), 2);
    EXPECT_EQ(m_preferenceCalls, 1);
}

TEST_F(GeneralTabTest, SwitchesWriteTheirPreferences)
{
    openReady();
    QTest::mouseClick(tab()->menuBarSwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_library->file().settings.menuBar);
    QTest::mouseClick(tab()->firstPageSwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_library->file().settings.firstPage);
    // One report for each click. The third click below, which turns a switch off, makes it 3.
    EXPECT_EQ(m_preferenceCalls, 2);
    QTest::mouseClick(tab()->firstPageSwitch(), Qt::LeftButton);
    EXPECT_FALSE(m_library->file().settings.firstPage);
    EXPECT_EQ(m_preferenceCalls, 3);
}

TEST_F(GeneralTabTest, ControlsFollowPreferencesChangedElsewhereWithoutWritingBack)
{
    openReady();
    // Four preferences change in one call, which counts as one report. A control that wrote back
    // while being updated would raise the count.
    m_library->configure([](Preferences& preferences) {
        preferences.menuBar = true;
        preferences.firstPage = true;
        preferences.screen = 1;
        preferences.language = Language::english;
    });
    EXPECT_EQ(m_preferenceCalls, 1);
    flushDeletes();
    EXPECT_TRUE(tab()->menuBarSwitch()->isChecked());
    EXPECT_TRUE(tab()->firstPageSwitch()->isChecked());
    EXPECT_EQ(tab()->displayPicker()->currentIndex(), 1);
    EXPECT_EQ(tab()->languagePicker()->currentText(), QStringLiteral("English (US)"));
    // No entry has index 9, so the picker falls back to the first. The stored 9 is not corrected:
    // the count rises only by this call's own report.
    m_library->configure([](Preferences& preferences) { preferences.screen = 9; });
    EXPECT_EQ(tab()->displayPicker()->currentIndex(), 0) << "other values act as the pointer's screen";
    EXPECT_EQ(m_preferenceCalls, 2);
}

TEST_F(GeneralTabTest, TheLoginSwitchAndTheApprovalButtonFollowTheStatus)
{
    struct Row {
        Status status;
        bool on;
        bool approval;
    };
    // Waiting for approval counts as on, since the item is registered, and it is the one status
    // that shows the approval button.
    const Row rows[] = {
        {Status::notRegistered, false, false},
        {Status::enabled, true, false},
        {Status::requiresApproval, true, true},
        {Status::notFound, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.status));
        m_login.current = row.status;
        // The window goes before the library it works on. Both are made again so that each status
        // is read by a fresh window.
        m_view.reset();
        m_library.reset();
        openReady();
        EXPECT_EQ(m_view->login(), row.status);
        EXPECT_EQ(tab()->loginSwitch()->isChecked(), row.on);
        EXPECT_EQ(tab()->approvalButton()->isVisible(), row.approval);
        if (row.approval) {
            QTest::mouseClick(tab()->approvalButton(), Qt::LeftButton);
            // The counter is not reset between rows, but only one row has the button, so the total
            // is 1.
            EXPECT_EQ(m_login.approvals, 1);
        }
    }
}

TEST_F(GeneralTabTest, TheSwitchShowsWhatTheSystemReportsAfterTheCall)
{
    // `afterRegistration` is the status a successful registration leads to. With `failure` set the
    // call is refused and the status stays as it was before.
    struct Row {
        const char* name;
        Status before;
        Status afterRegistration;
        std::optional<QString> failure;
        Status shown;
        bool dialog;
    };
    const Row rows[] = {
        {"registered", Status::notRegistered, Status::enabled, std::nullopt, Status::enabled, false},
        {"waits for approval", Status::notRegistered, Status::requiresApproval, std::nullopt, Status::requiresApproval, false},
        {"refused", Status::notRegistered, Status::enabled, QStringLiteral("Operation not permitted"), Status::notRegistered, true},
        {"unregistered", Status::enabled, Status::enabled, std::nullopt, Status::notRegistered, false},
        {"not unregistered", Status::enabled, Status::enabled, QStringLiteral("Permission denied"), Status::enabled, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Sets the counters back to zero, so each row can expect exactly one call.
        m_login.reset();
        m_login.current = row.before;
        m_login.afterRegistration = row.afterRegistration;
        m_login.failure = row.failure;
        m_view.reset();
        m_library.reset();
        openReady();
        QTest::mouseClick(tab()->loginSwitch(), Qt::LeftButton);
        EXPECT_EQ(m_login.registrations + m_login.unregistrations, 1);
        // The status before the click decides the direction: an enabled item is unregistered, the
        // others here are registered.
        EXPECT_EQ(m_login.registrations, row.before == Status::enabled ? 0 : 1);
        // The switch must not simply keep the position the click gave it. In the "refused" row it
        // was clicked on, yet it ends off because the status is still notRegistered.
        EXPECT_EQ(m_view->login(), row.shown);
        EXPECT_EQ(tab()->loginSwitch()->isChecked(), row.shown == Status::enabled || row.shown == Status::requiresApproval);
        EXPECT_EQ(tab()->approvalButton()->isVisible(), row.shown == Status::requiresApproval);
        EXPECT_EQ(m_view->showDialog(), row.dialog);
        EXPECT_EQ(m_preferenceCalls, 0) << "the login item is no preference";
        if (!row.dialog)
            continue;
        QMessageBox* dialog = m_view->dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->text(), *row.failure);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tessera"));
        // The text comes from the system, and as plain text any markup in it is shown as written.
        EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
        ASSERT_EQ(dialog->buttons().size(), 1);
        EXPECT_EQ(dialog->buttons().first()->text(), QStringLiteral("OK"));
        QTest::mouseClick(dialog->buttons().first(), Qt::LeftButton);
        EXPECT_FALSE(m_view->showDialog());
        EXPECT_EQ(m_view->dialogMessage(), *row.failure) << "the message stays until the next report";
    }
}

TEST_F(GeneralTabTest, ActivationReadsTheLoginItemAgain)
{
    openReady();
    EXPECT_FALSE(tab()->loginSwitch()->isChecked());
    m_login.current = Status::enabled;
    // The signal is sent by hand, as the application is not really deactivated. Losing activation
    // must not read the status, so the switch still shows the old one.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_FALSE(tab()->loginSwitch()->isChecked());
    // Users can change login items outside the application, so coming back to it is the moment to
    // read the status again.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(tab()->loginSwitch()->isChecked());
    EXPECT_EQ(m_view->login(), Status::enabled);
}

TEST_F(GeneralTabTest, TheDockSectionIsInformationOnly)
{
    openReady();
    const QList<FormSection*> sections = tab()->sections();
    ASSERT_EQ(sections.size(), 3);
    EXPECT_EQ(sections[1]->footer()->text(), Language(Language::english)(Message::rememberPage));
    // The search goes through all levels below the section, so a control nested in a row would be
    // found too.
    const QList<QAbstractButton*> buttons = sections[2]->findChildren<QAbstractButton*>();
    const QList<QComboBox*> pickers = sections[2]->findChildren<QComboBox*>();
    EXPECT_TRUE(buttons.isEmpty());
    EXPECT_TRUE(pickers.isEmpty());
    const QList<TextBlock*> labels = sections[2]->findChildren<TextBlock*>();
    QStringList texts;
    for (const TextBlock* label : labels)
        texts.append(label->text());
    // Checks only that these texts are present, so other labels in the section do not matter.
    EXPECT_TRUE(texts.contains(Language(Language::english)(Message::keepInDock)));
    EXPECT_TRUE(texts.contains(Language(Language::english)(Message::dockHelp)));
}

}
}
