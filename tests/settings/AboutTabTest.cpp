/*
 * Checks the about page of the settings window, and the component credits it lists, against an
 * update controller whose stage, pending update and offered version the tests set directly. The
 * fixture gives that controller a temporary folder and a hand-driven clock, so timed behaviour
 * happens when a test advances the clock. Views come from one helper, which sends opened links
 * into a list that the tests read back. The summary, website and credit functions are called
 * without a view where that is enough. Interface language matters throughout: expected texts are
 * looked up in the same language the page was given.
 */
#include "SettingsTesting.h"

#include "model/TextFormat.h"
#include "settings/AboutView.h"
#include "settings/Credit.h"
#include "settings/GlassButton.h"
#include "settings/Switch.h"
#include "settings/SymbolButton.h"
#include "settings/TextBlock.h"
#include "updater/ReleaseNotesLink.h"
#include "updater/TextLink.h"

#include "support/TestEnvironment.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>

#include <sys/stat.h>

namespace tessera {
namespace {

using Stage = UpdateController::Stage;
using Kind = Stage::Kind;

// The controller with the setters its roads use.
class Controller : public UpdateController {
public:
    using UpdateController::UpdateController;
    using UpdateController::setAvailableVersion;
    using UpdateController::setPending;
    using UpdateController::setStage;
};

// The version is a free text here, so a test can pass something that is no version number and see
// how the page copes.
ProductInfo product(const QString& version)
{
    return ProductInfo{QStringLiteral("Tessera"), version, QStringLiteral("45"), QStringLiteral("Copyright © 2026 Brenvale."),
                       QUrl(QStringLiteral("https://brenvale.invalid/"))};
}

// Owns what a view depends on. A view made by a test is a local of that test and so goes before
// these members do.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The system language follows the preferred languages, so they are pinned; otherwise
        // results would vary with the machine.
        System::overridePreferredLanguages(QStringList{QStringLiteral("en")});
        m_updater = test::makeUpdater<Controller>(m_folder.path(), m_clock);
    }

    // Runs after a failed assertion too, so a language override set inside a test does not reach
    // the next one.
    void TearDown() override { System::overridePreferredLanguages(std::nullopt); }

    std::unique_ptr<AboutView> make(Language language = Language::english, const ProductInfo& info = product("1.2.3"))
    {
        // Stands in for the desktop: the address is recorded and reported as opened, and no
        // browser starts. The lambda keeps a pointer to the fixture.
        LinkOpener links([this](const QUrl& address) {
            m_opened.append(address);
            return true;
        });
        auto view = std::make_unique<AboutView>(*m_updater, language, m_clock, info, links);
        view->resize(560, 700);
        view->show();
        return view;
    }

    // Builds an update 1.4.0 that is ready. With inPlace it carries the scratch folder; without it
    // that value is empty, which the page treats as an update to be installed by hand. The image
    // path is just a name: no such file is written.
    PreparedUpdatePointer prepared(bool inPlace)
    {
        const QString scratch = m_folder.filePath(QStringLiteral("scratch"));
        QDir().mkpath(scratch);
        return std::make_shared<const PreparedUpdate>(UpdateRelease{UpdateVersion{1, 4, 0}, std::nullopt, std::nullopt},
                                                      m_folder.filePath(QStringLiteral("image.dmg")),
                                                      inPlace ? std::optional<QString>(scratch) : std::nullopt);
    }

    // Members are destroyed from the last to the first, so the controller goes before the clock
    // and the folder it was made with. Keep it declared after them.
    QTemporaryDir m_folder;
    ManualClock m_clock{100.0};
    std::unique_ptr<Controller> m_updater;
    QList<QUrl> m_opened;
};

}

