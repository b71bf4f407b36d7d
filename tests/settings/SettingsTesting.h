#pragma once

#include "library/IconVault.h"
#include "library/Library.h"
#include "platform/LoginItem.h"
#include "platform/ManualClock.h"
#include "platform/System.h"
#include "samples/SampleApps.h"
#include "settings/SettingsHost.h"
#include "settings/SettingsNavigation.h"
#include "settings/SettingsView.h"
#include "settings/TriggerStatus.h"
#include "support/QtPrinting.h"
#include "updater/LinkedRoads.h"
#include "updater/UpdateController.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QPainter>
#include <QSemaphore>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace tessera::test {

// An update controller whose settings and images live in `folder`, on `clock`, for version 1.2.3.
template <typename Controller = UpdateController>
std::unique_ptr<Controller> makeUpdater(const QString& folder, Clock& clock)
{
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
    environment.clock = &clock;
    environment.calendar = [] { return 1'800'000'000.0; };
    environment.cache = folder + QStringLiteral("/updates");
    environment.current = UpdateVersion{1, 2, 3};
    environment.roads = [] { return std::make_unique<LinkedRoads>(); };
    return std::make_unique<Controller>(std::move(environment));
}

// The picture the counting render gives for a path: one colour per path.
inline QColor iconColor(const QString& path)
{
    return QColor::fromRgb(QColor::fromHsv(int(qHash(path) % 360), 200, 220).rgb());
}

// A host with a real icon cache whose rendering counts what it draws, gives each path a colour
// of its own and can be held back until a test lets it go.
class FakeHost : public SettingsHost {
public:
    FakeHost()
        : m_cache(std::make_unique<QTemporaryDir>())
        , m_vault(std::make_unique<IconVault>(options()))
    {
    }
    ~FakeHost() override
    {
        release();
        m_vault.reset();
    }

    void presentLauncher() override { ++presented; }
    void showSettings() override { ++shown; }
    UpdateController& updater() override
    {
        if (!m_updater)
            m_updater = makeUpdater(m_folder.path(), updaterClock);
        return *m_updater;
    }
    IconVault& icons() override
    {
        ++iconRequests;
        return *m_vault;
    }
    void reveal(const QString& path) override { revealed.append(path); }

    int renders() const { return m_renders.load(); }
    // Renderings wait until `release` while held.
    void hold() { m_held.store(true); }
    void release()
    {
        if (m_held.exchange(false))
            m_gate.release(IconVault::kWorkers * 4);
    }

    int presented = 0;
    int shown = 0;
    int iconRequests = 0;
    QStringList revealed;
    ManualClock updaterClock{100.0};

private:
    IconVault::Options options()
    {
        IconVault::Options options;
        options.cacheDirectory = m_cache->path();
        options.appearance = [] { return QStringLiteral("light"); };
        options.render = [this](const QString& path) -> std::optional<QImage> {
            ++m_renders;
            if (m_held.load())
                m_gate.acquire();
            // A rounded square of the path's colour, as icons are drawn.
            QImage image(IconVault::kPixels, IconVault::kPixels, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            {
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setPen(Qt::NoPen);
                painter.setBrush(iconColor(path));
                painter.drawRoundedRect(QRectF(image.rect()).adjusted(20, 20, -20, -20), 48, 48);
            }
            return image;
        };
        return options;
    }

    std::unique_ptr<QTemporaryDir> m_cache;
    std::atomic<int> m_renders{0};
    std::atomic<bool> m_held{false};
    QSemaphore m_gate;
    std::unique_ptr<IconVault> m_vault;
    QTemporaryDir m_folder;
    std::unique_ptr<UpdateController> m_updater;
};

// A login item that answers what the test says and counts what it is asked.
class FakeLoginItem : public LoginItem {
public:
    FakeLoginItem()
        : LoginItem(Setup{})
    {
    }

    Status status() const override { return current; }
    std::optional<QString> registerItem() override
    {
        ++registrations;
        if (!failure)
            current = afterRegistration;
        return failure;
    }
    std::optional<QString> unregisterItem() override
    {
        ++unregistrations;
        if (!failure)
            current = Status::notRegistered;
        return failure;
    }
    void openApprovalSettings() override { ++approvals; }

    void reset()
    {
        current = Status::notRegistered;
        afterRegistration = Status::enabled;
        failure.reset();
        registrations = unregistrations = approvals = 0;
    }

    Status current = Status::notRegistered;
    Status afterRegistration = Status::enabled;
    std::optional<QString> failure;
    int registrations = 0;
    int unregistrations = 0;
    int approvals = 0;
};

// Trigger states the test sets, and the retries it is asked for.
class FakeTriggerStatus : public TriggerStatus {
public:
    std::optional<HotKeyIssue> shortcutIssue() const override { return shortcut; }
    std::optional<HotKeyIssue> f4Issue() const override { return f4; }
    bool pinchOK() const override { return pinch; }
    void retry() override { ++retries; }

    // Sets the three values and tells the window.
    void publish(std::optional<HotKeyIssue> shortcutIssue, std::optional<HotKeyIssue> f4Issue = {}, bool pinchOK = true)
    {
        shortcut = shortcutIssue;
        f4 = f4Issue;
        pinch = pinchOK;
        emit changed();
    }

    std::optional<HotKeyIssue> shortcut;
    std::optional<HotKeyIssue> f4;
    bool pinch = true;
    int retries = 0;
};

constexpr int kSampleCount = 12;

// The sample applications every test of the program scans, written once.
inline const QString& sampleApplications()
{
    static QTemporaryDir folder;
    static const QString applications = [] {
        const QString path = folder.path() + QStringLiteral("/Applications");
        if (!samples::writeSamples(path, kSampleCount))
            qFatal("cannot write the sample applications");
        return path;
    }();
    return applications;
}

// A settings window over a real library of sample applications on a manual clock, with fakes
// of the host and the login item. English unless a test says otherwise.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { System::overridePreferredLanguages(QStringList{QStringLiteral("en")}); }
    void TearDown() override
    {
        m_view.reset();
        flushDeletes();
        System::overridePreferredLanguages(std::nullopt);
    }

    // A library that has not scanned yet.
    std::unique_ptr<Library> makeLibrary(const QString& applications = sampleApplications())
    {
        Library::Setup setup;
        setup.storage = m_storage.path();
        const QString root = QFileInfo(applications).absolutePath();
        setup.places = {root + QStringLiteral("/System"), applications, root + QStringLiteral("/home/Applications"),
                        QUrl::fromLocalFile(root + QStringLiteral("/System/Keychain Access.app"))};
        setup.roots = setup.places.baseDirectories();
        setup.keychain = AppCatalog::Keychain::skip;
        setup.clock = &m_clock;
        setup.calendar = [] { return 1'800'000'000.0; };
        setup.legacyDatabase = std::nullopt;
        auto library = std::make_unique<Library>(std::move(setup));
        library->setOnPreference([this](const Preferences&) { ++m_preferenceCalls; });
        return library;
    }

    static void finishScan(Library& library)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !library.scanning(); }, 20000));
    }

    // The library after its first scan, with the window over it.
    SettingsView& openReady(PreferenceTab tab = PreferenceTab::general)
    {
        m_library = makeLibrary();
        m_library->refresh(Library::Refresh::automatic);
        finishScan(*m_library);
        return open(tab);
    }

    SettingsView& open(PreferenceTab tab = PreferenceTab::general)
    {
        m_navigation.setSelected(tab);
        m_view = std::make_unique<SettingsView>(*m_library, m_triggers, m_navigation, m_host, m_login, m_clock);
        m_view->show();
        return *m_view;
    }

    void setLanguage(Language language)
    {
        m_library->configure([language](Preferences& preferences) { preferences.language = language; });
    }

    // Deletes what went through deleteLater and lays out what was built.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    template <typename T>
    T* find(const QString& name) const
    {
        return m_view->findChild<T*>(name);
    }

    // Picks an option as a user does: opens the pop-up list, moves to the option, presses Return.
    static void choose(QComboBox* box, int index)
    {
        box->showPopup();
        QAbstractItemView* list = box->view();
        list->setCurrentIndex(box->model()->index(index, 0));
        QTest::keyClick(list, Qt::Key_Return);
    }

    QTemporaryDir m_storage;
    ManualClock m_clock{100.0};
    std::unique_ptr<Library> m_library;
    FakeTriggerStatus m_triggers;
    SettingsNavigation m_navigation;
    FakeHost m_host;
    FakeLoginItem m_login;
    std::unique_ptr<SettingsView> m_view;
    int m_preferenceCalls = 0;
};

}
