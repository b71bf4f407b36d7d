#pragma once

#include "samples/SampleBundle.h"

#include <QString>

namespace tessera::samples {

// The n-th application of the demo set (from 0): English, Simplified Chinese, German, French,
// Japanese and Spanish names; XML and binary information lists and string tables in turn; PNG
// and ICNS icons in turn; a shell script as the executable. Utilities go in a "Utilities" folder.
SampleBundle sampleApp(int index);

// The folder of the n-th application below the output folder: "" or "Utilities".
QString sampleSubfolder(int index);

// Writes `count` sample applications below `folder`. False when a file could not be written.
bool writeSamples(const QString& folder, int count);

}
