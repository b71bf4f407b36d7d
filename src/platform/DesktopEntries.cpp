#include "DesktopEntries.h"

#include "platform/DataFolders.h"
#include "platform/GLibPointers.h"
#include "platform/RegularFile.h"

// GLib names a structure field `signals`, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

// A launch context that hands GIO the startup-notification id of one launch. GIO passes it to
// entries that take part in startup notification (StartupNotify=true) as DESKTOP_STARTUP_ID.
struct TesseraLaunchContext {
    GAppLaunchContext parent;
    gchar* startupId;
};

struct TesseraLaunchContextClass {
    GAppLaunchContextClass parent;
};

G_DEFINE_TYPE(TesseraLaunchContext, tessera_launch_context, G_TYPE_APP_LAUNCH_CONTEXT)

static gchar* tessera_launch_context_startup_id(GAppLaunchContext* context, GAppInfo*, GList*)
{
    return g_strdup(reinterpret_cast<TesseraLaunchContext*>(context)->startupId);
}

static void tessera_launch_context_finalize(GObject* object)
{
    g_free(reinterpret_cast<TesseraLaunchContext*>(object)->startupId);
    G_OBJECT_CLASS(tessera_launch_context_parent_class)->finalize(object);
}

static void tessera_launch_context_class_init(TesseraLaunchContextClass* type)
{
    G_OBJECT_CLASS(type)->finalize = tessera_launch_context_finalize;
    G_APP_LAUNCH_CONTEXT_CLASS(type)->get_startup_notify_id = tessera_launch_context_startup_id;
}

static void tessera_launch_context_init(TesseraLaunchContext* context)
{
    context->startupId = nullptr;
}

namespace tessera::DesktopEntries {
namespace {

using glib::ErrorPtr;
using glib::KeyFilePtr;
using glib::ListPtr;
using glib::TextPtr;
using AppInfoPtr = glib::ObjectPtr<GDesktopAppInfo>;
using ContextPtr = glib::ObjectPtr<GAppLaunchContext>;

constexpr const char* kGroup = G_KEY_FILE_DESKTOP_GROUP;

QString keyText(GKeyFile* file, const char* key)
{
    const TextPtr value(g_key_file_get_string(file, kGroup, key, nullptr));
    return value ? QString::fromUtf8(value.get()) : QString();
}

// An entry as GLib's key file reader holds it, and GIO's reading of it; no reading when GIO
// refused the entry.
struct Loaded {
    KeyFilePtr file;
    AppInfoPtr info;
};

bool isApplication(GKeyFile* file)
{
    const TextPtr start(g_key_file_get_start_group(file));
    return start && std::strcmp(start.get(), kGroup) == 0 && keyText(file, G_KEY_FILE_DESKTOP_KEY_TYPE) == u"Application";
}

// The first word of Exec (empty without Exec), or GLib's reason when it cannot split the line.
std::variant<QByteArray, QString> execProgram(GKeyFile* file)
{
    const TextPtr exec(g_key_file_get_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, nullptr));
    if (!exec || !*exec)
        return QByteArray();
    int count = 0;
    gchar** words = nullptr;
    GError* failure = nullptr;
    if (!g_shell_parse_argv(exec.get(), &count, &words, &failure)) {
        const ErrorPtr error(failure);
        return QString::fromUtf8(error->message);
    }
    const ListPtr list(words);
    return QByteArray(list.get()[0]);
}

// Why GIO refused an entry. It tells no reason, but what it checks is known, and GLib's own
// readers tell which check failed.
Failure refusal(GKeyFile* file)
{
    if (!isApplication(file))
        return Failure::notApplication;
    if (std::holds_alternative<QString>(execProgram(file)))
        return Failure::malformed;
    return Failure::missingProgram;
}

std::variant<Loaded, Failure> load(QByteArrayView bytes)
{
    // GLib's reader keeps going past bytes that are not UTF-8 and reads such names as missing.
    if (!g_utf8_validate_len(bytes.data(), static_cast<gsize>(bytes.size()), nullptr))
        return Failure::notText;
    Loaded loaded{KeyFilePtr(g_key_file_new()), nullptr};
    // Without the translations GLib would drop every name but those of the process's locale.
    if (!g_key_file_load_from_data(loaded.file.get(), bytes.data(), static_cast<gsize>(bytes.size()),
                                   G_KEY_FILE_KEEP_TRANSLATIONS, nullptr))
        return Failure::malformed;
    loaded.info.reset(g_desktop_app_info_new_from_keyfile(loaded.file.get()));
    return loaded;
}

std::variant<Loaded, Failure> loadFile(const QString& path)
{
    auto bytes = RegularFile::read(path, kMaxBytes, RegularFile::Links::follow);
    if (const auto* failure = std::get_if<RegularFile::Failure>(&bytes)) {
        switch (*failure) {
        case RegularFile::Failure::unreadable: return Failure::unreadable;
        case RegularFile::Failure::notRegular: return Failure::notRegular;
        case RegularFile::Failure::tooLarge: return Failure::tooLarge;
        }
    }
    return load(std::get<QByteArray>(bytes));
}

QString iconOf(GDesktopAppInfo* info)
{
    GIcon* icon = g_app_info_get_icon(G_APP_INFO(info));
    if (G_IS_FILE_ICON(icon)) {
        const TextPtr path(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        return path ? QFile::decodeName(path.get()) : QString();
    }
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names && names[0] ? QString::fromUtf8(names[0]) : QString();
    }
    return {};
}

bool hasCommand(GDesktopAppInfo* info)
{
    const char* command = g_app_info_get_commandline(G_APP_INFO(info));
    return command && *command;
}

std::variant<Entry, Failure> entryOf(const Loaded& loaded, const QStringList& locales)
{
    GKeyFile* file = loaded.file.get();
    if (!loaded.info)
        return refusal(file);
    if (!hasCommand(loaded.info.get()))
        return Failure::notApplication;
    Entry entry;
    entry.name = keyText(file, G_KEY_FILE_DESKTOP_KEY_NAME);
    for (const QString& locale : locales) {
        const QByteArray code = locale.toUtf8();
        // GLib falls back to the unlocalised name; only a name written for the locale counts.
        const TextPtr found(g_key_file_get_locale_for_key(file, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, code.constData()));
        if (!found)
            continue;
        const TextPtr name(g_key_file_get_locale_string(file, kGroup, G_KEY_FILE_DESKTOP_KEY_NAME, code.constData(), nullptr));
        if (name && *name)
            entry.localizedNames.insert(locale, QString::fromUtf8(name.get()));
    }
    gsize count = 0;
    const ListPtr categories(g_key_file_get_string_list(file, kGroup, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, &count, nullptr));
    for (gsize i = 0; i < count; ++i)
        if (*categories.get()[i])
            entry.categories.append(QString::fromUtf8(categories.get()[i]));
    entry.icon = iconOf(loaded.info.get());
    entry.hidden = g_desktop_app_info_get_is_hidden(loaded.info.get());
    entry.shown = g_app_info_should_show(G_APP_INFO(loaded.info.get()));
    return entry;
}

// What GIO's spawn says of a program that is not there, for an entry GIO refused before trying:
// it looks for the program while reading the entry, and reads no entry whose program is missing.
QString missingProgramReason(GKeyFile* file)
{
    QByteArray program = keyText(file, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC).toUtf8();
    const TextPtr tried(program.isEmpty() ? nullptr : g_find_program_in_path(program.constData()));
    if (program.isEmpty() || tried) {
        auto exec = execProgram(file);
        if (const QString* reason = std::get_if<QString>(&exec))
            return *reason;
        program = std::get<QByteArray>(exec);
    }
    QString text = QString::fromUtf8(g_dgettext("glib20", "Failed to execute child process “%s” (%s)"));
    const QString arguments[] = {QString::fromUtf8(program), QString::fromUtf8(g_strerror(ENOENT))};
    for (int i = 0; i < 2; ++i) {
        const QString positional = u'%' + QString::number(i + 1) + QStringLiteral("$s");
        if (text.contains(positional))
            text.replace(positional, arguments[i]);
        else if (const qsizetype at = text.indexOf(QLatin1String("%s")); at >= 0)
            text.replace(at, 2, arguments[i]);
    }
    return text;
}

LaunchFailure gone()
{
    return LaunchFailure{LaunchFailure::Kind::gone, {}};
}

LaunchFailure failed(QString reason)
{
    return LaunchFailure{LaunchFailure::Kind::failed, std::move(reason)};
}

}

