#pragma once

#include <functional>

namespace tessera {

// A Gaussian blur made of three box passes per axis, edges clamped so that borders do not darken,
// run on several threads for large pictures. The wallpaper's filters and the live icons' shadows
// both blur through it.
namespace GaussianBlur {

// One box pass: the mean of the 2 × radius + 1 values around each one, with the next value on
// either side taken in at `weight` (0 to 1). The fractional ends let three passes reach the
// variance of any sigma exactly, where whole boxes would miss small sigmas by up to 18 %.
struct Box {
    int radius = 0;
    double weight = 0;

    double variance() const;
    bool operator==(const Box&) const = default;
};

// Whether `sigma` blurs at all: finite and at least 0.1.
bool blurs(double sigma);

// The box each of the three passes uses for `sigma`; nothing to do below sigma 0.1.
Box box(double sigma);

// Fills one row `y` of `width` pixels of interleaved floats.
using LoadRow = std::function<void(int y, float* row)>;
// Takes a band of every row, `columns` pixels wide from column `x`, rows one after another.
using StoreBand = std::function<void(int x, int columns, const float* band)>;

// Blurs a picture of `width` × `height` pixels of `channels` (1 to 4) interleaved floats, read by
// `load` and written by `store`, both called from several threads at once for different rows and
// bands. False when the memory for the work cannot be had; nothing was stored then.
[[nodiscard]] bool blur(int width, int height, int channels, double sigma, const LoadRow& load, const StoreBand& store);

// Blurs `height` rows of `width` pixels of `channels` (1 to 4) interleaved values in place;
// false, with the values unchanged, when the memory for the work cannot be had.
[[nodiscard]] bool blur(float* values, int width, int height, int channels, double sigma);

}

}
