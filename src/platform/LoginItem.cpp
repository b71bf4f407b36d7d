/*
 * Manages the autostart entry as a plain file, with nothing cached between calls. standard() works
 * out the entry path and the executable, and the operations on the file work from such a Setup.
 * registerItem() builds the text with entryText() and writes it; status() parses the file back and
 * compares the program in Exec with the executable on disk. Registering and unregistering return a
 * failure as text, and an empty optional means success.
 */
#include "LoginItem.h"

#include "platform/Bundle.h"
#include "platform/AutostartEntry.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tessera {
namespace {

// Far more than an entry of ours; a larger file is not one.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

bool isExecutableFile(const QString& path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

// Compares the text first and resolves links only when it differs. A missing file resolves to an
// empty path, so two missing files with different names do not match.
bool samePath(const QString& named, const QString& ours)
{
    if (named == ours)
        return true;
    const QString canonical = QFileInfo(named).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(ours).canonicalFilePath();
}

}

// When a check on the bundle fails, `executable` stays empty; status() then reports notFound and
// registerItem() refuses with ENOENT.
LoginItem::Setup LoginItem::standard()
{
    Setup setup;
    setup.entryPath = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart/com.brenvale.tessera.desktop");
    const Bundle& bundle = Bundle::main();
    const QString executable = bundle.infoString(QStringLiteral("CFBundleExecutable")).value_or(QString());
    // Only a plain file name inside the bundle names our executable.
    if (!bundle.path().isEmpty() && !executable.isEmpty() && !executable.contains(u'/') && executable != u".."
        && executable != u".")
        setup.executable = bundle.contentsPath() + QStringLiteral("/MacOS/") + executable;
    setup.name = bundle.infoString(QStringLiteral("CFBundleDisplayName")).value_or(QStringLiteral("Tessera"));
    return setup;
}

LoginItem::LoginItem(Setup setup)
    : m_setup(std::move(setup))
{
}

LoginItem::Status LoginItem::status() const
{
    if (!isExecutableFile(m_setup.executable))
        return Status::notFound;
    const auto bytes = RegularFile::read(m_setup.entryPath, kMaxEntryBytes, RegularFile::Links::follow);
    if (!std::holds_alternative<QByteArray>(bytes))
        return Status::notRegistered;
    const auto entry = AutostartEntry::parse(std::get<QByteArray>(bytes));
    if (!entry)
        return Status::notRegistered;
    const auto exec = entry->value(QStringLiteral("Exec"));
    const auto arguments = exec ? AutostartEntry::arguments(*exec) : std::nullopt;
    // Only the program is compared; an entry that runs it with other arguments still counts as
    // ours.
    if (!arguments || !samePath(arguments->first(), m_setup.executable))
        return Status::notRegistered;
    if (entry->isTrue(QStringLiteral("Hidden")) || entry->isFalse(QStringLiteral("X-GNOME-Autostart-enabled")))
        return Status::notRegistered;
    return Status::enabled;
}

std::optional<QByteArray> LoginItem::entryText(const QString& executable, const QString& name)
{
    const auto program = AutostartEntry::quoted(executable);
    if (!program)
        return std::nullopt;
    // Only the path is quoted, so the launch argument stays an argument of its own; the escaping
    // below then covers the whole Exec value.
    const QString exec = *program + u' ' + QString::fromLatin1(kLaunchArgument);
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=") + AutostartEntry::escaped(name)
        + QStringLiteral("\nExec=") + AutostartEntry::escaped(exec) + QStringLiteral("\nTerminal=false\n");
    return text.toUtf8();
}

std::optional<QString> LoginItem::registerItem()
{
    if (!isExecutableFile(m_setup.executable))
        return systemText(ENOENT);
    const auto text = entryText(m_setup.executable, m_setup.name);
    if (!text)
        return systemText(EINVAL);
    std::error_code error;
    // The autostart folder may not exist yet; an existing one is no error.
    std::filesystem::create_directories(localPath(QFileInfo(m_setup.entryPath).absolutePath()), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    // QSaveFile writes to a temporary file and replaces the entry only in commit(), so a failed
    // write leaves the old entry as it was.
    QSaveFile file(m_setup.entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(*text) != text->size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

std::optional<QString> LoginItem::unregisterItem()
{
    std::error_code error;
    // A missing file shows in the return value, not in `error`, so having nothing to remove counts
    // as success.
    std::filesystem::remove(localPath(m_setup.entryPath), error);
    if (error)
        return QString::fromLocal8Bit(error.message());
    return std::nullopt;
}

}
