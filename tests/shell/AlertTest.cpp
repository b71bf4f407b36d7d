// The real alert, offscreen: its keys, its field, its layout in both directions, and pictures
// of the removal dialog for a person to look at.
#include "shell/Alert.h"
#include "shell/DialogRunner.h"

#include "model/Language.h"
#include "samples/SampleBundle.h"
#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tessera {
namespace {

using Role = Alert::Role;

// The order of the buttons fixes the answers the tests expect, counted from 1000: hiding is 1000,
// cancel 1001 and moving to the Trash 1002.
Alert::Content removal(Language language)
{
    Alert::Content content;
    content.message = language(Message::removeTitle, QStringLiteral("Notes"));
    content.informative = language(Message::hideHelp);
    content.icon = QImage::fromData(samples::pngIcon(QColor(0x3a, 0x7b, 0xd5), QStringLiteral("Notes"), 256));
    content.buttons = {{language(Message::hideIcon), Role::normal},
                       {language(Message::cancel), Role::cancel},
                       {language(Message::moveToTrashMenu), Role::normal}};
    content.direction = language.isRTL() ? Qt::RightToLeft : Qt::LeftToRight;
    return content;
}

// Cancel comes first here, so it answers 1000 and gets both Return and Escape; the destructive
// button is reached only on purpose.
Alert::Content trash()
{
    const Language english = Language::english;
    Alert::Content content;
    content.message = english(Message::trashTitle, QStringLiteral("Notes"));
    content.informative = english(Message::trashHelp) + QStringLiteral("\n\n/Applications/Notes.app");
    content.buttons = {{english(Message::cancel), Role::cancel}, {english(Message::moveToTrash), Role::destructive}};
    return content;
}

Alert::Content rename()
{
    const Language english = Language::english;
    Alert::Content content;
    content.message = english(Message::changeName);
    content.informative = english(Message::changeNameHelp, QStringLiteral("Notes"));
    // The first string is the text the field starts with, the second its placeholder, shown when
    // the field is empty.
    content.field = Alert::Field{QStringLiteral("My Notes"), QStringLiteral("Notes")};
    content.buttons = {{english(Message::done), Role::normal}, {english(Message::cancel), Role::cancel}};
    return content;
}

// Runs the alert through the real runner; `act` runs inside its nested loop once it is up.
DialogRunner::Answer runWith(const Alert::Content& content, const std::function<void(Alert&)>& act)
{
    // Queued before run() blocks, so it fires inside the alert's nested loop. The references it
    // captures stay valid because run() has not returned by then. `act` has to get the alert
    // answered, or run() keeps waiting.
    QTimer::singleShot(0, [&] {
        auto* alert = qobject_cast<Alert*>(QApplication::activeModalWidget());
        if (!alert) {
            ADD_FAILURE() << "no alert is up";
            return;
        }
        act(*alert);
    });
    return DialogRunner::modal().run(content, nullptr);
}

QString pictureFolder()
{
    const QString folder = test::outputFolder() + QStringLiteral("/shell");
    QDir().mkpath(folder);
    return folder;
}

void press(Alert& alert, Qt::Key key)
{
    // Sends the key where a real one would go, to the focused child; a key that child does not use
    // travels up to the dialog. Without a focused child the alert gets it directly.
    QWidget* target = alert.focusWidget() ? alert.focusWidget() : &alert;
    QTest::keyClick(target, key);
}

TEST(AlertTest, ReturnAndEscapeAnswerAsTheButtonsSay)
{
    struct Case {
        const char* name;
        Alert::Content content;
        Qt::Key key;
        int response;
    };
    // Swapping puts the destructive button at 1000 and moves cancel to 1001, which is the answer
    // expected from Escape in the last case.
    Alert::Content destructiveFirst = trash();
    std::swap(destructiveFirst.buttons[0], destructiveFirst.buttons[1]);
    const Case cases[] = {
        {"Return in the removal dialog hides", removal(Language::english), Qt::Key_Return, 1000},
        {"Enter too", removal(Language::english), Qt::Key_Enter, 1000},
        {"Escape in the removal dialog cancels", removal(Language::english), Qt::Key_Escape, 1001},
        {"Return in the Trash dialog cancels", trash(), Qt::Key_Return, 1000},
        {"Escape in the Trash dialog cancels", trash(), Qt::Key_Escape, 1000},
        {"Return in the rename dialog is done", rename(), Qt::Key_Return, 1000},
        {"Escape in the rename dialog cancels", rename(), Qt::Key_Escape, 1001},
        // A destructive first button has no key: Return does nothing, Escape still cancels.
        {"Return, then Escape, with the destructive button first", destructiveFirst, Qt::Key_Return, 1001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DialogRunner::Answer answer = runWith(c.content, [&](Alert& alert) {
            press(alert, c.key);
            // If the key left the alert open, Escape ends it so that the run returns. With the
            // destructive button first, Return does nothing and Escape then answers 1001; in the
            // removal dialog a Return that failed would show up as 1001 instead of 1000.
            if (alert.isVisible())
                press(alert, Qt::Key_Escape);
        });
        EXPECT_EQ(answer.response, c.response);
    }
}

TEST(AlertTest, TheRenameFieldHasTheKeyboardWithItsTextSelected)
{
    // A failed ASSERT inside the lambda leaves only the lambda, so this flag shows the test that
    // the checks on the field were reached.
    bool checked = false;
    const DialogRunner::Answer answer = runWith(rename(), [&](Alert& alert) {
        QLineEdit* field = alert.field();
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->size(), QSize(Alert::kFieldWidth, Alert::kFieldHeight));
        EXPECT_EQ(field->placeholderText(), "Notes");
        // Focus may arrive only after some events have run, so it is waited for instead of being
        // read once.
        EXPECT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
        EXPECT_EQ(field->selectedText(), "My Notes");
        checked = true;
        // Typing replaces the selection; Return is still the first button's.
        QTest::keyClicks(field, "Jots");
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_TRUE(checked);
    // The answer carries the field's text along with the button's number. The extra parentheses
    // keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(answer, (DialogRunner::Answer{1000, "Jots"}));
}

TEST(AlertTest, ClosingTheWindowCancelsAndClicksAnswerTheirPosition)
{
    // QDialog turns closing the window into reject(), so calling it stands for the close button;
    // the answer must be the cancel button's number, 1001.
    EXPECT_EQ(runWith(removal(Language::english), [](Alert& alert) { alert.reject(); }).response, 1001);
    EXPECT_EQ(runWith(removal(Language::english), [](Alert& alert) { alert.button(1002)->click(); }).response, 1002);
    // Without a cancel button the window does not close that way.
    Alert::Content plain = removal(Language::english);
    // With no cancel role there is no answer that reject() could give, so the alert must stay up
    // until its only button, 1000, is clicked.
    plain.buttons = {{"OK", Role::normal}};
    EXPECT_EQ(runWith(plain,
                      [](Alert& alert) {
                          alert.reject();
                          EXPECT_TRUE(alert.isVisible());
                          alert.button(1000)->click();
                      })
                  .response,
              1000);
}

TEST(AlertTest, EveryTextIsPlainAndTheLayoutFollowsTheDirection)
{
    Alert::Content content = removal(Language::english);
    // Names of apps can end up in these texts, so markup and ampersands must appear as typed
    // instead of being interpreted.
    content.message = "<b>Remove</b> & go";
    content.buttons[0].title = "&Hide";
    Alert alert(content);
    const auto* message = alert.findChild<QLabel*>("message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_EQ(message->text(), "<b>Remove</b> & go");
    // A single ampersand in a button's text marks a keyboard mnemonic and disappears; doubled, it
    // is drawn as one plain ampersand.
    EXPECT_EQ(alert.button(1000)->text(), "&&Hide");
    EXPECT_TRUE(alert.isModal());
    EXPECT_TRUE(alert.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Three buttons take the numbers 1000 to 1002, so the next number has no button and gives
    // null.
    EXPECT_EQ(alert.button(1003), nullptr);

    // First button at the trailing end, the second before it, the third apart at the leading end.
    for (const Language language : {Language::english, Language::arabic}) {
        SCOPED_TRACE(language.rawValue().toStdString());
        Alert shown(removal(language));
        shown.show();
        // The positions are read only after the window is exposed, when the layout has placed the
        // buttons.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown));
        const int first = shown.button(1000)->geometry().center().x();
        const int second = shown.button(1001)->geometry().center().x();
        const int third = shown.button(1002)->geometry().center().x();
        if (language.isRTL()) {
            EXPECT_EQ(shown.layoutDirection(), Qt::RightToLeft);
            // x grows to the right in both languages, so the same trailing-to-leading order reads
            // first, second, third in Arabic and the reverse in English.
            EXPECT_TRUE(first < second && second < third);
            EXPECT_GT(shown.findChild<QLabel*>("icon")->x(), shown.findChild<QLabel*>("message")->x());
        } else {
            EXPECT_TRUE(third < second && second < first);
        }
        EXPECT_TRUE(shown.button(1000)->isDefault());
        // Either button may hold the initial focus; what is fixed is that the first one stays the
        // default.
        EXPECT_TRUE(shown.button(1001)->hasFocus() || shown.button(1000)->hasFocus());
        const QString name = QStringLiteral("alert-removal-%1.png").arg(language.rawValue());
        EXPECT_TRUE(shown.grab().save(pictureFolder() + u'/' + name));
    }
}

// Shows each alert with show() instead of the runner, so there is no nested loop to answer; the
// alert goes away at the end of its turn.
TEST(AlertTest, PicturesOfTheRenameAndTrashDialogs)
{
    const std::pair<const char*, Alert::Content> dialogs[] = {{"rename", rename()}, {"trash", trash()}};
    for (const auto& [name, content] : dialogs) {
        Alert alert(content);
        alert.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&alert));
        EXPECT_TRUE(alert.grab().save(pictureFolder() + QStringLiteral("/alert-%1-english.png").arg(name)));
    }
}

}
}
