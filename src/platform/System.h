#pragma once

#include <QStringList>

#include <optional>

namespace tessera {

// What the desktop tells about the user's preferences.
class System {
public:
    // The user's preferred interface languages, most preferred first, read anew at every call
    // so that a change takes effect at the next text.
    static QStringList preferredLanguages();

    // Tests state the system's languages instead of reading the desktop's; nullopt restores it.
    static void overridePreferredLanguages(std::optional<QStringList> languages);
};

}
