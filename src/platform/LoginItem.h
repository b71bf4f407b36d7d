#pragma once

#include <QString>

#include <optional>

namespace tessera {

// Whether the desktop starts Tessera when the user logs in: an XDG autostart entry of ours,
// "com.brenvale.tessera.desktop" in the user's autostart folder, whose Exec line runs our
// executable with "--login-item". Every call reads or writes the file anew, so a change made
// behind our back shows at the next `status()`. Main thread only; tests put a fake in its place.
class LoginItem {
public:
    // The numbering the settings window shows. Linux has no state that waits for the user's
    // approval, so `requiresApproval` never comes from the autostart entry.
    enum class Status {
        notRegistered = 0,
        enabled = 1,
        requiresApproval = 2,
        notFound = 3, // our own executable is missing
    };

    struct Setup {
        QString entryPath;  // the autostart entry
        QString executable; // what its Exec line runs
        QString name;       // the entry's Name
    };

    // The argument that tells a start at login from any other.
    static constexpr char kLaunchArgument[] = "--login-item";

    // The user's autostart folder ($XDG_CONFIG_HOME/autostart), the main bundle's executable and
    // its display name.
    static Setup standard();

    explicit LoginItem(Setup setup);
    virtual ~LoginItem() = default;
    LoginItem(const LoginItem&) = delete;
    LoginItem& operator=(const LoginItem&) = delete;

    const Setup& setup() const { return m_setup; }

    // `notFound` without our executable; `enabled` while the entry's Exec runs it and neither
    // "Hidden=true" nor "X-GNOME-Autostart-enabled=false" turns it off; else `notRegistered`.
    virtual Status status() const;

    // Writes our entry, replacing whatever the file held. The system's description of what
    // went wrong, or nothing on success.
    [[nodiscard]] virtual std::optional<QString> registerItem();
    // Removes the entry; a missing one is no failure.
    [[nodiscard]] virtual std::optional<QString> unregisterItem();

    // Where the system lets the user approve a login item. Linux has no such place.
    virtual void openApprovalSettings() {}

    // The entry's text for an executable; nothing when the path cannot be written in one.
    static std::optional<QByteArray> entryText(const QString& executable, const QString& name);

private:
    Setup m_setup;
};

}
