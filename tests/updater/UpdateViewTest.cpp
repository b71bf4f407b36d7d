/*
 * Drives the real UpdateView widget through the stages an update can be in and checks what a user
 * would see and do: texts, progress bar, buttons, keys, release notes link, layout direction. The
 * table in rows() supplies the stages, stateOf() turns a row into the state handed to setState,
 * and small readers look the widgets up again by object name. The view's callbacks write into
 * lists held by the fixture, so a test compares recorded action names and addresses instead of
 * causing real effects. The last test saves a picture of each row in two languages.
 */
#include "updater/ReleaseNotesLink.h"
#include "updater/UpdateView.h"

#include "model/TextFormat.h"

#include "support/QtPrinting.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tessera;
using Stage = UpdateController::Stage;
using Kind = Stage::Kind;

namespace {

// Shown as the version already on the machine. A row can replace it with std::nullopt to stand for
// an unknown one.
const UpdateVersion kInstalled{1, 2, 3};
// The notes test spells this version out in the literal "#release-notes-v1.4.0", so the two have
// to change together.
const UpdateVersion kOffered{1, 4, 0};
// An en dash, the text expected where the installed version would stand when it is unknown.
const QString kDash = QString(QChar(0x2013));

// What the progress bar can look like to these tests: absent or hidden, running without a known
// end, or exactly half full.
enum class Bar { none, busy, half };

// One stage to show. The name is also the key into the table of expectations and part of a
// picture's file name, so names must be unique and a new row needs an entry in both uses.
struct Row {
    const char* name;
    Stage stage;
    std::optional<UpdateVersion> installed = kInstalled;
    // Decides between the two forms of the ready stage: true expects a restart button, false
    // expects one that opens the image.
    bool inPlace = false;
};

// The stages of the window, with the versions that go with them.
const std::vector<Row>& rows()
{
    // Built on the first call and shared by the tests that loop over it. The order matters a
    // little, since one test sends a single view through the rows from top to bottom.
    static const std::vector<Row> table = {
        {"idle", Stage::of(Kind::idle)},
        {"checking", Stage::of(Kind::checking)},
        {"current", Stage::of(Kind::current)},
        {"downloading", Stage::downloading(std::nullopt)},
        {"downloading-half", Stage::downloading(0.5)},
        {"verifying", Stage::of(Kind::verifying)},
        {"ready-in-place", Stage::of(Kind::ready), kInstalled, true},
        {"ready-by-hand", Stage::of(Kind::ready)},
        {"waiting", Stage::of(Kind::waiting)},
        {"installing", Stage::of(Kind::installing)},
        {"opened", Stage::of(Kind::opened)},
        {"failed", Stage::failed(Message::networkError)},
        {"idle-unknown-version", Stage::of(Kind::idle), std::nullopt},
    };
    return table;
}

// Tells whether a stage goes with an offered version. The rule names the three exceptions, so the
// others count as offering one, the failed stage included.
bool offersVersion(Kind kind)
{
    return kind != Kind::idle && kind != Kind::checking && kind != Kind::current;
}

// Builds the complete state for a row. The available version is filled in only for stages that
// offer one; for idle, checking and current it keeps its default.
UpdateView::State stateOf(const Row& row, Language language)
{
    UpdateView::State state;
    state.stage = row.stage;
    state.installed = row.installed;
    state.inPlace = row.inPlace;
    state.language = language;
    if (offersVersion(row.stage.kind))
        state.available = kOffered;
    return state;
}

// The callbacks made here capture the fixture, so a view must not outlive it; the tests keep
// theirs in a local pointer, which goes first.
class UpdateViewTest : public ::testing::Test {
protected:
    std::unique_ptr<UpdateView> make()
    {
        UpdateView::Actions actions;
        actions.cancel = [this] { m_actions.append(QStringLiteral("cancel")); };
        actions.check = [this] { m_actions.append(QStringLiteral("check")); };
        actions.install = [this] { m_actions.append(QStringLiteral("install")); };
        // Records the address instead of opening it, and answers true as an opener that succeeded
        // would.
        LinkOpener links([this](const QUrl& address) {
            m_opened.append(address);
            return true;
        });
        return std::make_unique<UpdateView>(std::move(actions), links);
    }

