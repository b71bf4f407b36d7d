#pragma once

#include "model/AppEntry.h"

#include <QList>
#include <QLocale>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace tessera {

// Which catalogued applications the Apps tab lists for a filter, and in which order. An entry
// is found by its label, its name, its identifier, each of its localised names and the path of
// each copy; the list runs in the order of the labels as the file manager sorts names, entries
// whose labels compare equal in identifier order. The texts are folded and the order is found
// once, when the catalog or the labels change, so that a keystroke only searches.
class AppMatcher {
public:
    using Label = std::function<QString(const QString& id)>;

    // Which entries to keep, whatever the filter says.
    enum class Keep { all, hiddenOnly };

    // Takes the catalog with the label of each entry.
    void prepare(const Catalog& catalog, const Label& label);

    // The identifiers to list, in order. The filter is trimmed of white space first; a text
    // matches when it holds the filter ignoring case in the system's locale, but not accents.
    QList<QString> matched(const QString& filter, Keep keep, const QSet<QString>& hidden) const;

    qsizetype size() const { return m_entries.size(); }

    // The text as matching compares it: lower case in the locale, composed.
    static QString fold(const QString& text, const QLocale& locale);

private:
    struct Prepared {
        QString id;
        QStringList texts; // folded
    };

    QLocale m_locale = QLocale::system();
    QList<Prepared> m_entries; // in list order
};

}
