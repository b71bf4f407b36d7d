/*
 * Checks how the selected tab travels through the settings window: a sidebar click or an outside
 * call changes the shared navigation, which announces real changes, and the view then replaces its
 * content and title. Tab data and the navigation are first tested alone, then the whole window
 * through the fixture. Replaced widgets are deleted later, so tests flush those deletes before
 * they judge what is left. Others follow the sidebar footer and error line through scans that they
 * start and finish themselves.
 */
#include "SettingsTesting.h"

#include "settings/BusyIndicator.h"
#include "settings/PreferenceTab.h"
#include "settings/SettingsSidebar.h"
#include "settings/SidebarRow.h"
#include "settings/TextBlock.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>

namespace tessera {
namespace {

using test::SettingsTest;

TEST(PreferenceTab, RawValuesNamesAndSymbolsInSidebarOrder)
{
    // One expected tab per row. Rows are compared with the tabs by index, so their order here is
    // the required sidebar order.
    struct Row {
        PreferenceTab tab;
        const char* rawValue;
        Message name;
        const char* symbol;
    };
    const Row rows[] = {
        {PreferenceTab::general, "general", Message::general, "gearshape"},
        {PreferenceTab::shortcuts, "shortcuts", Message::shortcuts, "hand.draw"},
        {PreferenceTab::appearance, "appearance", Message::appearance, "circle.lefthalf.filled"},
        {PreferenceTab::apps, "apps", Message::apps, "square.grid.2x2"},
        {PreferenceTab::layout, "layout", Message::layout, "rectangle.3.group"},
        {PreferenceTab::help, "help", Message::help, "questionmark.circle"},
        {PreferenceTab::about, "about", Message::about, "info.circle"},
    };
    // Stops the test on a difference in length, since the loop would otherwise read beyond the
    // table.
    ASSERT_EQ(PreferenceTab::all().size(), std::size(rows));
    for (qsizetype i = 0; i < PreferenceTab::all().size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.rawValue);
        EXPECT_EQ(PreferenceTab::all()[i], row.tab);
        EXPECT_EQ(row.tab.rawValue(), QString::fromLatin1(row.rawValue));
        EXPECT_EQ(PreferenceTab::fromRawValue(QString::fromLatin1(row.rawValue)), row.tab);
        // The expected name comes from the same message lookup, so this fixes which message a tab
        // uses and not its wording.
        EXPECT_EQ(row.tab.name(Language::german), Language(Language::german)(row.name));
        EXPECT_EQ(row.tab.symbol(), QString::fromLatin1(row.symbol));
    }
}

TEST(PreferenceTab, AnUnknownRawValueGivesNoTab)
{
    // Raw values match exactly: a capital letter, a trailing space or added text is enough to give
    // no tab.
    for (const char* text : {"", "General", "general ", "preferences", "about.circle"})
        EXPECT_FALSE(PreferenceTab::fromRawValue(QString::fromLatin1(text)).has_value()) << text;
}

TEST(SettingsNavigation, AnnouncesOnlyARealChange)
{
    SettingsNavigation navigation;
    QSignalSpy changes(&navigation, &SettingsNavigation::selectedChanged);
    EXPECT_EQ(navigation.selected(), PreferenceTab::general);
    // General is already selected at the start, so this call changes nothing and must stay silent.
    navigation.setSelected(PreferenceTab::general);
    EXPECT_EQ(changes.count(), 0);
    navigation.setSelected(PreferenceTab::help);
    navigation.setSelected(PreferenceTab::help);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(navigation.selected(), PreferenceTab::help);
}

TEST_F(SettingsTest, TheWindowIsOfFixedSize)
{
    SettingsView& view = openReady();
    EXPECT_EQ(view.size(), QSize(788, 556));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(view.minimumSize(), view.maximumSize());
    EXPECT_EQ(view.sidebar()->width(), 210);
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Settings"));
}

TEST_F(SettingsTest, ReclickingTheSelectedRowAnnouncesNothingAndKeepsTheContent)
{
    SettingsView& view = openReady(PreferenceTab::general);
    QSignalSpy changes(&m_navigation, &SettingsNavigation::selectedChanged);
    const QPointer<QWidget> content = view.content();

    QTest::mouseClick(view.sidebar()->row(PreferenceTab::general), Qt::LeftButton);
    // Without this, content that was replaced but still waiting for its delete would look as if it
    // had been kept.
    flushDeletes();
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(view.content(), content.data());
    ASSERT_FALSE(content.isNull());

    QTest::mouseClick(view.sidebar()->row(PreferenceTab::help), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(m_navigation.selected(), PreferenceTab::help);
    EXPECT_TRUE(content.isNull()) << "a change of tab replaces the content";
    EXPECT_EQ(view.content()->objectName(), QStringLiteral("content-help"));
    EXPECT_EQ(view.title()->text(), QStringLiteral("Help"));
    EXPECT_TRUE(view.sidebar()->row(PreferenceTab::help)->isSelected());
    EXPECT_FALSE(view.sidebar()->row(PreferenceTab::general)->isSelected());
}

TEST_F(SettingsTest, ARowTakesTheClickAcrossItsWholeCapsule)
{
    SettingsView& view = openReady(PreferenceTab::general);
    SidebarRow* row = view.sidebar()->row(PreferenceTab::layout);
    EXPECT_GE(row->height(), SidebarRow::kMinimumHeight);
    // Empty space at the far end of the row, away from symbol and name.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 4, row->height() / 2));
    EXPECT_EQ(m_navigation.selected(), PreferenceTab::layout);
}

TEST_F(SettingsTest, TheFilterAndTheOnlyHiddenSwitchSurviveAChangeOfTab)
{
    SettingsView& view = openReady(PreferenceTab::apps);
    // Both values are set on the view and not on the tab, because the tab is destroyed when
    // another is chosen. The new Apps tab has to find them there.
    view.setAppFilter(QStringLiteral("note"));
    view.setOnlyHidden(true);
    QTest::mouseClick(view.sidebar()->row(PreferenceTab::general), Qt::LeftButton);
    QTest::mouseClick(view.sidebar()->row(PreferenceTab::apps), Qt::LeftButton);
    flushDeletes();
    EXPECT_EQ(view.content()->objectName(), QStringLiteral("content-apps"));
    EXPECT_EQ(view.appFilter(), QStringLiteral("note"));
    EXPECT_TRUE(view.onlyHidden());
}

TEST_F(SettingsTest, TheSelectionSetFromOutsideShowsItsTab)
{
    SettingsView& view = openReady(PreferenceTab::general);
    // No sidebar row is clicked: the view has to follow the navigation itself, whoever changes it.
    m_navigation.setSelected(PreferenceTab::about);
    EXPECT_EQ(view.content()->objectName(), QStringLiteral("content-about"));
    EXPECT_EQ(view.title()->text(), QStringLiteral("About"));
}

TEST_F(SettingsTest, DuringTheFirstScanTheFooterShowsTheIndicatorAndNoApplications)
{
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    // The scan has been started but not finished, and the view opens in exactly that state.
    ASSERT_TRUE(m_library->scanning());
    SettingsView& view = open();
    const qint64 pages = m_library->file().layout.grid.pages.size();
    EXPECT_TRUE(view.sidebar()->busyIndicator()->isVisible());
    EXPECT_EQ(view.sidebar()->stats()->text(), Language(Language::english)(Message::libraryStats, 0, pages));
    // The check before compares with the message lookup. This one spells the text out, so a change
    // of wording or of argument order is noticed too.
    EXPECT_EQ(view.sidebar()->stats()->text(), QStringLiteral("Apps: 0 · Pages: %1").arg(pages));

    finishScan(*m_library);
    EXPECT_FALSE(view.sidebar()->busyIndicator()->isVisible());
    // The number of pages is read again, because the finished scan may have changed the layout.
    EXPECT_EQ(view.sidebar()->stats()->text(),
              QStringLiteral("Apps: %1 · Pages: %2").arg(test::kSampleCount).arg(m_library->file().layout.grid.pages.size()));
}

TEST_F(SettingsTest, TheIndicatorTurnsOnTheClockOnlyWhileItShows)
{
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    // The running scan may hold timers of its own, so the indicator's single timer is measured as
    // a difference from this count.
    const int before = m_clock.pendingTimers();
    SettingsView& view = open();
    BusyIndicator* indicator = view.sidebar()->busyIndicator();
    EXPECT_TRUE(indicator->isRunning());
    EXPECT_EQ(m_clock.pendingTimers(), before + 1);
    view.hide();
    // Hiding the window must stop the timer even though the scan is still running, so an unseen
    // indicator causes no wake-ups.
    EXPECT_EQ(m_clock.pendingTimers(), before);
    view.show();
    EXPECT_EQ(m_clock.pendingTimers(), before + 1);
    finishScan(*m_library);
    EXPECT_FALSE(indicator->isRunning());
    // Lets timers left over from the scan run out. A count of zero then shows that nothing keeps
    // starting itself again.
    m_clock.advance(5);
    EXPECT_EQ(m_clock.pendingTimers(), 0);
}

TEST_F(SettingsTest, TheErrorLineShowsOnlyWhileTheLibraryHasAnError)
{
    QTemporaryDir empty;
    const QString applications = empty.path() + QStringLiteral("/Applications");
    QDir().mkpath(applications);
    m_library = makeLibrary(applications);
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    ASSERT_TRUE(m_library->error().has_value()) << "no applications is an error";
    SettingsView& view = open();
    EXPECT_TRUE(view.errorLine()->isVisible());
    EXPECT_EQ(view.errorLine()->text(), *m_library->error());

    // The view goes before the library it was built on is replaced.
    m_view.reset();
    m_library = makeLibrary();
    m_library->refresh(Library::Refresh::automatic);
    finishScan(*m_library);
    ASSERT_FALSE(m_library->error().has_value());
    SettingsView& clean = open();
    EXPECT_FALSE(clean.errorLine()->isVisible());
    // The tab follows the header directly.
    const QWidget* header = clean.title()->parentWidget();
    // QRect::bottom is the last row inside the rectangle, so the next free row is one further: a
    // header 40 high at 0 has its bottom at 39, and the content starts at 40. A hidden error line
    // must leave no gap between them.
    EXPECT_EQ(clean.content()->geometry().top(), header->geometry().bottom() + 1);
}

TEST_F(SettingsTest, TheFooterKeepsItsLeadingPaddingInBothDirections)
{
    SettingsView& view = openReady();
    const QLabel* stats = view.sidebar()->stats();
    EXPECT_EQ(stats->mapTo(view.sidebar(), QPoint(0, 0)).x(), 24);
    setLanguage(Language::hebrew);
    // The window is checked only after the scan has settled and the old widgets are gone. The
    // sidebar and label are then fetched anew, since earlier pointers may be stale.
    finishScan(*m_library);
    flushDeletes();
    const QWidget* sidebar = view.sidebar();
    const QLabel* mirrored = view.sidebar()->stats();
    // In a right-to-left language the leading edge is on the right, so the gap is measured from
    // there: in a sidebar 210 wide the label must end at 186.
    EXPECT_EQ(sidebar->width() - mirrored->mapTo(sidebar, QPoint(mirrored->width(), 0)).x(), 24);
}

TEST_F(SettingsTest, ShowLauncherAsksTheHost)
{
    SettingsView& view = openReady();
    // The button is found by its object name, so the test does not depend on its text or place.
    QTest::mouseClick(find<QWidget>(QStringLiteral("showLauncher")), Qt::LeftButton);
    EXPECT_EQ(m_host.presented, 1);
    EXPECT_TRUE(view.isVisible()) << "the window stays open";
}

}
}
