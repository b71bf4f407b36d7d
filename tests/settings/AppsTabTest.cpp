/*
 * Drives the applications tab of the settings window with synthetic keys and clicks, and checks
 * both what the window shows and what the library stores. Each test begins with openCatalog, which
 * finishes a first scan of a generated catalog, so the model has its rows before the first check.
 * The fixture's helpers reach the tab through the window's current content, because a change of
 * tab replaces it. Work that would end later is brought to a fixed point first: finishScan for
 * scans, settleIcons for icons and flushDeletes for widgets waiting to be deleted.
 */
#include "CatalogTesting.h"

#include "settings/AppRowDelegate.h"
#include "settings/AppsTab.h"
#include "settings/CatalogIcon.h"
#include "settings/GlassButton.h"
#include "settings/SettingsStyle.h"
#include "settings/SymbolButton.h"
#include "settings/SymbolIcon.h"
#include "settings/TextBlock.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolTip>

namespace tessera {
namespace {

using test::CatalogTest;
using test::iconColor;
using Button = AppRowDelegate::Button;

const Language kEnglish = Language::english;

class AppsTabTest : public CatalogTest {
protected:
    // Looked up anew at each call, since a stored pointer would dangle after a change of tab. Null
    // while another tab is the content.
    AppsTab* tab() const { return qobject_cast<AppsTab*>(m_view->content()); }

    // Types the filter as a user does: the old text selected and erased, the new one typed.
    void type(const QString& text)
    {
        QLineEdit* field = tab()->filterField();
        field->setFocus();
        field->selectAll();
        // One Backspace erases the whole selection. On an empty field it does nothing, so the
        // first call works too, and an empty text simply leaves the filter empty.
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QChar character : text) {
            // The loop goes by UTF-16 unit. "Caf" goes in as three key clicks, while "É" (U+00C9,
            // 201) is past 127 and is committed as text.
            if (character.unicode() < 128) {
                QTest::keyClick(field, char(character.unicode()));
                continue;
            }
            // Letters no key of the test's keyboard has come from an input method.
            QInputMethodEvent input;
            input.setCommitString(character);
            QCoreApplication::sendEvent(field, &input);
        }
    }

    QList<QString> listed() const { return tab()->model().ids(); }

    // In the viewport's coordinates, so it moves with scrolling and can be compared with the
    // viewport's own rectangle.
    QRect rowRect(int row) const { return tab()->list()->visualRect(tab()->model().index(row)); }