    static QString text(const UpdateView& view, const char* name)
    {
        const auto* label = view.findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }

    // Keeps the order of view.buttons(), in which the leading button comes first, so comparing
    // lists also checks the order.
    static QStringList titles(const UpdateView& view)
    {
        QStringList result;
        for (const QPushButton* button : view.buttons())
            result.append(button->text());
        return result;
    }

    static Bar bar(const UpdateView& view)
    {
        const auto* progress = view.findChild<QProgressBar*>(QStringLiteral("progress"));
        // isHidden asks about the bar itself. isVisible would also be false for a bar whose window
        // has not been shown, and some tests never show theirs.
        if (!progress || progress->isHidden())
            return Bar::none;
        // Qt draws a bar whose range is empty as a busy indicator.
        if (progress->maximum() == 0)
            return Bar::busy;
        // The only known fraction in the stages is 0.5, so a bar that is not busy must stand at
        // half: a value of 50 needs a maximum of 100.
        EXPECT_EQ(progress->value() * 2, progress->maximum());
        return Bar::half;
    }

    // Returns the link only while it is on offer, with nullptr for both a missing and a hidden
    // one. On the way it checks that the view's accessor and a search by object name find the same
    // widget.
    static const ReleaseNotesLink* releaseNotes(const UpdateView& view)
    {
        const ReleaseNotesLink* link = view.releaseNotes();
        EXPECT_EQ(view.findChild<ReleaseNotesLink*>(QStringLiteral("releaseNotes")), link);
        return link && !link->isHidden() ? link : nullptr;
    }

    QStringList m_actions;
    QList<QUrl> m_opened;
};

}

// A single view passes through the rows one after another, so anything left over from the stage
// before shows up as a difference. Each row is then tried with Return and with Escape.
TEST_F(UpdateViewTest, EveryStageThroughItsWidgets)
{
    const Language en = Language::english;
    const QString installed = kInstalled.description();
    const QString offered = kOffered.description();
    struct Expected {
        QString headline;
        QString detail;
        Bar bar;
        QStringList buttons;
        // The names of the actions the key should cause, joined by commas. A null string stands
        // for no action, because QString treats null and empty as equal in a comparison.
        QString onReturn;
        QString onEscape;
    };
    const QString none;
    // Keyed by the row names. A row without an entry makes at() throw, so it cannot be passed over
    // unnoticed.
    const std::map<std::string, Expected> expected = {
        {"idle", {en(Message::checking), en(Message::installedVersion, installed), Bar::none, {en(Message::ok)}, "cancel", none}},
        {"checking",
         {en(Message::checking), en(Message::installedVersion, installed), Bar::busy, {en(Message::cancel)}, none, "cancel"}},
        {"current", {en(Message::upToDate), en(Message::installedVersion, installed), Bar::none, {en(Message::ok)}, "cancel", none}},
        {"downloading",
         {en(Message::downloadingProduct, offered), en(Message::downloadingImage), Bar::busy, {en(Message::cancel)}, none, "cancel"}},
        {"downloading-half",
         {en(Message::downloadingProduct, offered), QStringLiteral("50%"), Bar::half, {en(Message::cancel)}, none, "cancel"}},
        {"verifying", {en(Message::verifying), en(Message::checkingSignatures), Bar::busy, {en(Message::cancel)}, none, "cancel"}},
        {"ready-in-place",
         {en(Message::productReady, offered), en(Message::installHelp, installed), Bar::none,
          {en(Message::later), en(Message::restart)}, "install", "cancel"}},
        {"ready-by-hand",
         {en(Message::productReady, offered), en(Message::manualInstallHelp), Bar::none,
          {en(Message::later), en(Message::openImage)}, "install", "cancel"}},
        {"waiting", {en(Message::waitingForEdits), en(Message::finishEditing), Bar::busy, {en(Message::cancel)}, none, "cancel"}},
        {"installing", {en(Message::installing, offered), en(Message::reopening), Bar::busy, {}, none, none}},
        {"opened", {en(Message::imageOpened), en(Message::dragToApplications), Bar::none, {en(Message::ok)}, "cancel", none}},
        {"failed",
         {en(Message::softwareUpdate), en(Message::networkError), Bar::none, {en(Message::close), en(Message::checkAgain)}, "check",
          "cancel"}},
        {"idle-unknown-version",
         {en(Message::checking), en(Message::installedVersion, kDash), Bar::none, {en(Message::ok)}, "cancel", none}},
    };

    auto view = make();
    view->show();
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        const Expected& want = expected.at(row.name);
        view->setState(stateOf(row, en));
        EXPECT_EQ(text(*view, "headline"), want.headline);
        EXPECT_EQ(text(*view, "detail"), want.detail);
        EXPECT_EQ(bar(*view), want.bar);
        EXPECT_EQ(titles(*view), want.buttons);
        // The failed row shows the link too, because offersVersion() is true for it.
        EXPECT_EQ(releaseNotes(*view) != nullptr, offersVersion(row.stage.kind));
        EXPECT_EQ(view->width(), UpdateView::kWidth);
        EXPECT_GE(view->height(), UpdateView::kMinimumHeight);

        m_actions.clear();
        QTest::keyClick(view.get(), Qt::Key_Return);
        EXPECT_EQ(m_actions.join(u','), want.onReturn) << "Return";
        // Return may have changed the view. Going to French and back gives setState a different
        // state both times, so Escape meets the stage set up anew.
        view->setState(stateOf(row, Language::french));
        view->setState(stateOf(row, en));
        m_actions.clear();
        QTest::keyClick(view.get(), Qt::Key_Escape);
        EXPECT_EQ(m_actions.join(u','), want.onEscape) << "Escape";
        // Lets events queued by this row arrive before the next row begins.
        QCoreApplication::processEvents();
    }
}

