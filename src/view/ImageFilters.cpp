#include "ImageFilters.h"

#include "platform/GaussianBlur.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessera {
namespace {

constexpr float kRedWeight = 0.2126f;
constexpr float kGreenWeight = 0.7152f;
constexpr float kBlueWeight = 0.0722f;

float limit(float value, float lower, float upper) { return std::min(std::max(value, lower), upper); }

QImage working(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Premultiplied colour values moved from their luma by `saturation`, limited to the pixel's
// alpha. Luma and colour scale alike with alpha, so mixing premultiplied values is exact. Equal
// channels go through the same arithmetic and so stay equal: greys stay grey.
inline QRgb pack(float r, float g, float b, float alpha, float saturation)
{
    const float grey = kRedWeight * r + kGreenWeight * g + kBlueWeight * b;
    const auto channel = [&](float value) { return int(limit(grey + saturation * (value - grey), 0.0f, alpha) + 0.5f); };
    return qRgba(channel(r), channel(g), channel(b), int(alpha + 0.5f));
}

// `pack` for `count` pixels of four floats (red, green, blue, alpha), four at a time where the
// processor has vectors, with the same operations in the same order so the results agree.
void packRun(const float* values, QRgb* out, int count, float saturation, bool opaque)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    const __m128 full = _mm_set1_ps(255.0f);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 amount = _mm_set1_ps(saturation);
    const __m128 red = _mm_set1_ps(kRedWeight), green = _mm_set1_ps(kGreenWeight), blue = _mm_set1_ps(kBlueWeight);
    for (; x + 4 <= count; x += 4, values += 16) {
        __m128 r = _mm_loadu_ps(values), g = _mm_loadu_ps(values + 4), b = _mm_loadu_ps(values + 8), a = _mm_loadu_ps(values + 12);
        _MM_TRANSPOSE4_PS(r, g, b, a); // from four pixels to four channels
        const __m128 alpha = opaque ? full : _mm_min_ps(_mm_max_ps(a, zero), full);
        const __m128 grey = _mm_add_ps(_mm_add_ps(_mm_mul_ps(red, r), _mm_mul_ps(green, g)), _mm_mul_ps(blue, b));
        const auto channel = [&](__m128 value) {
            const __m128 moved = _mm_add_ps(grey, _mm_mul_ps(amount, _mm_sub_ps(value, grey)));
            return _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_max_ps(moved, zero), alpha), half));
        };
        const __m128i pixels = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_cvttps_epi32(_mm_add_ps(alpha, half)), 24), _mm_slli_epi32(channel(r), 16)),
                                            _mm_or_si128(_mm_slli_epi32(channel(g), 8), channel(b)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
#endif
    for (; x < count; ++x, values += 4)
        out[x] = pack(values[0], values[1], values[2], opaque ? 255.0f : limit(values[3], 0.0f, 255.0f), saturation);
}

QImage blurImage(const QImage& source, double sigma, float saturation)
{
    const int width = source.width();
    const int height = source.height();
    QImage result(source.size(), source.format());
    if (result.isNull())
        return result;
    // Raw lines: the workers must not make either image detach.
    const uchar* const from = source.constBits();
    uchar* const to = result.bits();
    const qsizetype fromLine = source.bytesPerLine();
    const qsizetype toLine = result.bytesPerLine();
    const bool opaque = !source.hasAlphaChannel();
    // Four lanes run as one vector, faster than three even for opaque pictures.
    const auto load = [&](int y, float* row) {
        const QRgb* pixels = reinterpret_cast<const QRgb*>(from + fromLine * y);
        for (int x = 0; x < width; ++x, row += 4) {
            row[0] = float(qRed(pixels[x]));
            row[1] = float(qGreen(pixels[x]));
            row[2] = float(qBlue(pixels[x]));
            row[3] = opaque ? 255.0f : float(qAlpha(pixels[x]));
        }
    };
    const auto store = [&](int x0, int columns, const float* values) {
        for (int y = 0; y < height; ++y, values += size_t(columns) * 4)
            packRun(values, reinterpret_cast<QRgb*>(to + toLine * y) + x0, columns, saturation, opaque);
    };
    if (!GaussianBlur::blur(width, height, 4, sigma, load, store))
        return {};
    return result;
}

}

QImage ImageFilters::gaussian(const QImage& image, double sigma, double saturation)
{
    QImage result = working(image);
    if (result.isNull())
        return result;
    if (!GaussianBlur::blurs(sigma))
        return saturated(result, saturation);
    const float amount = std::isfinite(saturation) ? float(saturation) : 1.0f;
    return blurImage(result, sigma, amount);
}

QImage ImageFilters::saturated(const QImage& image, double amount)
{
    QImage result = working(image);
    if (result.isNull() || amount == 1.0 || !std::isfinite(amount))
        return result;
    const int width = result.width();
    const bool opaque = !result.hasAlphaChannel();
    std::vector<float> row(size_t(width) * 4);
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            row[4 * x] = float(qRed(line[x]));
            row[4 * x + 1] = float(qGreen(line[x]));
            row[4 * x + 2] = float(qBlue(line[x]));
            row[4 * x + 3] = float(qAlpha(line[x]));
        }
        packRun(row.data(), line, width, float(amount), opaque);
    }
    return result;
}

}
