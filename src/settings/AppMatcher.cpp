/*
 * Finds applications by any of their names, ids or file paths. prepare() folds those texts and
 * sorts the entries by title once, so matched() can scan them in order and return ids that are
 * already sorted. Both sides are folded with the locale stored by prepare(), so they stay
 * comparable.
 */
#include "AppMatcher.h"

#include "model/NameCollator.h"

#include <QStringMatcher>

#include <algorithm>

namespace tessera {

QString AppMatcher::fold(const QString& text, const QLocale& locale)
{
    // Composed, so that an "é" written as "e" and an accent neither matches "e" nor misses "é".
    return locale.toLower(text).normalized(QString::NormalizationForm_C);
}

void AppMatcher::prepare(const Catalog& catalog, const Label& label)
{
    m_locale = QLocale::system();
    struct Ordered {
        QByteArray key;
        Prepared entry;
    };
    QList<Ordered> ordered;
    ordered.reserve(catalog.size());
    const NameCollator& collator = NameCollator::current();
    for (const AppEntry& entry : catalog) {
        const QString title = label(entry.id);
        Prepared prepared{entry.id, {}};
        prepared.texts.reserve(3 + entry.localizedNames.size() + entry.copies.size());
        prepared.texts.append(fold(title, m_locale));
        prepared.texts.append(fold(entry.name, m_locale));
        prepared.texts.append(fold(entry.id, m_locale));
        for (const QString& name : entry.localizedNames)
            prepared.texts.append(fold(name, m_locale));
        for (const AppCopy& copy : entry.copies)
            prepared.texts.append(fold(copy.url.toLocalFile(), m_locale));
        // The sort key is computed once per entry, not at every comparison.
        ordered.append({collator.sortKey(title), std::move(prepared)});
    }
    std::sort(ordered.begin(), ordered.end(), [](const Ordered& a, const Ordered& b) {
        // Equal titles fall back to the id, which keeps the order the same from run to run.
        if (const int order = a.key.compare(b.key); order != 0)
            return order < 0;
        return NameCollator::compareCodePoints(a.entry.id, b.entry.id) < 0;
    });
    m_entries.clear();
    m_entries.reserve(ordered.size());
    for (Ordered& item : ordered)
        m_entries.append(std::move(item.entry));
}

QList<QString> AppMatcher::matched(const QString& filter, Keep keep, const QSet<QString>& hidden) const
{
    // The filter " Cal " becomes "cal", which is found anywhere in a text, as in "local notes".
    const QString query = fold(filter.trimmed(), m_locale);
    const QStringMatcher matcher(query);
    QList<QString> ids;
    for (const Prepared& entry : m_entries) {
        if (keep == Keep::hiddenOnly && !hidden.contains(entry.id))
            continue;
        // An empty query skips the text test, so a blank filter lists every entry that passes the
        // hidden check.
        if (!query.isEmpty()
            && std::none_of(entry.texts.cbegin(), entry.texts.cend(),
                            [&](const QString& text) { return matcher.indexIn(text) >= 0; }))
            continue;
        ids.append(entry.id);
    }
    return ids;
}

}
