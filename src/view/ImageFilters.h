#pragma once

#include <QImage>


namespace tessera {

// The wallpaper's filters: platform's Gaussian blur and a saturation change around Rec. 709 luma,
// in one sweep.
class ImageFilters {
public:
    // The image blurred with `sigma` in pixels, then saturated by `saturation` (as `saturated`
    // does, in the same sweep); premultiplied, and opaque when the image is. A sigma below 0.1
    // (or not finite) blurs nothing. A null image when the memory for the work cannot be had.
    static QImage gaussian(const QImage& image, double sigma, double saturation = 1.0);

    // Moves every colour away from its grey (amount > 1) or towards it (amount < 1); greys stay.
    static QImage saturated(const QImage& image, double amount);
};

}
