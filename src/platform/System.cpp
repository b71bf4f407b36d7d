#include "System.h"

#include <QLocale>
#include <QMutex>

namespace tessera {
namespace {

struct LanguageOverride {
    QMutex mutex;
    std::optional<QStringList> languages;
};

LanguageOverride& languageOverride()
{
    static LanguageOverride state;
    return state;
}

}

QStringList System::preferredLanguages()
{
    auto& state = languageOverride();
    {
        QMutexLocker lock(&state.mutex);
        if (state.languages)
            return *state.languages;
    }
    return QLocale::system().uiLanguages();
}

void System::overridePreferredLanguages(std::optional<QStringList> languages)
{
    auto& state = languageOverride();
    QMutexLocker lock(&state.mutex);
    state.languages = std::move(languages);
}

}
