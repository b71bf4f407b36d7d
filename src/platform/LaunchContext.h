#pragma once

#include "platform/LoginItem.h"

#include <QString>
#include <QStringList>

namespace tessera {

// What this start of the program was asked to do, read from its command line before anything
// else starts. Flags match exactly: "--chinese=1" is no flag.
struct LaunchContext {
    static constexpr char kChinese[] = "--chinese";
    static constexpr char kBackground[] = "--background";
    // The argument with which our XDG autostart entry runs the program (LoginItem writes it), so a
    // start that carries it is the desktop starting us at login.
    static constexpr const char* kLoginItem = LoginItem::kLaunchArgument;

    bool chinese = false;    // on a first run, the interface language becomes Chinese
    bool background = false; // nothing is shown until the user asks
    bool loginItem = false;  // started at login: nothing is shown either
    // The files and folders given to the program, absolute and cleaned, in their order.
    QStringList paths;

    // The arguments without the program's name. Arguments that begin with "-" are options (Qt's
    // own that take a value, such as "-style fusion", with their value); after "--" every argument
    // is a path. Relative paths are taken from `workingFolder`; "file:" addresses become their
    // path and addresses of any other kind are left out.
    static LaunchContext parse(const QStringList& arguments, const QString& workingFolder);

    bool operator==(const LaunchContext&) const = default;
};

}
