/*
 * Starts applications from bundles or desktop entries, shows and trashes files, and tells whether
 * a bundle runs. openApplication hands ".desktop" paths to the entry launcher; any other path goes
 * through executableOf, which must yield a canonical program path before a process is started.
 * reveal asks the file manager over the session bus and falls back to opening the folder, possibly
 * after the workspace is gone. isRunning keeps no record of starts: it walks /proc afresh on each
 * call.
 */
#include "Workspace.h"

#include "platform/ConfinedFolder.h"
#include "platform/DetachedProcess.h"
#include "platform/DesktopEntries.h"
#include "platform/PropertyList.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tessera {
namespace {

// Bounds what isRunning reads for one process. When the read gives no bytes, that process is
// judged by its executable alone.
constexpr qint64 kMaxCommandLineBytes = 256 * 1024;
// Long enough for a file manager that is started by the bus to answer.
constexpr int kRevealTimeoutMs = 5000;

// Why a bundle is not run, for the user.
struct Refusal {
    // Wrapped in a type of its own so that the variant executableOf returns can tell a refusal
    // from a path, which is a QString too.
    QString text;
};

Refusal notABundle()
{
    return {QStringLiteral("The application is not a bundle that can be read.")};
}

// One text for several cases: a name that is missing, not a string or not plain, a target outside
// Contents/MacOS, and a file that is not executable.
Refusal noExecutable()
{
    return {QStringLiteral("The application does not name a program file inside its bundle.")};
}

// The name is joined to a folder path, so "../run" or "a/b" would lead out of that folder, and a
// null character would end the path early in the system's calls. "My App" passes.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

// The program file of a bundle by its canonical path, or why it may not be run.
std::variant<QString, Refusal> executableOf(const QString& bundle)
{
    const std::optional<ConfinedFolder> folder = ConfinedFolder::open(bundle);
    if (!folder)
        return notABundle();
    const auto bytes = folder->read(u"Contents/Info.plist", PropertyList::kMaxBytes);
    const std::optional<QVariantMap> info
        = std::holds_alternative<QByteArray>(bytes) ? PropertyList::parse(std::get<QByteArray>(bytes)) : std::nullopt;
    if (!info)
        return notABundle();
    const QVariant named = info->value(QStringLiteral("CFBundleExecutable"));
    // The type is checked first because QVariant would turn a number into text: an integer 7 in
    // the property list would become a program named "7".
    const QString name = named.typeId() == QMetaType::QString ? named.toString() : QString();
    if (!isPlainName(name))
        return noExecutable();
    // Contents/MacOS must be the bundle's own folder, reached through no link. The program may
    // be a link, to a file beside it: the file that runs is the one the link names.
    const std::optional<ConfinedFolder> macOS = folder->folder(u"Contents/MacOS");
    if (!macOS)
        return noExecutable();
    // Both sides are resolved before they are compared, as a link in the path to the bundle would
    // otherwise make them differ. With place "/opt/Foo.app/Contents/MacOS", a link to "foo-bin"
    // beside it passes, while one to "/usr/bin/env" has the parent "/usr/bin" and is refused. An
    // empty result means that the file does not exist.
    const QString place = QFileInfo(macOS->path()).canonicalFilePath();
    const QFileInfo target(QFileInfo(macOS->path() + u'/' + name).canonicalFilePath());
    if (place.isEmpty() || target.filePath().isEmpty() || target.path() != place)
        return noExecutable();
    // Asked by the resolved name, not the one in the property list, so the check is on the file
    // that will run.
    if (!macOS->isExecutable(target.fileName()))
        return noExecutable();
    const QString program = target.filePath();
    return program;
}

// A path the kernel reports for a process's executable, without the mark of a deleted file.
QString executablePath(const std::filesystem::path& link)
{
    // Taking the error code keeps this from throwing when a process ends during the scan or its
    // link may not be read. The empty path that results never counts as inside a bundle.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(link, error);
    if (error)
        return {};
    QString path = QString::fromStdString(target.string());
    // The kernel adds this mark of 10 characters once the file is unlinked, so a program replaced
    // while it runs is still found under its old path.
    if (path.endsWith(QStringLiteral(" (deleted)")))
        path.chop(10);
    return path;
}

// Each folder must end in a slash, else "/opt/Foo.app" would also match "/opt/Foo.app2/run".
// Cleaning turns "/opt/Foo.app/../Bar" into "/opt/Bar" before the comparison. Relative paths are
// refused, since they depend on the other process's working folder.
bool startsInside(const QString& path, const QStringList& folders)
{
    if (!path.startsWith(u'/'))
        return false;
    const QString clean = QDir::cleanPath(path);
    for (const QString& folder : folders) {
        if (clean.startsWith(folder))
            return true;
    }
    return false;
}

class DesktopWorkspace final : public Workspace {
public:
    DesktopWorkspace(std::optional<QDBusConnection> session, LinkOpener folders, EntryLauncher entries)
        : m_session(std::move(session))
        , m_folders(std::move(folders))
        , m_entries(std::move(entries))
    {
    }