    // Clicks a button that the delegate only paints: there is no widget to aim at, so the place
    // comes from the delegate's own geometry. The row must be in view for the click to land on it.
    void click(int row, Button button)
    {
        const QRect rect = AppRowDelegate::buttonRect(button, rowRect(row), tab()->list()->layoutDirection());
        QTest::mouseClick(tab()->list()->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // The list as it paints now, events not processed.
    QImage paintedList() const
    {
        QWidget* viewport = tab()->list()->viewport();
        // A new image has a pixel ratio of 1, so the row and icon rectangles serve as pixel
        // positions without scaling.
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        // An image's memory starts undefined. White also gives the search for dark ink in the
        // markup test a known ground.
        image.fill(Qt::white);
        viewport->render(&image);
        return image;
    }

    QColor iconPixel(const QImage& image, int row) const
    {
        // The centre stays clear of the blended pixels at the icon's edge. The result compares
        // exactly with iconColor because fromRgb makes the colour opaque.
        const QRect icon = AppRowDelegate::iconRect(rowRect(row), tab()->list()->layoutDirection());
        return QColor::fromRgb(image.pixel(icon.center()));
    }

    // Runs the event loop until every row in view paints its icon.
    void settleIcons()
    {
        // Each try paints the list, which is also what asks for icons, and events run between
        // tries for up to ten seconds. A failed assertion leaves only this helper: the test is
        // marked failed but runs on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return test::iconsShown(*tab()); }, 10000));
    }

    void hide(const QStringList& ids)
    {
        // Goes straight to the library, not through a row's button, so the tab has to follow a
        // change made elsewhere. It only adds: identifiers hidden earlier stay hidden.
        m_library->update([&](ArrangementState& layout) {
            for (const QString& id : ids)
                layout.hidden.insert(id);
        });
    }
};

TEST_F(AppsTabTest, TheFilterTable)
{
    openCatalog(PreferenceTab::apps, 20);
    // The eight named applications and twenty tools, 28 in all.
    const qsizetype everything = m_library->catalog().size();
    const QString cafe = QStringLiteral("io.caf");
    // The optional fields separate "not checked" from "must be empty": "nothing matches" demands
    // an empty list, while the case for "e" leaves the exact list open and names only what must be
    // absent.
    const struct {
        const char* name;
        QString filter;
        bool onlyHidden;
        QStringList hidden;
        std::optional<QList<QString>> exactly; // the list in order
        std::optional<qsizetype> count;
        QStringList absent;
        bool clearShown;
        QString emptyText; // the empty list's text; none while the list shows
    } cases[] = {
        {"spaces only list everything", QStringLiteral("   "), false, {}, {}, everything, {}, true, {}},
        {"spaces only list every hidden one", QStringLiteral("  "), true,
         {QStringLiteral("org.sample.notes"), QStringLiteral("org.sample.app10")},
         QList<QString>{QStringLiteral("org.sample.app10"), QStringLiteral("org.sample.notes")}, {}, {}, true, {}},
        {"a path only", QStringLiteral("/opt/beta"), false, {}, QList<QString>{QStringLiteral("org.sample.editor")}, {}, {}, true, {}},
        {"a bundle identifier", QStringLiteral("org.sample.app10"), false, {}, QList<QString>{QStringLiteral("org.sample.app10")}, {}, {}, true, {}},
        {"a name in another language", QStringLiteral("笔记"), false, {}, QList<QString>{QStringLiteral("org.sample.notes")}, {}, {}, true, {}},
        {"case is ignored", QStringLiteral("NOTIZEN"), false, {}, QList<QString>{QStringLiteral("org.sample.notes")}, {}, {}, true, {}},
        {"e does not find Café", QStringLiteral("e"), false, {}, {}, {}, {cafe}, true, {}},
        {"É finds Café", QStringLiteral("\u00c9"), false, {}, QList<QString>{cafe}, {}, {}, true, {}},
        {"App 2 sorts before App 10", QStringLiteral("org.sample.app"), false, {},
         QList<QString>{QStringLiteral("org.sample.app2"), QStringLiteral("org.sample.app10")}, {}, {}, true, {}},
        {"nothing matches", QStringLiteral("zzzz"), false, {}, QList<QString>{}, {}, {}, true, kEnglish(Message::noApps)},
        {"nothing is hidden", QString(), true, {}, QList<QString>{}, {}, {}, false, kEnglish(Message::noHiddenApps)},
        {"no filter lists everything", QString(), false, {}, {}, everything, {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one window and one library, so what the case before has hidden must go
        // first.
        m_library->update([](ArrangementState& layout) { layout.hidden.clear(); });
        hide(c.hidden);
        // A click flips the toggle, so it is made only when the state left by the last case is the
        // wrong one.
        if (tab()->hiddenToggle()->isChecked() != c.onlyHidden)
            QTest::mouseClick(tab()->hiddenToggle(), Qt::LeftButton);
        EXPECT_EQ(m_view->onlyHidden(), c.onlyHidden);
        type(c.filter);
        // The filter is kept as typed, spaces included, even where spaces alone do not narrow the
        // list.
        EXPECT_EQ(m_view->appFilter(), c.filter);
        if (c.exactly) {
            EXPECT_EQ(listed(), *c.exactly);
        }
        if (c.count) {
            EXPECT_EQ(listed().size(), *c.count);
        }
        for (const QString& id : c.absent)
            EXPECT_FALSE(listed().contains(id)) << id.toStdString();
        // Keeps the check above from passing on an empty list. Seven identifiers hold an "e"
        // ("org.sample." six times, "org.gnome." once), so more than five rows are due.
        if (!c.absent.isEmpty()) {
            EXPECT_GT(listed().size(), 5);
        }
        // Goes by the typed text, not by its effect: three spaces filter nothing and still show
        // the button.
        EXPECT_EQ(tab()->clearButton()->isVisible(), c.clearShown);
        // The text and the list take each other's place, so exactly one of them is visible.
        EXPECT_EQ(tab()->emptyText()->isVisible(), !c.emptyText.isEmpty());
        EXPECT_EQ(tab()->list()->isVisible(), c.emptyText.isEmpty());
        if (!c.emptyText.isEmpty()) {
            EXPECT_EQ(tab()->emptyText()->text(), c.emptyText);
        }
    }

    // The clear button empties the filter, and goes.
    type(QStringLiteral("App"));
    QTest::mouseClick(tab()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(m_view->appFilter(), QString());
    // The view's filter and the field's text are checked apart, as clearing one need not clear the
    // other.
    EXPECT_EQ(tab()->filterField()->text(), QString());
    EXPECT_FALSE(tab()->clearButton()->isVisible());
}

TEST_F(AppsTabTest, TheOrderFollowsTheLabelsAndAnAliasRenames)
{
    // With twelve tools the filter "Tool 1" finds four of them: 1, 10, 11 and 12.
    openCatalog(PreferenceTab::apps, 12);
    type(QStringLiteral("Tool 1"));
    // Numbers by their value, as the file manager sorts them.
    EXPECT_EQ(listed(), (QList<QString>{QStringLiteral("org.bulk.tool1"), QStringLiteral("org.bulk.tool10"),
                                        QStringLiteral("org.bulk.tool11"), QStringLiteral("org.bulk.tool12")}));
    // Still found by its name, now listed by its new label.
    m_library->rename(Tile::app(QStringLiteral("org.bulk.tool12")), QStringLiteral("Aardvark"));
    // Nothing was typed in between: the rename alone moves the row to the front, as "Aardvark"
    // sorts before "Tool", and "Tool 1" still finds it by its old name.
    EXPECT_EQ(listed(), (QList<QString>{QStringLiteral("org.bulk.tool12"), QStringLiteral("org.bulk.tool1"),
                                        QStringLiteral("org.bulk.tool10"), QStringLiteral("org.bulk.tool11")}));
    type(QStringLiteral("aard"));
    // Must hold before the next line, which reads row 0.
    ASSERT_EQ(listed(), QList<QString>{QStringLiteral("org.bulk.tool12")});
    EXPECT_EQ(tab()->model().row(0).title, QStringLiteral("Aardvark"));
}

TEST_F(AppsTabTest, ShowAllCountsTheHiddenIdentifiersOfTheLayout)
{
    openCatalog(PreferenceTab::apps);
    EXPECT_FALSE(tab()->showAllButton()->isVisible());
    // Hidden behind the tab's back, so the button has to appear without any click in the tab.
    hide({QStringLiteral("org.sample.app2"), QStringLiteral("org.sample.notes"), QStringLiteral("io.caf")});
    ASSERT_TRUE(tab()->showAllButton()->isVisible());
    EXPECT_EQ(tab()->showAllButton()->text(), kEnglish(Message::showAll, qint64(3)));
    QTest::mouseClick(tab()->showAllButton(), Qt::LeftButton);
    // Read from the library, to show that the click changed the stored layout and not just the
    // rows.
    EXPECT_TRUE(m_library->file().layout.hidden.isEmpty());
    EXPECT_FALSE(tab()->showAllButton()->isVisible());
}

TEST_F(AppsTabTest, SourcesListHeightsAndTheWarningForAnUnreadableOne)
{
    const QUrl first = QUrl::fromLocalFile(QStringLiteral("/opt/first"));
    const QUrl gone = QUrl::fromLocalFile(QStringLiteral("/opt/gone"));
    const QUrl third = QUrl::fromLocalFile(QStringLiteral("/opt/third"));
    const QUrl fourth = QUrl::fromLocalFile(QStringLiteral("/opt/fourth"));
    // Must come before openCatalog: the library's scan takes a copy of this set when it is made,
    // and a later change would not reach it.
    m_unreadable = {gone};
    openCatalog(PreferenceTab::apps);
    EXPECT_FALSE(tab()->sourceList()->isVisible());
    const struct {
        QList<QUrl> sources;
        // One row is 25 high and two are 50. Three would need 75 but the list stops at 72, and a
        // fourth row adds nothing.
        int height;
    } cases[] = {{{first}, 25}, {{first, gone}, 50}, {{first, gone, third}, 72}, {{first, gone, third, fourth}, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sources.size());
        m_library->configure([&](Preferences& settings) { settings.customSources = c.sources; });
        // Which sources are unreadable comes with the scan's result, so the warning symbol can be
        // checked only once the scan has ended.
        finishScan(*m_library);
        ASSERT_TRUE(tab()->sourceList()->isVisible());
        EXPECT_EQ(tab()->sourceList()->height(), c.height);
        const auto rows = tab()->sourceRows();
        // Stops here on a mismatch, since the loop reads both lists by one index. Rows stand in
        // the order of the stored sources.
        ASSERT_EQ(rows.size(), c.sources.size());
        for (qsizetype i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i].first->name(), c.sources[i] == gone ? QStringLiteral("exclamationmark.triangle") : QStringLiteral("folder"));
    }
    // Four sources do not fit: the list scrolls.
    flushDeletes();
    // Four rows of 25 need 100 in a list 72 high, so there is something left to scroll.
    EXPECT_GT(tab()->sourceList()->verticalScrollBar()->maximum(), 0);

    // The remove button takes every entry of that source.
    const auto rows = tab()->sourceRows();
    // Row 1 is the unreadable source. It can be removed like the others.
    EXPECT_EQ(rows[1].second->toolTip(), kEnglish(Message::stopScanning));
    QTest::mouseClick(rows[1].second, Qt::LeftButton);
    // The remaining sources keep their order.
    EXPECT_EQ(m_library->file().settings.customSources, (QList<QUrl>{first, third, fourth}));
    finishScan(*m_library);
    EXPECT_EQ(tab()->sourceRows().size(), 3);
}

TEST_F(AppsTabTest, RefreshForgetsTheIconsRescansAndIsDisabledWhileScanning)
{
    openCatalog(PreferenceTab::apps);
    SymbolButton* refresh = tab()->refreshButton();
    EXPECT_EQ(refresh->toolTip(), kEnglish(Message::refreshIcons));
    EXPECT_TRUE(refresh->isEnabled());
    settleIcons();
    // Taken once the icons in view are settled, so renderings still under way cannot raise the
    // count later and make the last check pass by themselves.
    const int renders = m_host.renders();

    QTest::mouseClick(refresh, Qt::LeftButton);
    // The scan stays open until finishScan, which leaves time to look at the state in between.
    EXPECT_TRUE(m_library->scanning());
    EXPECT_FALSE(refresh->isEnabled()) << "the scan the button started";
    // Rows still on screen keep what they show.
    EXPECT_EQ(iconPixel(paintedList(), 0), iconColor(tab()->model().row(0).path));
    finishScan(*m_library);
    EXPECT_TRUE(refresh->isEnabled());

    m_library->refresh(Library::Refresh::manual);
    // The button follows the library's scanning state and not its own click.
    EXPECT_FALSE(refresh->isEnabled()) << "a scan started elsewhere";
    finishScan(*m_library);
    EXPECT_TRUE(refresh->isEnabled());

    // The cache forgot its icons: a row that leaves the view and comes back has its icon drawn anew.
    type(QStringLiteral("Caf"));
    // Paints at once with only Café listed, so the row for Notes has really left the picture
    // before the next filter brings it back.
    tab()->list()->viewport()->repaint();
    type(QStringLiteral("Notes"));
    settleIcons();
    // Had the cache kept its icons, the count would have stayed the same.
    EXPECT_GT(m_host.renders(), renders);
}

TEST_F(AppsTabTest, AnotherCopyInFrontShowsItsPathIconNameAndIsRevealed)
{
    openCatalog(PreferenceTab::apps);
    const QString first = QStringLiteral("/opt/apps/Editor.app");
    const QString second = QStringLiteral("/opt/beta/Editor Nightly.app");
    const QString desktop = QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop");
    // The alias belongs to the entry. The second copy, when it is the one found, still shows its
    // own file name.
    m_library->rename(Tile::app(QStringLiteral("org.sample.editor")), QStringLiteral("My Editor"));
    // In the last case the title is the entry's name, "Calculator", although the file is called
    // org.gnome.Calculator.desktop.
    const struct {
        const char* name;
        QString filter;
        QString path;
        QString title;
    } cases[] = {
        {"the entry itself", QStringLiteral("My Editor"), first, QStringLiteral("My Editor")},
        {"the second copy by its file name", QStringLiteral("editor nightly"), second, QStringLiteral("Editor Nightly")},
        {"a desktop entry", QStringLiteral("Calculator"), desktop, QStringLiteral("Calculator")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        type(c.filter);
        ASSERT_EQ(listed().size(), 1);
        const AppListModel::Row& row = tab()->model().row(0);
        EXPECT_EQ(row.path, c.path);
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(tab()->model().data(tab()->model().index(0), Qt::DisplayRole).toString(), c.title);
        // Also a check: it passes only when the icon painted has the colour of the row's path, so
        // the first copy's icon on the second copy's row would fail.
        settleIcons();
        click(0, Button::reveal);
        // Calling last() on an empty list is undefined, so the test has to stop here. The list
        // grows over the cases, which is why its last element counts.
        ASSERT_FALSE(m_host.revealed.isEmpty());
        EXPECT_EQ(m_host.revealed.last(), c.path);
    }
    EXPECT_TRUE(m_view->isVisible()) << "the window stays open";
}

TEST_F(AppsTabTest, AnIconInMemoryIsPaintedByThePaintThatAsks)
{
    openCatalog(PreferenceTab::apps);
    const QString path = tab()->model().row(0).path;
    settleIcons();
    // The icons in view are drawn by now. Any rendering after this point is a new one.
    const int renders = m_host.renders();

    // The tab anew: its first paint finds the icons in the cache's memory.
    m_navigation.setSelected(PreferenceTab::general);
    m_navigation.setSelected(PreferenceTab::apps);
    flushDeletes();
    // A single paint with no waiting: an icon that arrived by a later event would be missing from
    // this picture.
    const QImage image = paintedList();
    EXPECT_EQ(iconPixel(image, 0), iconColor(path));
    // The same count shows that the icon came from memory and was not drawn again in time.
    EXPECT_EQ(m_host.renders(), renders);
}

TEST_F(AppsTabTest, AnIconThatArrivesAfterTheTabClosedIsDropped)
{
    // Must come before the window opens, or the first paint's requests could be answered before
    // the tab closes.
    m_host.hold();
    openCatalog(PreferenceTab::apps);
    const AppEntry first = m_library->catalog().value(tab()->model().row(0).shown.id);
    // Copied now, as the tab and its model are gone when the callback compares the colour.
    const QString path = tab()->model().row(0).path;
    EXPECT_NE(iconPixel(paintedList(), 0), iconColor(path)) << "asked; the rendering waits";
    const QPointer<AppsTab> closing = tab();
    m_navigation.setSelected(PreferenceTab::general);
    flushDeletes();
    // If the tab were still alive, the rest would prove nothing about a closed one.
    ASSERT_TRUE(closing.isNull());

    // Joined to the same rendering: when this one is told, so was the closed tab's request.
    bool told = false;
    // The callback writes to a local variable, so the test must not end normally before it has
    // run. The wait below sees to that.
    m_host.icons().icon(first, IconVault::Visibility::offScreen, [&](const QImage& image) {
        told = true;
        EXPECT_EQ(QColor::fromRgb(image.pixel(image.rect().center())), iconColor(path));
    });
    m_host.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return told; }, 10000));
    // Lets events still queued run inside this test, so a late delivery meant for the closed tab
    // would show here.
    QCoreApplication::processEvents();
}

TEST_F(AppsTabTest, HidingTheApplicationOnRow300KeepsThatRowInView)
{
    // 508 rows, so row 300 has plenty above and below it and the list is scrolled to show it.
    openCatalog(PreferenceTab::apps, 500);
    QListView* list = tab()->list();
    // A list view lays its items out lazily. Doing it now gives scrollTo the final positions to
    // work with.
    list->doItemsLayout();
    list->scrollTo(tab()->model().index(300), QAbstractItemView::PositionAtCenter);
    const int scrolled = list->verticalScrollBar()->value();
    const QRect before = rowRect(300);
    // The clicks and the help events below need the whole row in view.
    ASSERT_TRUE(list->viewport()->rect().contains(before));
    const QString id = listed().at(300);
    EXPECT_FALSE(tab()->model().row(300).hidden);

    // Sends the event that a resting pointer would cause and reads the text of the tip now
    // showing. The place is worked out again at each call, from where the row is then.
    const auto tip = [&](Button button) {
        const QPoint at = AppRowDelegate::buttonRect(button, rowRect(300), Qt::LeftToRight).center();
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(list->viewport(), &help);
        return QToolTip::text();
    };
    EXPECT_EQ(tip(Button::reveal), kEnglish(Message::showInFinder));
    EXPECT_EQ(tip(Button::visibility), kEnglish(Message::hideApp));
    click(300, Button::visibility);
    // The same button now offers the opposite action.
    EXPECT_EQ(tip(Button::visibility), kEnglish(Message::showApp));
    EXPECT_TRUE(m_library->file().layout.hidden.contains(id));
    // The list shows hidden applications too while the toggle is off, so the row stays at its
    // index and is only marked.
    EXPECT_EQ(listed().at(300), id);
    EXPECT_TRUE(tab()->model().row(300).hidden);
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
    // With the scroll position this proves that the row was changed in place: the pointer is still
    // over the same button.
    EXPECT_EQ(rowRect(300), before);

    // And shown again by the same button.
    click(300, Button::visibility);
    EXPECT_FALSE(m_library->file().layout.hidden.contains(id));
    EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
}

TEST_F(AppsTabTest, AMarkupNameIsDrawnAsWritten)
{
    openCatalog(PreferenceTab::apps);
    type(QStringLiteral("<b>"));
    ASSERT_EQ(listed(), QList<QString>{QStringLiteral("org.sample.markup")});
    EXPECT_EQ(tab()->model().row(0).title, QStringLiteral("<b>x</b>"));
    // The title's ink runs as wide as the eight characters, not as one bold "x".
    const QImage image = paintedList();
    const QRect text = AppRowDelegate::textRect(rowRect(0), Qt::LeftToRight);
    // Must be the font the title is drawn in, or the expected width would mean nothing.
    const QFontMetrics metrics(SettingsStyle::body());
    // Stays -1 when no ink is found. The width then comes out at zero or less and the last check
    // fails.
    int right = -1;
    // Covers only the title's line and a small margin, so that text further down the row does not
    // count as ink of the title.
    for (int y = text.top(); y < text.top() + metrics.height() + 4; ++y)
        for (int x = text.left(); x <= text.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160)
                right = std::max(right, x);
    // Both ends count: ink from column 40 to column 99 is 60 pixels wide.
    const int drawn = right - text.left() + 1;
    // An advance includes the blank space beside the glyphs, so ink and advance may differ by a
    // few pixels. Losing the tags would differ by far more.
    EXPECT_NEAR(drawn, metrics.horizontalAdvance(QStringLiteral("<b>x</b>")), 3);
}

TEST_F(AppsTabTest, AddingSourcesSaysInTheWindowWhenNoneIsUsable)
{
    openCatalog(PreferenceTab::apps);
    QStringList notices;
    m_library->setOnNotice([&](const QString& text) { notices.append(text); });

    // Cancelled: nothing happens.
    QTest::mouseClick(tab()->addSourceButton(), Qt::LeftButton);
    // The fake picker starts with no sources, which is also what a cancelled panel returns. The
    // count shows that the panel was opened.
    EXPECT_EQ(m_picker.sourcePanels, 1);
    EXPECT_FALSE(m_view->showDialog());

    // The home folder is no source: the library's notice is the window's message.
    m_picker.sources = {QUrl::fromLocalFile(QDir::homePath())};
    QTest::mouseClick(tab()->addSourceButton(), Qt::LeftButton);
    const QString selectSource = kEnglish(Message::selectSource);
    // Exactly one notice, so neither the cancelled panel before nor this one added any other.
    EXPECT_EQ(notices, QStringList{selectSource});
    EXPECT_TRUE(m_view->showDialog());
    EXPECT_EQ(m_view->dialogMessage(), selectSource);
    // Closed here so that the next check of showDialog speaks only of the folder added after it.
    m_view->dialog()->done(0);

    // A usable folder is added without a word.
    QTemporaryDir folder;
    // A folder that really exists. It is removed from disk when the test ends.
    m_picker.sources = {QUrl::fromLocalFile(folder.path())};
    QTest::mouseClick(tab()->addSourceButton(), Qt::LeftButton);
    EXPECT_FALSE(m_view->showDialog());
    EXPECT_EQ(m_library->file().settings.customSources, QList<QUrl>{QUrl::fromLocalFile(folder.path())});
    // Adding a source starts a scan, and the row is checked after its end.
    finishScan(*m_library);
    EXPECT_EQ(tab()->sourceRows().size(), 1);
}

TEST_F(AppsTabTest, TheFilterAndTheSwitchOutliveAChangeOfTab)
{
    openCatalog(PreferenceTab::apps);
    type(QStringLiteral("App"));
    QTest::mouseClick(tab()->hiddenToggle(), Qt::LeftButton);
    m_navigation.setSelected(PreferenceTab::layout);
    m_navigation.setSelected(PreferenceTab::apps);
    // Deletes the first tab, so what follows can only come from state kept outside it.
    flushDeletes();
    EXPECT_EQ(tab()->filterField()->text(), QStringLiteral("App"));
    EXPECT_TRUE(tab()->hiddenToggle()->isChecked());
    // Nothing is hidden, so with the switch on the list must be empty. This shows that the
    // restored switch is in effect and not merely drawn as checked.
    EXPECT_TRUE(tab()->emptyText()->isVisible());
}

}
}