// The stage says a download is running, but no version is set. The headline must still be formed,
// with an empty text in the version's place, and the link must stay away because it depends on the
// version and not on the stage.
TEST_F(UpdateViewTest, WithoutAVersionOnOfferTheHeadlineTakesAnEmptyText)
{
    auto view = make();
    UpdateView::State state;
    state.stage = Stage::downloading(std::nullopt);
    state.language = Language::english;
    view->setState(state);
    EXPECT_EQ(text(*view, "headline"), Language(Language::english)(Message::downloadingProduct, QString()));
    EXPECT_EQ(releaseNotes(*view), nullptr);
}

// Uses the ready stage with an update in place, since it has two buttons with different actions:
// the first postpones and reports "cancel", the second restarts and reports "install".
TEST_F(UpdateViewTest, ButtonsCallTheirActionsAndTheLinkOpensTheNotes)
{
    auto view = make();
    Row ready{"ready", Stage::of(Kind::ready), kInstalled, true};
    view->setState(stateOf(ready, Language::english));
    ASSERT_EQ(view->buttons().size(), 2);
    view->buttons().at(0)->click();
    view->buttons().at(1)->click();
    EXPECT_EQ(m_actions, (QStringList{"cancel", "install"}));
    const ReleaseNotesLink* link = releaseNotes(*view);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->text(), Language(Language::english)(Message::releaseNotes));
    EXPECT_EQ(link->toolTip(), Language(Language::english)(Message::whatsNew, kOffered.description()));
    // The helper returns a pointer to const, while the link itself belongs to a view that is not
    // const, so casting here is allowed.
    const_cast<ReleaseNotesLink*>(link)->click();
    ASSERT_EQ(m_opened.size(), 1);
    EXPECT_EQ(m_opened.at(0), kOffered.releaseNotesURL(QStringLiteral("en-US")));
}

// Chinese notes are a section of the site's root page, reached by a fragment with the version in
// it, while English notes have a page of their own. The links are built directly, without a view.
TEST_F(UpdateViewTest, ReleaseNotesInChineseLeadToTheRootPage)
{
    QList<QUrl> opened;
    LinkOpener links([&](const QUrl& address) {
        opened.append(address);
        return true;
    });
    ReleaseNotesLink chinese(kOffered, Language::chinese, links);
    ReleaseNotesLink english(kOffered, Language::english, links);
    chinese.click();
    english.click();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0), UpdateVersion::siteRoot().resolved(QUrl(QStringLiteral("#release-notes-v1.4.0"))));
    EXPECT_EQ(opened.at(1).fileName(), "en.html");
    EXPECT_EQ(chinese.text(), Language(Language::chinese)(Message::releaseNotes));
}

