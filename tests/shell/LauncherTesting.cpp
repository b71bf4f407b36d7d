/*
 * Builds a launcher over the real library with its surroundings replaced, and takes it through
 * start, wait and quit. create() gathers the services from the fixture's fields, so refusals, the
 * observer, the frame descriptor and `adjustServices` have to be set before it runs. launch() adds
 * the two start steps, awaitReady() runs the event loop until the start is over, and quit() ends
 * the launcher in order. Storage, caches and settings lie in one temporary home that lasts for the
 * whole test, so a second launch finds what the first one stored.
 */
#include "LauncherTesting.h"

#include "FakeMultitouch.h"

#include "model/LibraryFileCodec.h"
#include "platform/System.h"
#include "samples/SampleApps.h"
#include "support/TestEnvironment.h"
#include "updater/LinkedRoads.h"
#include "view/Flipped.h"
#include "view/Motion.h"

#include <QFile>
#include <QSettings>
#include <QTest>

#include <unistd.h>

namespace tessera::test {

void LauncherTest::SetUp()
{
    // A fatal failure in SetUp makes GoogleTest skip the test's body, so no test runs without its
    // home or its samples.
    ASSERT_TRUE(m_folder.isValid());
    System::overrideReduceMotion(false);
    System::overridePreferredLanguages(QStringList{QStringLiteral("en")});
    Motion::setAllowed(true);
    ASSERT_TRUE(samples::writeSamples(home() + QStringLiteral("/Applications"), kSamples));
    // Automatic checks stay off, so that no test starts one.
    QSettings settings(home() + QStringLiteral("/updates.ini"), QSettings::IniFormat);
    // The local QSettings writes its file when it is destroyed at the end of SetUp; create() later
    // opens the same path for the updater.
    settings.setValue(QStringLiteral("updates.automatic"), false);
}

void LauncherTest::TearDown()
{
    // The launcher goes first because it holds pointers to the fixture's clock, screens, pointer
    // and application state.
    launcher.reset();
    hotKeys = nullptr;
    // The overrides are static and outlive the fixture, so they have to be lifted for the next
    // test.
    System::overrideReduceMotion(std::nullopt);
    System::overridePreferredLanguages(std::nullopt);
    Motion::setAllowed(true);
}

void LauncherTest::create(const QStringList& arguments)
{
    Launcher::Services services;
    AppCatalog::Places places;
    places.system = home() + QStringLiteral("/System");
    places.applications = home() + QStringLiteral("/Applications");
    places.userApplications = home() + QStringLiteral("/home/Applications");
    services.library.storage = storage();
    // Has to follow the three assignments above, since the roots are derived from them.
    services.library.roots = places.baseDirectories();
    services.library.places = places;
    services.library.keychain = AppCatalog::Keychain::skip;
    services.library.legacyDatabase = std::nullopt;
    services.library.calendar = [this] { return clock.wallTime(); };

    auto fake = std::make_unique<FakeHotKeys>();
    // The list is shared and not copied, so it outlives each fake and also receives the calls made
    // while a launcher quits.
    fake->mirror = hotKeyCalls;
    fake->refused = refusedChords;
    fake->observer = hotKeyObserver;
    fake->clock = &clock;
    // Taken before the move below. The launcher ends up owning the fake, so this pointer holds
    // only as long as the launcher lives.
    hotKeys = fake.get();
    services.hotKeys = std::move(fake);
    services.clock = &clock;
    services.screens = &screens;
    services.application = &application;
    services.pointer = &pointer;
    services.multitouch = std::make_unique<FakeMultitouch>();
    services.symbolicHotKeys = [] { return QList<QVariantMap>{}; };
    services.launch = LaunchContext::parse(arguments, home());

    // Pictures cost nothing here: the backdrop is one flat colour.
    services.stage.render = [](const QString&, double) {
        QImage picture(64, 40, QImage::Format_RGB32);
        picture.fill(QColor(40, 70, 120));
        return picture;
    };
    services.stage.desktopPicture = [](const QPointer<QScreen>&) { return std::optional<QString>(); };
    services.stage.beep = [] {};
    services.stage.icons.cacheDirectory = home() + QStringLiteral("/Icons");
    services.stage.icons.appearance = [] { return QStringLiteral("dark"); };

    services.updates.settings = std::make_shared<QSettings>(home() + QStringLiteral("/updates.ini"), QSettings::IniFormat);
    services.updates.calendar = [this] { return clock.wallTime(); };
    services.updates.cache = updateCache();
    // A loopback address, so an update check asks no outside server.
    services.updates.releaseBase = QUrl(QStringLiteral("https://127.0.0.1:9/tessera/"));
    services.updates.current = UpdateVersion::parse(u"1.0.0");
    services.updates.openedImages = home() + QStringLiteral("/opened");
    services.updates.reveal = [](const QString&) {};
    // Fails on purpose, so that no test starts another process.
    services.updates.relaunch = [](const QString&) -> UpdateResult<qint64> { return UpdateError::installation; };
    services.updates.quit = [] {};
    services.updates.roads = [] { return std::make_unique<LinkedRoads>(); };
    services.statusItems = std::make_unique<FakeStatusItems>(statusItems);
    // A duplicate, so that the test keeps its own descriptor whatever the launcher does with this
    // one.
    if (frameDescriptor >= 0)
        services.frames = FrameReport(FileDescriptor(::dup(frameDescriptor)));
    // No bus and no mount table: the desktop's events come only when a test sends them.
    SystemEvents::Sources events;
    // A name under which no connection was made gives a QDBusConnection that is not connected.
    events.session = QDBusConnection(QStringLiteral("none"));
    events.system = QDBusConnection(QStringLiteral("none"));
    events.mountTable = QString();
    services.events = events;
    // Comes last, so that a test can replace whatever was set above; after this the services are
    // moved away.
    if (adjustServices)
        adjustServices(services);
    launcher = std::make_unique<RecordingLauncher>(std::move(services));
}

void LauncherTest::launch(const QStringList& arguments)
{
    create(arguments);
    launcher->willFinishLaunching();
    launcher->didFinishLaunching();
}

void LauncherTest::awaitReady()
{
    // In a helper ASSERT leaves only the helper. The calling test goes on, so it has to check for
    // itself whatever it cannot do without.
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !launcher->startup(); }, 20000));
    ASSERT_TRUE(launcher->library().ready());
}

