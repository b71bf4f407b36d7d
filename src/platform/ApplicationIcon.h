#pragma once

#include <QImage>

namespace tessera {

// The application's own icon, as the update window and the About tab show it.
namespace ApplicationIcon {

// The icon the application was given, else the main bundle's "Pictures/Tessera.svg", drawn
// `side` points square for `pixelRatio` device pixels per point; a null image when neither exists.
QImage image(qreal side, qreal pixelRatio);

}

}
