#pragma once

#include <QString>

namespace tessera::test {

// The private folder that HOME and the XDG folders point into for this test program.
QString home();

// Where tests leave pictures and reports for a person to look at.
QString outputFolder();

// The Tessera.app folder that the build laid out.
QString bundleFolder();

}
