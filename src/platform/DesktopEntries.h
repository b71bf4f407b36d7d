#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <variant>

namespace tessera {

// The desktop's own applications: desktop entries read and launched through GIO. GIO parses
// each entry and decides what it means (Hidden, NoDisplay, TryExec, OnlyShowIn and NotShowIn
// against XDG_CURRENT_DESKTOP, the field codes of Exec); nothing here reads the format itself.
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

// Parses the bytes of one entry; `locales` are the desktop locales ("de", "zh_CN", "pt_BR")
// whose names are wanted. This is the one way in for every entry, whatever its source.
[[nodiscard]] std::variant<Entry, Failure> parse(QByteArrayView bytes, const QStringList& locales);

// Reads the entry at `path` as a regular file of at most kMaxBytes (a link is followed only to a
// regular file) and parses it.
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
