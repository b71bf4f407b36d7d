/*
 * Serves the applications that match a filter as list rows, resolving each one when it is first
 * asked for. publish() stores the matching ids with one empty slot each, and row() fills a slot
 * from the library. Call prepare() before publish() whenever names change, since matching uses the
 * names folded there.
 */
#include "AppListModel.h"

#include "library/Library.h"
#include "settings/CatalogIcon.h"

namespace tessera {

AppListModel::AppListModel(Library& library, QObject* parent)
    : QAbstractListModel(parent)
    , m_library(library)
{
}

int AppListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_ids.size());
}

QVariant AppListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ids.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row(index.row()).title;
    default:
        return {};
    }
}

// The reference points into m_rows and is valid until the next publish(), which clears the slots.
const AppListModel::Row& AppListModel::row(int index) const
{
    std::optional<Row>& slot = m_rows[index];
    if (slot)
        return *slot;
    const QString& id = m_ids[index];
    const auto found = m_library.catalog().constFind(id);
    Row row;
    // Lists are made afresh on every change of the catalog; a row never outlives its entry.
    if (found == m_library.catalog().cend() || found->copies.isEmpty()) {
        // The id alone is filled in, so the row has an empty title.
        row.shown.id = id;
        slot = std::move(row);
        return *slot;
    }
    const AppEntry& entry = *found;
    row.shown = entry.resolving(m_filter);
    const QString path = CatalogIcon::path(row.shown);
    // Another copy in front is named by its own file name, not by the entry's label.
    row.title = row.shown.copies.constFirst().url == entry.copies.constFirst().url ? m_library.label(id) : row.shown.name;
    row.path = path;
    row.hidden = m_library.file().layout.hidden.contains(row.shown.id);
    slot = std::move(row);
    return *slot;
}

void AppListModel::prepare()
{
    m_matcher.prepare(m_library.catalog(), [this](const QString& id) { return m_library.label(id); });
}

// The filter is stored before any signal goes out, because views may ask for rows at once and
// row() resolves with it.
void AppListModel::publish(const QString& filter, AppMatcher::Keep keep)
{
    QList<QString> ids = m_matcher.matched(filter, keep, m_library.file().layout.hidden);
    m_filter = filter;
    if (ids == m_ids) {
        // Even with equal ids the filter may bring another copy to the front, so resolved rows are
        // dropped.
        m_rows.clear();
        m_rows.resize(m_ids.size());
        if (!m_ids.isEmpty())
            emit dataChanged(index(0), index(int(m_ids.size()) - 1));
        return;
    }
    beginResetModel();
    m_ids = std::move(ids);
    m_rows.clear();
    m_rows.resize(m_ids.size());
    endResetModel();
}

}