TEST_F(UpdateViewTest, RightToLeftPutsTheIconRightAndTheButtonsLeft)
{
    for (const Language language : {Language(Language::arabic), Language(Language::english)}) {
        SCOPED_TRACE(language.identifier().toStdString());
        auto view = make();
        // The failed stage has two buttons, which is what the checks on their order need.
        Row failed{"failed", Stage::failed(Message::installationError)};
        view->setState(stateOf(failed, language));
        view->show();
        // Positions mean something only once the window is up and its layout has run.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        const auto* icon = view->findChild<QLabel*>(QStringLiteral("icon"));
        const QRect close = view->buttons().at(0)->geometry();
        const QRect again = view->buttons().at(1)->geometry();
        const bool rightToLeft = language.isRTL();
        EXPECT_EQ(view->layoutDirection(), rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        EXPECT_EQ(icon->geometry().center().x() > view->width() / 2, rightToLeft);
        EXPECT_EQ(again.center().x() < view->width() / 2, rightToLeft);
        // In a right-to-left window the row of buttons is mirrored as well: Close, the leading
        // one, lies to the right of the other, and both move to the left half.
        EXPECT_EQ(close.center().x() > again.center().x(), rightToLeft) << "the leading button comes first";
        EXPECT_EQ(icon->geometry().top(), UpdateView::kMargin);
    }
}

// Qt judges the direction of a text by its first strongly directional character. A headline that
// opens with the Latin product name would count as left to right unless a direction mark comes
// before it.
TEST_F(UpdateViewTest, RightToLeftTextsReadRightToLeftWhenTheyOpenWithTheProductsName)
{
    auto view = make();
    Row ready{"ready", Stage::of(Kind::ready), kInstalled, true};
    for (const Language language : {Language(Language::arabic), Language(Language::hebrew)}) {
        view->setState(stateOf(ready, language));
        const QString headline = text(*view, "headline");
        EXPECT_TRUE(headline.contains(u"Tessera"));
        EXPECT_TRUE(headline.isRightToLeft()) << language.identifier().toStdString();
        EXPECT_TRUE(text(*view, "detail").isRightToLeft()) << language.identifier().toStdString();
    }
}

TEST_F(UpdateViewTest, ThePercentageIsTheLocalesOwn)
{
    auto view = make();
    UpdateView::State state;
    state.stage = Stage::downloading(0.5);
    state.available = kOffered;
    state.language = Language::arabic;
    view->setState(state);
    // U+200F, the right-to-left mark, goes in front because digits alone do not settle a
    // direction.
    EXPECT_EQ(text(*view, "detail"), QChar(0x200F) + TextFormat::percent(0.5, QStringLiteral("ar")));
    EXPECT_TRUE(text(*view, "detail").contains(QString::fromUtf8("٥٠"))) << text(*view, "detail").toStdString();
}

// The window at every stage, in English and Arabic, for a person to look at.
TEST_F(UpdateViewTest, PicturesOfEveryStage)
{
    const QString folder = test::outputFolder() + QStringLiteral("/updater");
    // Saving a picture does not create missing folders.
    QDir().mkpath(folder);
    for (const Language language : {Language(Language::english), Language(Language::arabic)}) {
        for (const Row& row : rows()) {
            auto view = make();
            view->setState(stateOf(row, language));
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
            const QImage picture = view->grab().toImage();
            // The grabbed picture is measured in device pixels, so on a screen with a ratio of 2
            // it is twice kWidth wide.
            EXPECT_EQ(picture.width(), int(UpdateView::kWidth * picture.devicePixelRatio()));
            const QString file = QStringLiteral("%1/window-%2-%3.png").arg(folder, QLatin1String(row.name), language.identifier());
            EXPECT_TRUE(picture.save(file)) << file.toStdString();
        }
    }
}
