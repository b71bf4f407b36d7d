#pragma once

#include "model/Language.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace tessera {

// The tabs of the settings window, in the sidebar's order.
class PreferenceTab {
public:
    enum Case : int { general, shortcuts, appearance, apps, layout, help, about };

    constexpr PreferenceTab(Case value = general) : m_case(value) {}
    constexpr operator Case() const { return m_case; }

    // Every tab in order.
    static const QList<PreferenceTab>& all();
    // Nothing for a text that is not one of the seven raw values.
    static std::optional<PreferenceTab> fromRawValue(QStringView text);

    QString rawValue() const;
    // The tab's name in the language.
    QString name(const Language& language) const;
    // The symbol of its sidebar row.
    QString symbol() const;

private:
    Case m_case;
};

inline size_t qHash(PreferenceTab tab, size_t seed = 0)
{
    return ::qHash(static_cast<int>(tab), seed);
}

}
