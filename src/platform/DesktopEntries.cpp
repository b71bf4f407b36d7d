#include "DesktopEntries.h"

#include "platform/DataFolders.h"
#include "platform/GLibPointers.h"
#include "platform/ProgramLookup.h"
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

// The value of a key of the entry's group as GLib reads it; nothing without the key. GLib makes
// an error of every key it is asked for and lacks, with its text translated and formatted: the
// key is looked for first.
TextPtr stringOf(GKeyFile* file, const char* key)
{
    if (!g_key_file_has_key(file, kGroup, key, nullptr))
        return nullptr;
    return TextPtr(g_key_file_get_string(file, kGroup, key, nullptr));
}

QString keyText(GKeyFile* file, const char* key)
{
    const TextPtr value = stringOf(file, key);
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

// The first word of an Exec line that is not empty, or GLib's reason when it cannot split it.
std::variant<QByteArray, QString> firstWord(const char* exec)
{
    int count = 0;
    gchar** words = nullptr;
    GError* failure = nullptr;
    if (!g_shell_parse_argv(exec, &count, &words, &failure)) {
        const ErrorPtr error(failure);
        return QString::fromUtf8(error->message);
    }
    const ListPtr list(words);
    return QByteArray(list.get()[0]);
}

// The first word of Exec (empty without Exec), or GLib's reason when it cannot split the line.
std::variant<QByteArray, QString> execProgram(GKeyFile* file)
{
    const TextPtr exec = stringOf(file, G_KEY_FILE_DESKTOP_KEY_EXEC);
    if (!exec || !*exec)
        return QByteArray();
    return firstWord(exec.get());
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

std::variant<KeyFilePtr, Failure> loadKeyFile(QByteArrayView bytes)
{
    // GLib's reader keeps going past bytes that are not UTF-8 and reads such names as missing.
    if (!g_utf8_validate_len(bytes.data(), static_cast<gsize>(bytes.size()), nullptr))
        return Failure::notText;
    KeyFilePtr file(g_key_file_new());
    // Without the translations GLib would drop every name but those of the process's locale.
    if (!g_key_file_load_from_data(file.get(), bytes.data(), static_cast<gsize>(bytes.size()), G_KEY_FILE_KEEP_TRANSLATIONS,
                                   nullptr))
        return Failure::malformed;
    return file;
}

std::variant<QByteArray, Failure> readBytes(const QString& path)
{
    auto bytes = RegularFile::read(path, kMaxBytes, RegularFile::Links::follow);
    if (const auto* failure = std::get_if<RegularFile::Failure>(&bytes)) {
        switch (*failure) {
        case RegularFile::Failure::unreadable: return Failure::unreadable;
        case RegularFile::Failure::notRegular: return Failure::notRegular;
        case RegularFile::Failure::tooLarge: return Failure::tooLarge;
        }
    }
    return std::get<QByteArray>(std::move(bytes));
}

// The entry at `path` as GIO reads it for a launch: all of it, TryExec and Exec included.
std::variant<Loaded, Failure> loadFile(const QString& path)
{
    auto bytes = readBytes(path);
    if (const auto* failure = std::get_if<Failure>(&bytes))
        return *failure;
    auto file = loadKeyFile(std::get<QByteArray>(bytes));
    if (const auto* failure = std::get_if<Failure>(&file))
        return *failure;
    Loaded loaded{std::get<KeyFilePtr>(std::move(file)), nullptr};
    loaded.info.reset(g_desktop_app_info_new_from_keyfile(loaded.file.get()));
    return loaded;
}

// What keeps an application entry from being read for its programs, in the order in which GIO
// checks them and refusal() tells them apart: a TryExec that names no installed program, then
// Exec, whose first word must be one. Nothing when both pass.
std::optional<Failure> programRefusal(GKeyFile* file, ProgramLookup& programs)
{
    const TextPtr tryExec = stringOf(file, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC);
    const bool tried = !tryExec || !*tryExec || programs.installed(QByteArray(tryExec.get()));
    const TextPtr exec = stringOf(file, G_KEY_FILE_DESKTOP_KEY_EXEC);
    const bool hasExec = exec && *exec;
    QByteArray program;
    if (hasExec) {
        auto first = firstWord(exec.get());
        if (std::holds_alternative<QString>(first))
            return Failure::malformed;
        program = std::get<QByteArray>(std::move(first));
    }
    if (!tried)
        return Failure::missingProgram;
    if (!hasExec)
        return Failure::notApplication;
    if (!programs.installed(program))
        return Failure::missingProgram;
    return std::nullopt;
}

// The name written for one locale, by the first of its keys that GLib reads; a name written
// empty counts as none.
std::optional<QString> localizedName(GKeyFile* file, const QList<QByteArray>& keys)
{
    for (const QByteArray& key : keys) {
        const TextPtr name = stringOf(file, key.constData());
        if (!name)
            continue;
        if (!*name)
            return std::nullopt;
        return QString::fromUtf8(name.get());
    }
    return std::nullopt;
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

NameKeys::NameKeys(const QStringList& locales)
    : m_locales(locales)
{
    for (const QString& locale : locales) {
        QList<QByteArray> keys;
        const ListPtr variants(g_get_locale_variants(locale.toUtf8().constData()));
        for (gchar** variant = variants.get(); *variant; ++variant)
            keys.append(QByteArray(G_KEY_FILE_DESKTOP_KEY_NAME) + '[' + *variant + ']');
        m_keys.append(std::move(keys));
    }
}

struct Parsed::Data {
    KeyFilePtr file;
    Entry entry; // all but what GIO tells
};

Parsed::Parsed(std::unique_ptr<Data> data)
    : m_data(std::move(data))
{
}

Parsed::Parsed(Parsed&&) noexcept = default;
Parsed& Parsed::operator=(Parsed&&) noexcept = default;
Parsed::~Parsed() = default;

std::variant<Parsed, Failure> prepare(QByteArrayView bytes, const NameKeys& names, ProgramLookup& programs)
{
    auto loaded = loadKeyFile(bytes);
    if (const auto* failure = std::get_if<Failure>(&loaded))
        return *failure;
    auto data = std::make_unique<Parsed::Data>();
    data->file = std::get<KeyFilePtr>(std::move(loaded));
    GKeyFile* file = data->file.get();
    if (!isApplication(file))
        return Failure::notApplication;
    // GIO would look the programs up itself, holding its lock. They are looked up here instead,
    // by the same search and in the same order, and left empty for GIO, so it has none to find.
    if (const auto refused = programRefusal(file, programs))
        return *refused;
    g_key_file_set_value(file, kGroup, G_KEY_FILE_DESKTOP_KEY_TRY_EXEC, "");
    g_key_file_set_value(file, kGroup, G_KEY_FILE_DESKTOP_KEY_EXEC, "");

    Entry& entry = data->entry;
    entry.name = keyText(file, G_KEY_FILE_DESKTOP_KEY_NAME);
    for (qsizetype i = 0; i < names.locales().size(); ++i)
        if (const std::optional<QString> name = localizedName(file, names.keys(i)))
            entry.localizedNames.insert(names.locales()[i], *name);
    gsize count = 0;
    const ListPtr categories(g_key_file_has_key(file, kGroup, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, nullptr)
                                 ? g_key_file_get_string_list(file, kGroup, G_KEY_FILE_DESKTOP_KEY_CATEGORIES, &count, nullptr)
                                 : nullptr);
    for (gsize i = 0; i < count; ++i)
        if (*categories.get()[i])
            entry.categories.append(QString::fromUtf8(categories.get()[i]));
    return Parsed(std::move(data));
}

std::variant<Parsed, Failure> prepareFile(const QString& path, const NameKeys& names, ProgramLookup& programs)
{
    auto bytes = readBytes(path);
    if (const auto* failure = std::get_if<Failure>(&bytes))
        return *failure;
    return prepare(std::get<QByteArray>(bytes), names, programs);
}

std::variant<Entry, Failure> finish(Parsed& parsed)
{
    Parsed::Data& data = *parsed.m_data;
    // GIO refuses an application entry only for its programs, and those passed.
    const AppInfoPtr info(g_desktop_app_info_new_from_keyfile(data.file.get()));
    if (!info)
        return Failure::notApplication;
    data.entry.icon = iconOf(info.get());
    data.entry.hidden = g_desktop_app_info_get_is_hidden(info.get());
    data.entry.shown = g_app_info_should_show(G_APP_INFO(info.get()));
    return std::move(data.entry);
}

std::variant<Entry, Failure> parse(QByteArrayView bytes, const QStringList& locales)
{
    ProgramLookup programs;
    auto parsed = prepare(bytes, NameKeys(locales), programs);
    if (const auto* failure = std::get_if<Failure>(&parsed))
        return *failure;
    return finish(std::get<Parsed>(parsed));
}

std::variant<Entry, Failure> read(const QString& path, const QStringList& locales)
{
    ProgramLookup programs;
    auto parsed = prepareFile(path, NameKeys(locales), programs);
    if (const auto* failure = std::get_if<Failure>(&parsed))
        return *failure;
    return finish(std::get<Parsed>(parsed));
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