// The summary is a static function of stage, last check, offered version and language, so the
// table needs no controller.
TEST(AboutSummary, EveryStage)
{
    const Language en = Language::english;
    const UpdateVersion offered{2, 0, 1};
    const double last = 1'700'000'000;
    const QString lastText = en(Message::lastChecked, TextFormat::relativeDateTime(last, QStringLiteral("en-US")));
    // A last check of 0 means none was made, and the time shows in the idle stage alone. With no
    // version on offer the downloading and ready texts get an empty string in its place. Download
    // progress does not alter the text, waiting and installing share one, and both failures give
    // the same line whatever their message.
    struct Case {
        Stage stage;
        double lastCheck;
        std::optional<UpdateVersion> available;
        QString expected;
    } cases[] = {
        {Stage::of(Kind::idle), 0, std::nullopt, en(Message::notChecked)},
        {Stage::of(Kind::idle), last, std::nullopt, lastText},
        {Stage::of(Kind::checking), last, std::nullopt, en(Message::checking)},
        {Stage::of(Kind::current), last, std::nullopt, en(Message::upToDate)},
        {Stage::downloading(std::nullopt), last, offered, en(Message::downloading, QStringLiteral("2.0.1"))},
        {Stage::downloading(0.4), last, offered, en(Message::downloading, QStringLiteral("2.0.1"))},
        {Stage::downloading(0.4), last, std::nullopt, en(Message::downloading, QString())},
        {Stage::of(Kind::verifying), last, offered, en(Message::verifying)},
        {Stage::of(Kind::ready), last, offered, en(Message::versionReady, QStringLiteral("2.0.1"))},
        {Stage::of(Kind::ready), last, std::nullopt, en(Message::versionReady, QString())},
        {Stage::of(Kind::waiting), last, offered, en(Message::preparing)},
        {Stage::of(Kind::installing), last, offered, en(Message::preparing)},
        {Stage::of(Kind::opened), last, offered, en(Message::imageOpened)},
        {Stage::failed(Message::networkError), last, offered, en(Message::updateIncomplete)},
        {Stage::failed(Message::reopenAfterInstall), last, std::nullopt, en(Message::updateIncomplete)},
    };
    for (const Case& row : cases)
        EXPECT_EQ(AboutView::summary(row.stage, row.lastCheck, row.available, en), row.expected) << row.expected.toStdString();
    // The table builds its expected text with the formatter itself, so this ties it to a fixed
    // result: 1,700,000,000 seconds after the start of 1970 fall on 14 November 2023 in UTC.
    EXPECT_TRUE(lastText.contains(QStringLiteral("11/14/23"))) << lastText.toStdString();
    // Days are the language's own.
    const QString chinese = AboutView::summary(Stage::of(Kind::idle), last, std::nullopt, Language::chinese);
    EXPECT_TRUE(chinese.contains(TextFormat::relativeDateTime(last, QStringLiteral("zh-Hans")))) << chinese.toStdString();
}

// Nothing refreshes the view or runs the event loop between a setter and the check after it, so
// the page must react within the setter's call.
TEST_F(AboutTest, TheSummaryAndTheButtonFollowTheController)
{
    auto view = make();
    EXPECT_EQ(view->summaryLine()->text(), Language(Language::english)(Message::notChecked));
    EXPECT_EQ(view->checkButton()->text(), Language(Language::english)(Message::checkUpdates));
    m_updater->setStage(Stage::of(Kind::current));
    EXPECT_EQ(view->summaryLine()->text(), Language(Language::english)(Message::upToDate));
    m_updater->setPending(prepared(false));
    EXPECT_EQ(view->checkButton()->text(), Language(Language::english)(Message::checkUpdates)) << "by hand it is a check";
    // The same update with a scratch folder can be installed in place, and only then does the
    // button offer to show it.
    m_updater->setPending(prepared(true));
    EXPECT_EQ(view->checkButton()->text(), Language(Language::english)(Message::viewUpdate));
    // Cleared so that the button stands for a check again before it is clicked.
    m_updater->setPending(nullptr);

    // The button checks: without a host the window stays away, the check starts.
    view->checkButton()->click();
    EXPECT_EQ(m_updater->stage().kind, Kind::checking);
    EXPECT_EQ(view->summaryLine()->text(), Language(Language::english)(Message::checking));
}

