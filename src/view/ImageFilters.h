#pragma once

#include <QImage>


namespace tessera {

// The wallpaper's filters: a Gaussian blur made of three box passes per axis (edges clamped, so
// the borders do not darken) and a saturation change around Rec. 709 luma.
class ImageFilters {
public:
    // One box pass: the mean of the 2 × radius + 1 values around each one, with the next value
    // on either side taken in at `weight` (0 to 1). The fractional ends let three passes reach
    // the variance of any sigma exactly, where whole boxes would miss small sigmas by up to 18 %.
    struct Box {
        int radius = 0;
        double weight = 0;

        double variance() const;
        bool operator==(const Box&) const = default;
    };
    // The box each of the three passes uses for `sigma`; nothing to do below sigma 0.1.
    static Box box(double sigma);

    // Blurs `count` rows of `width` pixels of `channels` (1 to 4) interleaved values in place;
    // false, with the values unchanged, when the memory for the work cannot be had.
    static bool gaussian(float* values, int width, int height, int channels, double sigma);

    // The image blurred with `sigma` in pixels, then saturated by `saturation` (as `saturated`
    // does, in the same sweep); premultiplied, and opaque when the image is. A sigma below 0.1
    // (or not finite) blurs nothing. A null image when the memory for the work cannot be had.
    static QImage gaussian(const QImage& image, double sigma, double saturation = 1.0);

    // Moves every colour away from its grey (amount > 1) or towards it (amount < 1); greys stay.
    static QImage saturated(const QImage& image, double amount);
};

}
