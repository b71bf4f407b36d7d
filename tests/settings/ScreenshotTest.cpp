// Pictures of the settings window for a person to look at, in the test output folder
// ("settings/"), at pixel ratios 1 and 2, in English and in Arabic (the General and Help tabs in
// German, the About tab in Chinese too).
#include "CatalogTesting.h"

#include "settings/AppsTab.h"

#include "settings/AboutView.h"
#include "settings/RecordingButton.h"
#include "settings/ShortcutRecorder.h"
#include "settings/ShortcutsTab.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

namespace tessera {
namespace {

// The view at pixel ratios 1 and 2, as it is laid out now.
void saveScreenshot(QWidget& view, const QString& name)
{
    const QString folder = test::outputFolder() + QStringLiteral("/settings");
    QDir().mkpath(folder);
    for (const int ratio : {1, 2}) {
        QImage image(view.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            view.render(&painter);
        }
        const QString path = folder + u'/' + name + QStringLiteral("@%1x.png").arg(ratio);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

class Screenshots : public test::SettingsTest {
protected:
    void save(const QString& name)
    {
        flushDeletes();
        saveScreenshot(*m_view, name);
    }
};

class CatalogScreenshots : public test::CatalogTest {
protected:
    void save(const QString& name)
    {
        flushDeletes();
        saveScreenshot(*m_view, name);
    }
};

TEST_F(Screenshots, GeneralAndHelpInEnglishGermanAndArabic)
{
    openReady();
    m_login.current = LoginItem::Status::enabled;
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    const std::pair<Language, const char*> languages[] = {
        {Language::english, "english"}, {Language::german, "german"}, {Language::arabic, "arabic"}};
    for (const auto& [language, name] : languages) {
        setLanguage(language);
        // A new language rescans; the pictures show the window at rest.
        finishScan(*m_library);
        for (const PreferenceTab tab : {PreferenceTab::general, PreferenceTab::help}) {
            m_navigation.setSelected(tab);
            save(tab.rawValue() + u'-' + QString::fromLatin1(name));
        }
    }
}

// The About tab at rest, and scrolled to one open licence at the foot of its credits.
TEST_F(Screenshots, AboutInEnglishChineseAndArabic)
{
    openReady(PreferenceTab::about);
    const std::pair<Language, const char*> languages[] = {
        {Language::english, "english"}, {Language::chinese, "chinese"}, {Language::arabic, "arabic"}};
    for (const auto& [language, name] : languages) {
        setLanguage(language);
        finishScan(*m_library);
        flushDeletes();
        auto* about = m_view->findChild<AboutView*>();
        ASSERT_NE(about, nullptr);
        save(QStringLiteral("about-") + QString::fromLatin1(name));
        about->setExpanded(Credit::libarchive);
        flushDeletes();
        about->verticalScrollBar()->setValue(about->verticalScrollBar()->maximum());
        save(QStringLiteral("about-") + QString::fromLatin1(name) + QStringLiteral("-licence"));
    }
}

// The Shortcuts tab with a chord another application holds, the recorder waiting for keys and
// a pinch without a trackpad; the Appearance tab as it comes.
TEST_F(Screenshots, ShortcutsAndAppearanceInEnglishAndArabic)
{
    openReady();
    m_library->configure([](Preferences& preferences) { preferences.pinch = 3; });
    m_triggers.publish(HotKeyIssue::occupied(), std::nullopt, false);
    const std::pair<Language, const char*> languages[] = {{Language::english, "english"}, {Language::arabic, "arabic"}};
    for (const auto& [language, name] : languages) {
        setLanguage(language);
        finishScan(*m_library);
        m_navigation.setSelected(PreferenceTab::appearance);
        save(QStringLiteral("appearance-") + QString::fromLatin1(name));
        m_navigation.setSelected(PreferenceTab::shortcuts);
        flushDeletes();
        auto* tab = qobject_cast<ShortcutsTab*>(m_view->content());
        ASSERT_NE(tab, nullptr);
        QTest::mouseClick(tab->recorder()->button(), Qt::LeftButton);
        ASSERT_TRUE(tab->recorder()->button()->capturing());
        save(QStringLiteral("shortcuts-") + QString::fromLatin1(name));
        // The next language's screen starts without the keyboard in a control.
        m_view->setFocus();
    }
}

// The Apps tab with icons, a hidden application and a source the scan could not read; the
// Layout tab with the legacy launcher's layout.
TEST_F(CatalogScreenshots, AppsAndLayoutInEnglishAndArabic)
{
    m_legacyDatabase = test::writeLegacyDatabase(m_storage.path() + QStringLiteral("/legacy.db"));
    m_unreadable = {QUrl::fromLocalFile(QStringLiteral("/media/archive/Applications"))};
    openCatalog(PreferenceTab::apps, 20);
    m_library->configure([](Preferences& settings) {
        settings.customSources = {QUrl::fromLocalFile(QStringLiteral("/opt/more applications")),
                                  QUrl::fromLocalFile(QStringLiteral("/media/archive/Applications"))};
    });
    finishScan(*m_library);
    m_library->hide(QStringLiteral("io.caf"));
    m_library->track(QStringLiteral("org.sample.notes"));
    const std::pair<Language, const char*> languages[] = {{Language::english, "english"}, {Language::arabic, "arabic"}};
    for (const auto& [language, name] : languages) {
        setLanguage(language);
        finishScan(*m_library);
        for (const PreferenceTab tab : {PreferenceTab::apps, PreferenceTab::layout}) {
            m_navigation.setSelected(tab);
            flushDeletes();
            if (auto* apps = qobject_cast<AppsTab*>(m_view->content())) {
                // Every row in view has its icon before the picture is taken.
                ASSERT_TRUE(QTest::qWaitFor([&] { return test::iconsShown(*apps); }, 10000));
            }
            save(tab.rawValue() + u'-' + QString::fromLatin1(name));
        }
    }
}

}
}
