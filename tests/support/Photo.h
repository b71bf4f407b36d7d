/*
 * Paints a sky, two ridges and a lake that mirrors them, drawing its randomness from a hash of
 * coordinates instead of a generator with state. The hash feeds a smooth noise, which shapes
 * ridges, clouds, rock texture and ripples. Ridge heights are worked out per column first; then
 * each pixel is coloured from back to front, later layers covering or tinting earlier ones.
 */
#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tessera::test {

// A landscape that behaves like a photograph for decoders and filters: smooth skies, sharp
// ridges, fine texture and grain. The same size always gives the same pixels.
inline QImage photo(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int width = size.width(), height = size.height();
    const auto hash = [](uint32_t x, uint32_t y) {
        // Unsigned arithmetic wraps by definition, so the mixing is repeatable; the division
        // brings the result into 0 to 1.
        uint32_t h = x * 374761393u + y * 668265263u;
        h = (h ^ (h >> 13)) * 1274126177u;
        return double(h ^ (h >> 16)) / 4294967295.0;
    };
    // Smooth value noise over a lattice of `cell` pixels.
    const auto noise = [&](double x, double y, double cell) {
        const double gx = x / cell, gy = y / cell;
        const double fx = std::floor(gx), fy = std::floor(gy);
        const double tx = gx - fx, ty = gy - fy;
        // This easing has zero slope at both ends of a cell, so neighbouring cells meet without
        // visible creases.
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const auto ix = uint32_t(int64_t(fx) & 0xffffff), iy = uint32_t(int64_t(fy) & 0xffffff);
        const double a = hash(ix, iy), b = hash(ix + 1, iy), c = hash(ix, iy + 1), d = hash(ix + 1, iy + 1);
        return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
    };
    const double scale = width / 1920.0;
    // Five octaves, each half as high and wide as the last. With amplitude 0.25 they sum to at
    // most 0.242 either way, so the far ridge stays between 0.258 and 0.742 of the height.
    const auto ridge = [&](double x, double base, double amplitude, double cell) {
        double h = 0, a = amplitude, c = cell;
        for (int octave = 0; octave < 5; ++octave, a *= 0.5, c *= 0.5)
            h += a * (noise(x, 7.0 * octave + base, c * scale) - 0.5);
        return base * height + h * height;
    };
    const double horizon = 0.66 * height;
    const double sunX = 0.7 * width, sunY = 0.36 * height;
    std::vector<double> far(width), near(width);
    for (int x = 0; x < width; ++x) {
        far[x] = ridge(x, 0.5, 0.25, 700);
        near[x] = ridge(x + 5000, 0.6, 0.3, 500);
    }
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            double r, g, b;
            // Below the horizon a row takes its mirror row's scene: at height 1000 the horizon is
            // 660, and row 900 shows row 420.
            const double reflected = y > horizon ? 2 * horizon - y : y;
            const double sv = reflected / height;
            // Sky: deep blue above, warm near the horizon, a sun with a glow, soft clouds.
            r = 40 + 190 * sv;
            g = 70 + 110 * sv;
            b = 150 + 40 * sv;
            const double distance = std::hypot(x - sunX, reflected - sunY) / width;
            const double glow = std::exp(-distance * distance * 60);
            r += 120 * glow;
            g += 90 * glow;
            b += 30 * glow;
            // Noise up to 0.55 leaves clear sky; 0.75 gives a cloud of 0.6, which moves the colour
            // 36% towards the cloud's.
            const double cloud = std::clamp((noise(x, reflected * 2.5, 260 * scale) * 0.7 + noise(x, reflected * 2.5, 60 * scale) * 0.3 - 0.55) * 3, 0.0, 1.0);
            r += (235 - r) * cloud * 0.6;
            g += (225 - g) * cloud * 0.6;
            b += (230 - b) * cloud * 0.6;
            if (reflected > far[x]) { // far ridge, hazy violet
                const double t = noise(x, reflected, 9 * scale);
                r = 95 + 25 * t;
                g = 80 + 20 * t;
                b = 130 + 25 * t;
            }
            if (reflected > near[x]) { // near ridge, dark green with rock texture
                const double t = noise(x, reflected, 4 * scale) * 0.6 + noise(x, reflected, 30 * scale) * 0.4;
                r = 30 + 50 * t;
                g = 55 + 60 * t;
                b = 35 + 35 * t;
            }
            if (y > horizon) { // the lake darkens and ripples what it reflects
                // Stretched in x and squeezed in y, the ripples come out fifteen times wider than
                // tall.
                const double ripple = 0.75 + 0.25 * noise(x * 0.2, y * 3.0, 8 * scale);
                r *= 0.7 * ripple;
                g *= 0.75 * ripple;
                b *= 0.85 * ripple;
            }
            const double grain = (hash(uint32_t(x), uint32_t(y) + 99991u) - 0.5) * 14;
            line[x] = qRgb(std::clamp(int(r + grain), 0, 255), std::clamp(int(g + grain), 0, 255), std::clamp(int(b + grain), 0, 255));
        }
    }
    return image;
}

}
