/*
 * Places an installed application, a scripted loopback server and an update controller in one
 * temporary setting, and turns what happens there into texts and digests that tests can compare. A
 * test makes a signed image with makeImage(), publishes it with offer(), starts the controller and
 * waits with settle() or waitForStage(). Stage changes collect in m_stages and callbacks in
 * m_requests, while the request helpers read the server's log and the digest and leftover helpers
 * read the disk. SetUp() has to run first, since every path comes from m_release.
 */
#include "RoadFixture.h"

#include "platform/PropertyList.h"
#include "updater/LinkedRoads.h"
#include "updater/Sha256.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>

#include <filesystem>
#include <sys/stat.h>

namespace tessera::test {

namespace {

const QString kFeedPath = QStringLiteral("/tessera/latest-macos.json");

QStringList entries(const QString& folder)
{
    // Names with a leading dot need the Hidden flag, and broken symbolic links need System;
    // without them leftovers() would miss both.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

}

const UpdateVersion RoadTest::kInstalled{1, 2, 3};
const UpdateVersion RoadTest::kNext{1, 3, 0};

QString describe(const UpdateController::Stage& stage)
{
    // The numeric value of the kind is the index, so the names must keep the order of the
    // enumerators, and a new kind needs its name at the same place.
    static const char* const kNames[] = {"idle", "checking", "current", "downloading", "verifying",
                                         "ready", "waiting", "installing", "opened", "failed"};
    QString text = QLatin1String(kNames[int(stage.kind)]);
    if (stage.fraction)
        text += u' ' + QString::number(*stage.fraction);
    if (stage.message)
        text += u' ' + rawValue(*stage.message);
    return text;
}

QStringList describe(const QList<UpdateController::Stage>& stages)
{
    QStringList texts;
    for (const auto& stage : stages)
        texts.append(describe(stage));
    return texts;
}

void RoadTest::SetUp()
{
    // The release fixture comes first because path() asks it, and the host is made before the
    // controller, which is handed a raw pointer to it.
    m_release = std::make_unique<ReleaseFixture>();
    m_context = m_release->context();
    m_server = std::make_unique<LoopbackServer>();
    m_target = path(QStringLiteral("Applications/Tessera.app"));
    m_cache = path(QStringLiteral("cache/updates"));
    m_runtime = path(QStringLiteral("runtime"));
    m_settings = path(QStringLiteral("settings.ini"));
    ASSERT_TRUE(QDir().mkpath(m_runtime));
    // mkpath() leaves the mode to the umask; this sets it to owner only whatever the umask is.
    ASSERT_EQ(chmod(QFile::encodeName(m_runtime).constData(), 0700), 0);
    ReleaseFixture::Bundle installed;
    installed.version = kInstalled.description();
    ASSERT_TRUE(m_release->makeBundle(m_target, installed));
    m_host = std::make_unique<FakeUpdateHost>(path(QStringLiteral("library")), m_clock);
    makeController();
}

void RoadTest::TearDown()
{
    // The reverse of the set-up: the controller goes before the host and the server it was given,
    // and m_release, the source of the paths, goes last.
    m_controller.reset();
    m_host.reset();
    m_server.reset();
    m_release.reset();
}

ReleaseFixture::Bundle RoadTest::next()
{
    ReleaseFixture::Bundle values;
    values.version = kNext.description();
    return values;
}

QString RoadTest::makeImage(const ReleaseFixture::Bundle& values, ReleaseFixture::Signer signer)
{
    // The counter keeps images apart: the first call uses releases/1/Tessera.app and images/1.dmg,
    // the second releases/2 and images/2.dmg. The path is returned even when an expectation
    // failed.
    const QString name = QString::number(++m_images);
    const QString bundle = path(QStringLiteral("releases/") + name + QStringLiteral("/Tessera.app"));
    const QString image = path(QStringLiteral("images/") + name + QStringLiteral(".dmg"));
    EXPECT_TRUE(m_release->makeBundle(bundle, values, signer));
    EXPECT_TRUE(m_release->makeImage(bundle, image, signer));
    return image;
}

QByteArray RoadTest::feed(const UpdateVersion& version, const QString& sha256, qint64 size)
{
    // Built by plain concatenation without escaping, so the digest text must hold no quote or
    // backslash. Version 1.3.0 with size 5 gives {"version": "1.3.0", "sha256": "...", "size": 5}.
    return R"({"version": ")" + version.description().toLatin1() + R"(", "sha256": ")" + sha256.toLatin1() + R"(", "size": )"
           + QByteArray::number(size) + "}";
}

QString RoadTest::imageName(const UpdateVersion& version)
{
    return QLatin1String(UpdateController::kImagePrefix) + version.description() + QLatin1String(UpdateController::kImageSuffix);
}

QString RoadTest::imagePath(const UpdateVersion& version)
{
    return QStringLiteral("/tessera/") + imageName(version);
}

QString RoadTest::cachedImage(const UpdateVersion& version) const
{
    return m_cache + u'/' + imageName(version);
}

void RoadTest::offer(const QString& image, const UpdateVersion& version, Response::Mode mode)
{
    // Digest and size are taken from the image itself, so the feed agrees with the body served
    // below. A test that wants them to differ calls serveFeed() and serveImage() with values of
    // its own.
    const UpdateRelease release = ReleaseFixture::releaseOf(image, version);
    serveFeed(feed(version, *release.sha256, *release.size));
    QFile file(image);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    Response response;
    response.body = file.readAll();
    response.mode = mode;
    // Qt tells progress at most every 100 ms.
    response.parts = 4;
    // Longer than that interval, so that parts spaced by it can each show up as a progress of
    // their own.
    response.delay = 150;
    serveImage(version, response);
}

void RoadTest::serveFeed(const QByteArray& document)
{
    Response response;
    response.body = document;
    m_server->script("GET", kFeedPath, response);
}

void RoadTest::serveImage(const UpdateVersion& version, const Response& response)
{
    m_server->script("GET", imagePath(version), response);
}

void RoadTest::makeController(const std::function<void(UpdateEnvironment&)>& change)
{
    // The old controller is destroyed before the new one exists, so the two do not share the
    // settings file and the cache at one time. m_stages and m_requests are not cleared and run on
    // across both.
    m_controller.reset();
    UpdateEnvironment environment;
    environment.settings = std::make_shared<QSettings>(m_settings, QSettings::IniFormat);
    environment.clock = &m_clock;
    // Reads m_now at each call, so a test moves the calendar by assigning it; m_clock has to be
    // advanced separately.
    environment.calendar = [this] { return m_now; };
    environment.cache = m_cache;
    environment.releaseBase = m_server->url();
    environment.bundle = m_target;
    environment.current = kInstalled;
    environment.package = m_context;
    environment.openedImages = m_runtime;
    environment.reveal = [this](const QString& file) { m_requests.append(QStringLiteral("reveal ") + file); };
    environment.relaunch = [this](const QString& application) {
        m_requests.append(QStringLiteral("relaunch ") + application);
        // A test sets m_relaunch to choose the outcome; the default is a success with the value 1.
        return m_relaunch;
    };
    environment.quit = [this] { m_requests.append(QStringLiteral("quit")); };
    environment.roads = [] { return std::make_unique<LinkedRoads>(); };
    if (change)
        change(environment);
    m_controller = std::make_unique<TestableUpdateController>(std::move(environment));
    m_controller->setHost(m_host.get());
    // Connected after construction and setHost(), so a stage set during those is not recorded. The
    // lambda looks up m_controller when the signal comes.
    QObject::connect(m_controller.get(), &UpdateController::stageChanged, [this] { m_stages.append(m_controller->stage()); });
}

bool RoadTest::settle()
{
    // True at once when no road is running, so the road has to be started before the call.
    return QTest::qWaitFor([this] { return !m_controller->work(); }, 60000);
}

bool RoadTest::waitForStage(Kind kind)
{
    // Looks only at the present stage between rounds of events; one that comes and goes within a
    // round can be missed here, but is still in m_stages.
    return QTest::qWaitFor([this, kind] { return m_controller->stage().kind == kind; }, 60000);
}

void RoadTest::spin()
{
    // An event handled in one round may queue another, hence several rounds; the fixed number ends
    // the loop even if events keep coming.
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
}

QByteArray RoadTest::installedDigest() const
{
    return treeDigest(m_target);
}

// Builds one line per entry from its relative path, its mode in octal and its content, then hashes
// the whole text. The mode includes the file type: a regular file with 0644 reads 100644, a folder
// with 0755 reads 40755 and has no content part. An entry that cannot be examined gives an empty
// array instead of a digest.
QByteArray RoadTest::treeDigest(const QString& root)
{
    QByteArray description;
    for (const QString& relative : ReleaseFixture::listing(root)) {
        const QString entry = root + u'/' + relative;
        struct stat status {};
        // lstat() describes a symbolic link itself; stat() would follow it and report the mode of
        // its target.
        if (lstat(QFile::encodeName(entry).constData(), &status) != 0)
            return {};
        description += relative.toUtf8() + ' ' + QByteArray::number(status.st_mode, 8) + ' ';
        if (S_ISLNK(status.st_mode)) {
            // The text of the link is recorded and not the file behind it, so a link pointed
            // elsewhere changes the digest.
            description += QFile::encodeName(QString::fromStdString(std::filesystem::read_symlink(entry.toStdString()).string()));
        } else if (S_ISREG(status.st_mode)) {
            QFile file(entry);
            if (!file.open(QIODevice::ReadOnly))
                return {};
            description += Sha256::text(Sha256::of(file.readAll())).toLatin1();
        }
        description += '\n';
    }
    return QCryptographicHash::hash(description, QCryptographicHash::Sha256).toHex();
}

// Each find carries a prefix that tells which folder it was in, and an empty list means nothing
// was left. A finished image in m_cache has no leading dot and is not reported; a folder that does
// not exist adds nothing.
QStringList RoadTest::leftovers() const
{
    QStringList found;
    for (const QString& name : entries(m_cache)) {
        if (name.startsWith(u'.'))
            found.append(QStringLiteral("download ") + name);
    }
    for (const QString& name : entries(m_context.cache)) {
        if (name != u"updates")
            found.append(QStringLiteral("staging ") + name);
    }
    for (const QString& name : entries(m_context.temporary))
        found.append(QStringLiteral("mount ") + name);
    for (const QString& name : entries(m_runtime))
        found.append(QStringLiteral("opened ") + name);
    for (const QString& name : entries(QFileInfo(m_target).path())) {
        if (name != u"Tessera.app")
            found.append(QStringLiteral("beside the application ") + name);
    }
    return found;
}

QStringList RoadTest::forbiddenRequests() const
{
    // Three numeric parts are required, so /tessera/Tessera-v1.3-macos-universal.dmg would count
    // as forbidden.
    static const QRegularExpression image(QStringLiteral("^/tessera/Tessera-v\\d+\\.\\d+\\.\\d+-macos-universal\\.dmg$"));
    static const QRegularExpression check(QStringLiteral("^check=\\d+$"));
    QStringList forbidden;
    for (const LoopbackServer::Request& request : m_server->log()) {
        bool allowed = false;
        if (request.path == kFeedPath)
            allowed = request.method == "GET" && check.match(request.query).hasMatch();
        else if (image.match(request.path).hasMatch())
            allowed = (request.method == "GET" && request.query.isEmpty()) || (request.method == "HEAD" && check.match(request.query).hasMatch());
        if (!allowed)
            forbidden.append(QString::fromLatin1(request.method) + u' ' + request.path + u'?' + request.query);
    }
    return forbidden;
}

QStringList RoadTest::requestLines() const
{
    QStringList lines;
    for (const LoopbackServer::Request& request : m_server->log())
        lines.append(QString::fromLatin1(request.method) + u' ' + request.path);
    return lines;
}

int RoadTest::imageRequests(const UpdateVersion& version) const
{
    // Whole lines are compared, so a HEAD request for the same image is not counted.
    return int(requestLines().count(QStringLiteral("GET ") + imagePath(version)));
}

QList<double> RoadTest::fractions() const
{
    QList<double> result;
    for (const Stage& stage : m_stages) {
        if (stage.kind == Kind::downloading && stage.fraction)
            result.append(*stage.fraction);
    }
    return result;
}

QStringList RoadTest::steps() const
{
    QStringList result;
    // Taken by value, because the fraction is removed from the copy while m_stages keeps it for
    // fractions(). Downloading 0.25, downloading 0.5 and verifying become "downloading",
    // "verifying"; a stage that returns later is listed again.
    for (Stage stage : m_stages) {
        stage.fraction.reset();
        const QString text = describe(stage);
        if (result.isEmpty() || result.last() != text)
            result.append(text);
    }
    return result;
}

QString RoadTest::installedVersion() const
{
    const auto values = PropertyList::read(m_target + QStringLiteral("/Contents/Info.plist"));
    // An unreadable property list and a missing key both give an empty string.
    return values ? values->value(QStringLiteral("CFBundleShortVersionString")).toString() : QString();
}

}