// The copied text is name, version and build, as in "Tessera 1.2.3 (45)". A version that cannot be
// read, here a dash, is copied as it stands but leaves the page without a release notes link.
TEST_F(AboutTest, CopyingTheVersionWithAndWithoutAShortVersion)
{
    struct Case {
        QString version;
        QString copied;
        // Whether the link is there before any update is offered.
        bool notes;
    } cases[] = {
        {QStringLiteral("1.2.3"), QStringLiteral("Tessera 1.2.3 (45)"), true},
        {QStringLiteral("–"), QStringLiteral("Tessera – (45)"), false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.version.toStdString());
        auto view = make(Language::english, product(row.version));
        EXPECT_EQ(view->findChild<QLabel*>(QStringLiteral("version"))->text(),
                  Language(Language::english)(Message::versionBuild, row.version, QStringLiteral("45")));
        // A known text first, so that what an earlier row copied cannot pass for this row's
        // result.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        view->copyButton()->click();
        EXPECT_EQ(QGuiApplication::clipboard()->text(), row.copied);
        EXPECT_TRUE(view->copied());
        EXPECT_EQ(view->copyButton()->symbol(), "checkmark");
        EXPECT_EQ(view->releaseNotes() != nullptr, row.notes);
        // An update on offer brings the release notes back, for its own version.
        m_updater->setAvailableVersion(UpdateVersion{1, 4, 0});
        // In the first row the link already existed for 1.2.3 and now has to change to the offered
        // version; in the second it has to appear. An assertion, since the next line dereferences
        // it.
        ASSERT_NE(view->releaseNotes(), nullptr);
        EXPECT_EQ(view->releaseNotes()->version(), (UpdateVersion{1, 4, 0}));
        // Both rows share one controller. An offer left in place would give the dash row a link
        // and fail its check.
        m_updater->setAvailableVersion(std::nullopt);
        // Longer than the 1.5 seconds the copied mark lasts, so its reset falls due while this
        // row's view still exists.
        m_clock.advance(2);
    }
}

// Clicks fall at 0 and 1.0 seconds. At 1.49 the mark is still there; at 1.5 the reset of the first
// click removes it, only half a second after the second click. A new click does not postpone a
// reset already under way.
TEST_F(AboutTest, EveryCopyClearsTheMarkOneAndAHalfSecondsLater)
{
    auto view = make();
    view->copyButton()->click();
    m_clock.advance(1.0);
    view->copyButton()->click();
    m_clock.advance(0.49);
    EXPECT_TRUE(view->copied());
    m_clock.advance(0.01);
    EXPECT_FALSE(view->copied()) << "the first click's reset clears it at 1.5 s";
    EXPECT_EQ(view->copyButton()->symbol(), "doc.on.doc");
    // Now at 2.5 seconds, when the second click's own reset is due. It finds the mark gone and
    // must not bring it back.
    m_clock.advance(1.0);
    EXPECT_FALSE(view->copied());
}

TEST_F(AboutTest, InstallOnQuitIsDisabledWithoutAutomaticChecksAndKeepsItsValue)
{
    // Set before the view is built, so the switch has a value worth keeping when it is disabled.
    m_updater->setOnQuit(true);
    auto view = make();
    EXPECT_TRUE(view->automaticSwitch()->isChecked());
    EXPECT_TRUE(view->onQuitSwitch()->isEnabled());
    QTest::mouseClick(view->automaticSwitch(), Qt::LeftButton);
    EXPECT_FALSE(m_updater->automatic());
    EXPECT_FALSE(view->onQuitSwitch()->isEnabled());
    EXPECT_TRUE(view->onQuitSwitch()->isChecked());
    // A click on a disabled switch does nothing, so the stored choice survives. The same click
    // near the end, with the switch enabled, does change it.
    QTest::mouseClick(view->onQuitSwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_updater->onQuit());
    QTest::mouseClick(view->automaticSwitch(), Qt::LeftButton);
    EXPECT_TRUE(m_updater->automatic());
    EXPECT_TRUE(view->onQuitSwitch()->isEnabled());
    QTest::mouseClick(view->onQuitSwitch(), Qt::LeftButton);
    EXPECT_FALSE(m_updater->onQuit());
}