void LauncherTest::quit()
{
    launcher->willTerminate();
    launcher.reset();
    // The fake was destroyed with the launcher, and the pointer would dangle until the next
    // create().
    hotKeys = nullptr;
}

void LauncherTest::presentAndSettle()
{
    launcher->present(Launcher::Presentation::standard);
    clock.advance(1);
}

// Names only the first and last value of each animation; key frames between them do not appear.
// Numbers are printed plainly, transforms as "x" and their scale, points as a pair in brackets.
QStringList LauncherTest::animations(const Flipped* view)
{
    const auto text = [](const LayerValue& value) {
        if (const double* number = std::get_if<double>(&value))
            return QString::number(*number);
        if (const LayerTransform* transform = std::get_if<LayerTransform>(&value))
            return QStringLiteral("x") + QString::number(transform->scale);
        // The last kind left: std::get throws if the value holds anything else.
        const QPointF point = std::get<QPointF>(value);
        return QStringLiteral("(%1, %2)").arg(point.x()).arg(point.y());
    };
    QStringList lines;
    for (const QString& key : view->animationKeys()) {
        const Animation* animation = view->animation(key);
        QString line = QStringLiteral("%1: %2 > %3 in %4")
                           .arg(key, text(animation->values.front()), text(animation->values.back()))
                           .arg(animation->duration);
        if (!animation->removedOnCompletion)
            line += QStringLiteral(" kept");
        lines.append(line);
    }
    return lines;
}

// Encodes with the library's own codec. Call it before launch(), since a running library has its
// own state in memory.
void LauncherTest::writeLibrary(const LibraryFile& file) const
{
    const FileResult<QByteArray> bytes = LibraryFileCodec::encode(file);
    ASSERT_TRUE(bytes.ok());
    writeFile(storage() + QStringLiteral("/Library.json"), bytes.value());
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the caller gets a default LibraryFile.
LibraryFile LauncherTest::storedLibrary() const
{
    QFile file(storage() + QStringLiteral("/Library.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const FileResult<LibraryFile> read = LibraryFileCodec::decode(file.readAll());
    EXPECT_TRUE(read.ok());
    return read.ok() ? read.value() : LibraryFile();
}

}
