/*
 * Opens the Help tab through the settings fixture and checks it as a user meets it: by real
 * clicks, by displayed text and by pixel positions. One test presses the button that leads to
 * About and follows the change through the navigation, the host and the replaced content. The
 * other walks the rows of the first section beside a table of expected symbols and messages, so
 * the order of that table is part of the check.
 */
#include "SettingsTesting.h"

#include "settings/FormSection.h"
#include "settings/HelpTab.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QLabel>
#include <QPointer>
#include "settings/GlassButton.h"
#include <QSignalSpy>

namespace tessera {
namespace {

using test::SettingsTest;

TEST_F(SettingsTest, AboutProductSelectsAboutOnceAndShowsTheWindowOnce)
{
    SettingsView& view = openReady(PreferenceTab::help);
    auto* help = qobject_cast<HelpTab*>(view.content());
    ASSERT_NE(help, nullptr);
    // Attached once the tab is open, so the count holds just the signals that the click causes.
    QSignalSpy changes(&m_navigation, &SettingsNavigation::selectedChanged);
    // A QPointer turns null when its object is destroyed, so it can still be asked after the
    // deferred delete has run. The plain pointer help must not be used from then on.
    const QPointer<HelpTab> old = help;
    QTest::mouseClick(help->aboutButton(), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_navigation.selected(), PreferenceTab::about);
    EXPECT_EQ(m_host.shown, 1);
    EXPECT_EQ(view.content()->objectName(), QStringLiteral("content-about"));
    // The tab whose button was pressed goes once the click has returned.
    EXPECT_FALSE(old.isNull());
    flushDeletes();
    EXPECT_TRUE(old.isNull());
}

TEST_F(SettingsTest, HelpShowsItsHintsInOrderAndTheWayToAbout)
{
    SettingsView& view = openReady(PreferenceTab::help);
    auto* help = qobject_cast<HelpTab*>(view.content());
    ASSERT_NE(help, nullptr);
    const Language english = Language::english;
    const QList<FormSection*> sections = help->sections();
    ASSERT_EQ(sections.size(), 2);
    ASSERT_NE(sections[0]->header(), nullptr);
    EXPECT_EQ(sections[0]->header()->text(), english(Message::basics));
    EXPECT_EQ(sections[1]->header(), nullptr);

    const std::pair<const char*, Message> hints[] = {
        {"magnifyingglass", Message::searchHelp},  {"rectangle.on.rectangle", Message::navigationHelp},
        {"hand.draw", Message::dragHelp},          {"folder", Message::folderHelp},
        {"eye.slash", Message::editHelp},
    };
    const QList<QWidget*> rows = sections[0]->rows();
    // Fatal on purpose: the loop indexes hints by row, and an extra row would read past the array.
    ASSERT_EQ(rows.size(), std::size(hints));
    // Minus one means that no row has been measured yet. The first row sets the column, and later
    // rows are compared with the row before.
    int symbolLeft = -1;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(hints[i].first);
        auto* symbol = rows[i]->findChild<SymbolIcon*>();
        auto* text = rows[i]->findChild<TextBlock*>();
        ASSERT_NE(symbol, nullptr);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(symbol->name(), QString::fromLatin1(hints[i].first));
        EXPECT_TRUE(symbol->hasPicture());
        EXPECT_EQ(symbol->width(), 24);
        EXPECT_EQ(text->text(), english(hints[i].second));
        // Every text fits whole: its label is as tall as its wrapped lines.
        EXPECT_GE(text->height(), text->heightForWidth(text->width()));
        // One column of symbols, at the top of each hint.
        const int left = symbol->mapTo(help, QPoint(0, 0)).x();
        if (symbolLeft >= 0) {
            EXPECT_EQ(left, symbolLeft);
        }
        symbolLeft = left;
        EXPECT_EQ(symbol->y(), text->y());
    }
    EXPECT_EQ(help->aboutButton()->text(), english(Message::aboutProduct));
    const QList<TextBlock*> texts = sections[1]->findChildren<TextBlock*>();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_EQ(texts.first()->text(), english(Message::freeLocal));
}

}
}
