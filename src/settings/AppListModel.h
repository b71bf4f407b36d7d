#pragma once

#include "model/AppEntry.h"
#include "model/Language.h"
#include "settings/AppMatcher.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace tessera {

class Library;

// The Apps tab's list: one row per application that the filter keeps, in the order of the
// labels. A row shows the entry as the filter resolves it: when the filter names another copy
// by its file name, that copy comes first, and the row shows its path and its name.
class AppListModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct Row {
        AppEntry shown; // the entry with the copy the row shows first
        QString title;
        QString path;   // the path of that copy
        bool hidden = false;
    };

    explicit AppListModel(Library& library, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The row at `index`, resolved when first asked.
    const Row& row(int index) const;
    const QList<QString>& ids() const { return m_ids; }

    // Folds the names anew: the catalog, an alias or the language changed.
    void prepare();
    // Lists the applications for the filter (as typed) anew. When the same applications come
    // out in the same order the rows only change in place, so the view keeps its scroll position.
    void publish(const QString& filter, AppMatcher::Keep keep);

private:
    Library& m_library;
    AppMatcher m_matcher;
    QString m_filter;
    QList<QString> m_ids;
    mutable QList<std::optional<Row>> m_rows;
};

}
