#pragma once

#include "model/ArrangementState.h"

namespace tessera {

// The export and import document; every layout read from disk passes its validation.
struct LayoutBackup {
    qint64 format = 1;
    ArrangementState layout;
};

}
