#pragma once

#include "model/Grid.h"
#include "model/GridSize.h"

#include <QMap>
#include <QSet>
#include <QString>

namespace tessera {

// The user's layout: the pages, their size, custom names and hidden applications.
struct ArrangementState {
    Grid grid;
    GridSize size;
    QMap<QString, QString> aliases; // by application id
    QSet<QString> hidden;

    bool operator==(const ArrangementState&) const = default;
};

}
