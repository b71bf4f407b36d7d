#pragma once

#include "model/ArrangementState.h"

#include <QString>

#include <optional>
#include <string>

namespace tessera::test {

// What a test says about one application; the rest of the entry is filled in.
struct App {
    App(const char* id, const char* name = "", double added = 0, bool system = false, bool utility = false, bool storeGame = false)
        : App(QString::fromUtf8(id), QString::fromUtf8(name), added, system, utility, storeGame)
    {
    }
    App(QString id, QString name = {}, double added = 0, bool system = false, bool utility = false, bool storeGame = false)
        : id(std::move(id)), name(std::move(name)), added(added), system(system), utility(utility), storeGame(storeGame)
    {
    }

    QString id;
    QString name;          // the id when empty
    double added = 0;
    bool system = false;   // installed under /System/Applications
    bool utility = false;
    bool storeGame = false;
};

AppEntry entry(const App& app);
Catalog catalog(const QList<App>& apps);
// Applications with the given ids and nothing else to tell.
Catalog catalogOf(const QStringList& ids);

// Grids in a short text form: pages in brackets, applications by id, folders as title{members}
// with the id "group:" + title, for example "[a b Games{x y}] [c]". When reading, a folder may
// give its id and automatic title as title@id^message{members}: "Tools@utilities^other{x y}".
Grid grid(const QString& text);
QString describe(const Grid& grid);

// The first rule of a reconciled layout that the state breaks, or nothing.
std::optional<std::string> layoutFault(const ArrangementState& state);

}