    std::optional<QString> openApplication(const QString& bundle, std::optional<quint32> userTime) override
    {
        // The launcher is tested as well because calling an empty std::function throws.
        if (bundle.endsWith(QStringLiteral(".desktop")) && m_entries)
            return m_entries(bundle, userTime);
        const auto executable = executableOf(bundle);
        if (const auto* refusal = std::get_if<Refusal>(&executable))
            return refusal->text;

        // Ours is passed on, but a start-up id is only for the start it was made for.
        QByteArrayList environment = DetachedProcess::currentEnvironment();
        environment.removeIf([](const QByteArray& entry) { return entry.startsWith("DESKTOP_STARTUP_ID="); });
        if (userTime)
            environment.append("DESKTOP_STARTUP_ID=" + startupId(*userTime).toUtf8());
        return DetachedProcess::start(std::get<QString>(executable), environment, QDir::homePath());
    }

    void reveal(const QString& path) override
    {
        // Worked out before the call so that both fallbacks, at once or after a failed answer,
        // open the same folder.
        const QUrl folder = QUrl::fromLocalFile(QFileInfo(path).absolutePath());
        // The session bus is asked for on first use: connecting to it costs the start some 4 ms.
        if (!m_session)
            m_session = QDBusConnection::sessionBus();
        if (!m_session->isConnected()) {
            m_folders.open(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
        auto* watcher = new QDBusPendingCallWatcher(m_session->asyncCall(call, kRevealTimeoutMs));
        // Opening the folder is left to a lambda that copies what it needs: this object may be
        // gone by the time the file manager answers.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                         [folders = m_folders, folder](QDBusPendingCallWatcher* finished) {
                             // A timeout arrives as an error too, so a silent file manager leads
                             // to the folder after kRevealTimeoutMs.
                             if (finished->isError())
                                 folders.open(folder);
                             // The watcher has no parent and must free itself; it is deleted later
                             // because it is still emitting its signal here.
                             finished->deleteLater();
                         });
    }

    std::optional<QString> moveToTrash(const QString& path) override
    {
        QFile file(path);
        if (!file.moveToTrash())
            return file.errorString();
        return std::nullopt;
    }

    bool isRunning(const QString& bundle) const override
    {
        // The bundle is looked for under its path as given and under its canonical one: the kernel
        // reports executables with links resolved, while a script's path stays as it was typed.
        QStringList folders{QDir::cleanPath(QDir(bundle).absolutePath()) + u'/'};
        // An empty canonical path must not be added: with the slash it would become "/", and every
        // absolute path would match.
        if (const QString canonical = QFileInfo(bundle).canonicalFilePath(); !canonical.isEmpty())
            folders.append(canonical + u'/');
        const uid_t user = ::getuid();
        std::error_code error;
        for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
            const std::string name = item.path().filename().string();
            // Only entries named by digits alone are processes; /proc holds other files and
            // folders besides.
            if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            struct stat status {};
            // A failed stat mostly means that the process has just ended, so it is passed over
            // rather than ending the search.
            if (::stat(item.path().c_str(), &status) != 0 || status.st_uid != user)
                continue;
            if (startsInside(executablePath(item.path() / "exe"), folders))
                return true;
            const auto line = RegularFile::read(QString::fromStdString((item.path() / "cmdline").string()),
                                                kMaxCommandLineBytes);
            if (!std::holds_alternative<QByteArray>(line))
                continue;
            // Each argument ends in a null byte, so "python3\0/opt/Foo.app/run\0" splits into
            // three parts, the last of them empty and harmless. The loop starts at 1 because
            // argument 0 only names the program, which the exe link has already settled.
            const QList<QByteArray> arguments = std::get<QByteArray>(line).split('\0');
            for (qsizetype i = 1; i < arguments.size(); ++i) {
                if (startsInside(QFile::decodeName(arguments.at(i)), folders))
                    return true;
            }
        }
        return false;
    }

private:
    // Unique to this process and start: "tessera-<pid>-<n>_TIME<time>".
    QString startupId(quint32 userTime)
    {
        // Counted up before use, so the first start of process 4242 at time 98765 gets
        // "tessera-4242-1_TIME98765".
        ++m_starts;
        return QStringLiteral("tessera-%1-%2_TIME%3").arg(QCoreApplication::applicationPid()).arg(m_starts).arg(userTime);
    }

    // Empty until reveal first needs it, unless create was given one. Once set it is kept, and
    // each reveal tests whether it is connected.
    std::optional<QDBusConnection> m_session;
    LinkOpener m_folders;
    EntryLauncher m_entries;
    qint64 m_starts = 0;
};

}

std::optional<QString> Workspace::launchEntry(const QString& path, std::optional<quint32> userTime)
{
    const std::optional<DesktopEntries::LaunchFailure> failure = DesktopEntries::launch(path, userTime);
    if (!failure)
        return std::nullopt;
    // An empty reason gets this text as well, so that a failure never reaches the user without
    // words.
    if (failure->kind == DesktopEntries::LaunchFailure::Kind::gone || failure->reason.isEmpty())
        return QStringLiteral("The application's desktop entry is no longer there.");
    return failure->reason;
}

std::unique_ptr<Workspace> Workspace::create(std::optional<QDBusConnection> session, LinkOpener folders,
                                             EntryLauncher entries)
{
    return std::make_unique<DesktopWorkspace>(std::move(session), std::move(folders), std::move(entries));
}

}