std::variant<Entry, Failure> parse(QByteArrayView bytes, const QStringList& locales)
{
    auto loaded = load(bytes);
    if (const auto* failure = std::get_if<Failure>(&loaded))
        return *failure;
    return entryOf(std::get<Loaded>(loaded), locales);
}

std::variant<Entry, Failure> read(const QString& path, const QStringList& locales)
{
    auto loaded = loadFile(path);
    if (const auto* failure = std::get_if<Failure>(&loaded))
        return *failure;
    return entryOf(std::get<Loaded>(loaded), locales);
}

QStringList folders()
{
    QStringList result;
    for (const QString& folder : dataFolders())
        result.append(folder + QStringLiteral("/applications"));
    return result;
}

QString fileId(QStringView relativePath)
{
    return relativePath.toString().replace(u'/', u'-');
}

std::optional<LaunchFailure> launch(const QString& path, std::optional<quint32> userTime)
{
    auto loaded = loadFile(path);
    if (std::holds_alternative<Failure>(loaded))
        return gone();
    const Loaded& entry = std::get<Loaded>(loaded);
    GDesktopAppInfo* info = entry.info.get();
    if (!info) {
        // Still an application entry: what keeps it from starting is the reason.
        if (refusal(entry.file.get()) == Failure::notApplication)
            return gone();
        return failed(missingProgramReason(entry.file.get()));
    }
    if (g_desktop_app_info_get_is_hidden(info) || !hasCommand(info))
        return gone();

    const ContextPtr context(G_APP_LAUNCH_CONTEXT(g_object_new(tessera_launch_context_get_type(), nullptr)));
    if (userTime)
        reinterpret_cast<TesseraLaunchContext*>(context.get())->startupId = g_strdup(startupId(path, *userTime).constData());
    GError* failure = nullptr;
    if (!g_app_info_launch(G_APP_INFO(info), nullptr, context.get(), &failure)) {
        const ErrorPtr error(failure);
        return failed(error ? QString::fromUtf8(error->message) : QString());
    }
    return std::nullopt;
}

QByteArray startupId(const QString& path, quint32 userTime)
{
    // The id travels in the environment and in X messages: plain characters only.
    const auto plain = [](QString text) {
        for (QChar& c : text)
            if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_' && c != u'+')
                c = u'_';
        return text;
    };
    return QStringLiteral("tessera-%1-%2-%3_TIME%4")
        .arg(::getpid())
        .arg(plain(QSysInfo::machineHostName()), plain(QFileInfo(path).fileName()))
        .arg(userTime)
        .toUtf8();
}

}
