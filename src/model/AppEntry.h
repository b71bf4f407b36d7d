#pragma once

#include "model/AppCopy.h"
#include "model/FileFacts.h"
#include "model/Language.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tessera {

// One catalogued application: one tile and one name however often it is installed. The fields
// describe the preferred copy, which is the first of `copies`.
struct AppEntry {
    QString id; // lower-case bundle identifier, or "anonymous:" and a digest
    QString name;
    QHash<Language, QString> localizedNames;
    QString category; // without "public.app-category."
    double added = 0; // seconds since 1970
    bool utility = false;
    bool storeGame = false;
    QList<AppCopy> copies; // never empty

    // The application belongs to the operating system: a bundle under /System, Safari, or a
    // desktop entry installed for every user (outside the user's home folder).
    bool isSystem(const FileFacts& facts = FileFacts::disk()) const;
    // The application may be offered for moving to the Trash. A desktop entry never is: removing
    // its file uninstalls nothing.
    bool removable(const FileFacts& facts = FileFacts::disk()) const;
    // The entry as shown and launched while a search is active: when the search text names a
    // copy other than the first by its file name, that copy comes first and names the entry.
    AppEntry resolving(const QString& search) const;

    bool operator==(const AppEntry&) const = default;
};

// The catalog: every application found by the last scan, by identifier. It lives in memory only.
using Catalog = QHash<QString, AppEntry>;

}
