#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <optional>
#include <variant>

namespace tessera {

class ProgramLookup;

// The desktop's own applications: desktop entries read and launched through GIO. GLib parses
// each entry and GIO decides what it means (Hidden, NoDisplay, OnlyShowIn and NotShowIn against
// XDG_CURRENT_DESKTOP, the field codes of Exec); whether TryExec and Exec name an installed
// program is GLib's search of PATH, as in GIO. Nothing here reads the format itself.
namespace DesktopEntries {

// Entries larger than this are refused before they are parsed.
inline constexpr qint64 kMaxBytes = 1024 * 1024;

// One entry of type Application, as GIO reads it.
struct Entry {
    QString name;                           // "Name" without a locale
    QHash<QString, QString> localizedNames; // "Name[xx]" by the locale asked for, where the file has one
    QStringList categories;
    QString icon;                           // an absolute file or a theme name; empty for none
    bool hidden = false;                    // "Hidden": the entry stands for a deleted one
    bool shown = true;                      // NoDisplay, OnlyShowIn and NotShowIn let it show here

    bool operator==(const Entry&) const = default;
};

enum class Failure {
    unreadable,     // missing, no permission, or an error while reading
    notRegular,     // a folder, a device, a pipe, or a link to one of them
    tooLarge,       // more than kMaxBytes
    notText,        // not UTF-8, or holding a NUL
    malformed,      // GLib's key file reader refuses it, or its Exec cannot be split into words
    notApplication, // no "Desktop Entry" group first, a Type other than Application, or no Exec
    missingProgram, // the program its TryExec or Exec names is not installed
};

// The desktop locales ("de", "zh_CN", "pt_BR", "sr@latin") whose names are wanted, each with the
// keys that may hold its name in GLib's order ("Name[zh_CN]", then "Name[zh]"), worked out once
// for all the entries that a scan reads.
class NameKeys {
public:
    explicit NameKeys(const QStringList& locales = {});

    const QStringList& locales() const { return m_locales; }
    // The keys of the locale at `index` in locales().
    const QList<QByteArray>& keys(qsizetype index) const { return m_keys[index]; }

private:
    QStringList m_locales;
    QList<QList<QByteArray>> m_keys;
};

// An entry that GLib's key file reader has read, with everything that can be told of it before
// GIO reads it. Move only.
class Parsed;

// Parses the bytes of one entry. This is the one way in for every entry, whatever its source,
// in two steps, because GIO reads one entry at a time in the whole process (it holds a lock of
// its own meanwhile): prepare() does all that may run on many threads at once, the key file
// reading, the names and the programs of TryExec and Exec; finish() is GIO's reading of the rest
// (Hidden, NoDisplay, OnlyShowIn and NotShowIn, Icon), once for each entry prepared. What GLib
// read stays with the parsed entry until it is dropped, so that a scan can let it go on the
// thread that read it.
[[nodiscard]] std::variant<Parsed, Failure> prepare(QByteArrayView bytes, const NameKeys& names, ProgramLookup& programs);
[[nodiscard]] std::variant<Entry, Failure> finish(Parsed& parsed);

// Reads the entry at `path` as a regular file of at most kMaxBytes (a link is followed only to a
// regular file) and prepares it.
[[nodiscard]] std::variant<Parsed, Failure> prepareFile(const QString& path, const NameKeys& names, ProgramLookup& programs);

class Parsed {
public:
    Parsed(Parsed&&) noexcept;
    Parsed& operator=(Parsed&&) noexcept;
    ~Parsed();

private:
    struct Data;
    explicit Parsed(std::unique_ptr<Data> data);

    std::unique_ptr<Data> m_data;

    friend std::variant<Parsed, Failure> prepare(QByteArrayView, const NameKeys&, ProgramLookup&);
    friend std::variant<Entry, Failure> finish(Parsed&);
};

// Both steps at once for one entry; `locales` are the desktop locales whose names are wanted.
[[nodiscard]] std::variant<Entry, Failure> parse(QByteArrayView bytes, const QStringList& locales);
[[nodiscard]] std::variant<Entry, Failure> read(const QString& path, const QStringList& locales);

// The folders that hold the desktop's entries, in the order in which an entry masks another:
// "applications" in each XDG data folder, the user's first.
QStringList folders();

// The desktop file ID of an entry by its path below its applications folder: the folders
// joined with "-" ("kde/konsole.desktop" is "kde-konsole.desktop").
QString fileId(QStringView relativePath);

struct LaunchFailure {
    enum class Kind {
        gone,   // the file is no longer an application entry (or it is hidden now)
        failed, // GIO could not start it; `reason` says why
    };
    Kind kind = Kind::failed;
    QString reason; // GIO's own text, in the locale of the process

    bool operator==(const LaunchFailure&) const = default;
};

// Reads the entry at `path` again and starts it through GIO with no files. With the X server time
// of the user's action (the press or click that asked for it), the launch carries an X11
// startup-notification id, so the window manager can give the new window the focus. Nothing on
// success. NoDisplay and OnlyShowIn do not stop a launch: they only keep an entry out of lists.
[[nodiscard]] std::optional<LaunchFailure> launch(const QString& path, std::optional<quint32> userTime = std::nullopt);

// The startup-notification id of a launch of the entry at `path` for the user's action at
// `userTime`: unique to this process and entry, ending in "_TIME" and the time.
QByteArray startupId(const QString& path, quint32 userTime);

}

}