TEST_F(AboutTest, OneLicenceTextAtATime)
{
    auto view = make();
    const Language en = Language::english;
    // Guards the loop below, which would pass without checking anything if the list were empty.
    ASSERT_EQ(Credit::all().size(), 6);
    for (const Credit credit : Credit::all()) {
        EXPECT_EQ(view->notice(credit), nullptr);
        // The name for assistive tools joins component and licence with a middle dot; whether the
        // text is open is told by the description, so the name stays the same.
        EXPECT_EQ(view->disclosure(credit)->accessibleName(), credit.rawValue() + QStringLiteral(" · ") + credit.licence(en));
        EXPECT_EQ(view->disclosure(credit)->accessibleDescription(), en(Message::collapsed));
    }
    QTest::mouseClick(view->disclosure(Credit::sqlite), Qt::LeftButton);
    ASSERT_NE(view->notice(Credit::sqlite), nullptr);
    EXPECT_EQ(view->notice(Credit::sqlite)->text(), en(Message::sqliteNotice));
    EXPECT_EQ(view->disclosure(Credit::sqlite)->symbol(), "chevron.up");
    EXPECT_EQ(view->disclosure(Credit::sqlite)->accessibleDescription(), en(Message::expanded));

    // Opening a second text closes the first, as the page holds at most one expanded credit.
    QTest::mouseClick(view->disclosure(Credit::nlohmannJson), Qt::LeftButton);
    EXPECT_EQ(view->notice(Credit::sqlite), nullptr);
    ASSERT_NE(view->notice(Credit::nlohmannJson), nullptr);
    EXPECT_TRUE(view->notice(Credit::nlohmannJson)->text().startsWith(QStringLiteral("MIT License")));
    EXPECT_EQ(view->disclosure(Credit::sqlite)->symbol(), "chevron.down");

    // A click on the open one closes it and leaves none expanded.
    QTest::mouseClick(view->disclosure(Credit::nlohmannJson), Qt::LeftButton);
    EXPECT_EQ(view->notice(Credit::nlohmannJson), nullptr);
    EXPECT_EQ(view->expanded(), std::nullopt);
}

TEST(Credit, WhatTheBuildShips)
{
    const Language en = Language::english;
    const QStringList names = [] {
        QStringList list;
        for (const Credit credit : Credit::all())
            list.append(credit.rawValue());
        return list;
    }();
    // Comparing whole lists fixes the order of the credits as well as their names.
    EXPECT_EQ(names, (QStringList{"Qt", "ICU", "OpenSSL", "libarchive", "SQLite", "nlohmann-json"}));
    // SQLite is checked after the loop, because its licence name and notice are translated
    // messages and not fixed texts.
    struct Case {
        Credit credit;
        const char* licence;
        Message purpose;
        const char* opening;
    } cases[] = {
        {Credit::qt, "LGPL-3.0", Message::interfaceToolkit, "Qt 6 is licensed under the GNU Lesser General Public License"},
        {Credit::icu, "Unicode", Message::textServices, "UNICODE, INC. LICENSE AGREEMENT"},
        {Credit::openSSL, "Apache-2.0", Message::updateSignatures, "OpenSSL 3 is licensed under the Apache License"},
        {Credit::libarchive, "BSD-2-Clause", Message::diskPackaging, "Copyright (c) 2003-2018 Tim Kientzle"},
        {Credit::nlohmannJson, "MIT", Message::layoutFiles, "MIT License"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.credit.rawValue().toStdString());
        EXPECT_EQ(row.credit.licence(en), QString::fromLatin1(row.licence));
        EXPECT_EQ(row.credit.purpose(), row.purpose);
        const QString notice = row.credit.notice(en);
        EXPECT_TRUE(notice.startsWith(QString::fromLatin1(row.opening))) << notice.left(80).toStdString();
        // The text comes without blank space around it, so the page can show it as it is.
        EXPECT_EQ(notice, notice.trimmed());
        EXPECT_EQ(row.credit.source().scheme(), "https");
        // The raw value leads back to the same credit. The match is by exact case, which is why
        // "qt" further down finds nothing.
        EXPECT_EQ(Credit::fromRawValue(row.credit.rawValue()), row.credit);
    }
    EXPECT_EQ(Credit(Credit::sqlite).licence(en), en(Message::publicDomain));
    EXPECT_EQ(Credit(Credit::sqlite).purpose(), Message::legacyImport);
    EXPECT_EQ(Credit(Credit::sqlite).notice(en), en(Message::sqliteNotice));
    EXPECT_EQ(Credit::fromRawValue(QStringLiteral("qt")), std::nullopt);
}

