#pragma once

#include <QFont>

namespace tessera {

// The launcher's system font, Inter with Noto behind it for the scripts Inter lacks, at `size`
// device-independent pixels (rounded half away from zero to whole pixels) and `weight`.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);

}