// The second argument of notice replaces the folder in which the licence file is looked up. The
// cases reuse one path, so the file is removed before something of another kind takes its place:
// neither a link nor a pipe can be created over an existing name.
TEST(Credit, AnUnreadableLicenceGivesTheGeneralNotice)
{
    const Language en = Language::english;
    QTemporaryDir resources;
    const QString folder = resources.path();
    QDir().mkpath(folder + QStringLiteral("/Licenses"));
    const QString file = folder + QStringLiteral("/Licenses/nlohmann-json.txt");
    const Credit credit = Credit::nlohmannJson;

    EXPECT_EQ(credit.notice(en, folder), en(Message::mitNotice)) << "missing";
    // The byte ff occurs nowhere in UTF-8, and c3 needs a continuation byte after it, which 28 is
    // not.
    test::writeFile(file, QByteArray("\xff\xfe not UTF-8 \xc3\x28"));
    EXPECT_EQ(credit.notice(en, folder), en(Message::mitNotice)) << "not UTF-8";
    test::writeFile(file, QByteArray("\n  Gut, fünf Zeichen.\n\n"));
    EXPECT_EQ(credit.notice(en, folder), QString::fromUtf8("Gut, fünf Zeichen.")) << "trimmed";
    QFile::remove(file);
    test::writeFile(folder + QStringLiteral("/elsewhere.txt"), "somewhere else");
    // The target is a readable text, so the fallback is due to the link and not to the content.
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/elsewhere.txt"), file));
    EXPECT_EQ(credit.notice(en, folder), en(Message::mitNotice)) << "a link";
    QFile::remove(file);
    // Opening a pipe that has no writer for plain reading would block, and the test would hang
    // here. The kind of file has to be dealt with before a blocking read.
    ASSERT_EQ(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(credit.notice(en, folder), en(Message::mitNotice)) << "a pipe";
    QFile::remove(file);
    // One byte over the limit, in otherwise valid text, so size alone decides.
    test::writeFile(file, QByteArray(Credit::kLargestLicence + 1, 'a'));
    EXPECT_EQ(credit.notice(en, folder), en(Message::mitNotice)) << "too large";
    // The fallback names no component.
    for (const Language language : Language::supported()) {
        const QString text = language(Message::mitNotice);
        // The search minds case, so an ordinary word such as the German "mit" does not count as a
        // licence name.
        EXPECT_FALSE(text.contains(QStringLiteral("dmgbuild")) || text.contains(QStringLiteral("MIT"))) << text.toStdString();
    }
}

// Chinese gets the root of the site and the other languages tried get its English page. The system
// choice is settled through the preferred languages first, so French ends at the English page too.
TEST_F(AboutTest, TheWebsiteInChineseAndEnglish)
{
    const QUrl root = UpdateVersion::siteRoot();
    EXPECT_EQ(AboutView::website(Language::chinese), root);
    EXPECT_EQ(AboutView::website(Language::english), root.resolved(QUrl(QStringLiteral("en.html"))));
    EXPECT_EQ(AboutView::website(Language::japanese), root.resolved(QUrl(QStringLiteral("en.html"))));
    System::overridePreferredLanguages(QStringList{QStringLiteral("zh-Hans-CN")});
    EXPECT_EQ(AboutView::website(Language::system), root);
    System::overridePreferredLanguages(QStringList{QStringLiteral("fr-FR")});
    EXPECT_EQ(AboutView::website(Language::system), root.resolved(QUrl(QStringLiteral("en.html"))));

    for (const Language language : {Language(Language::chinese), Language(Language::english)}) {
        auto view = make(language);
        // Emptied for each language, so the three positions below count this round's clicks only.
        m_opened.clear();
        view->findChild<TextLink*>(QStringLiteral("website"))->click();
        view->findChild<TextLink*>(QStringLiteral("suite"))->click();
        // This link exists because the default product version, 1.2.3, can be read as a version;
        // its address depends on the page's language.
        view->releaseNotes()->click();
        ASSERT_EQ(m_opened.size(), 3);
        EXPECT_EQ(m_opened.at(0), AboutView::website(language));
        EXPECT_EQ(m_opened.at(1), QUrl(QStringLiteral("https://brenvale.invalid/")));
        EXPECT_EQ(m_opened.at(2), (UpdateVersion{1, 2, 3}).releaseNotesURL(language.identifier()));
    }
}


}
