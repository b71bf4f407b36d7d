#include "ImageFilters.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessera {
namespace {

constexpr double kRedWeight = 0.2126;
constexpr double kGreenWeight = 0.7152;
constexpr double kBlueWeight = 0.0722;

// One box pass along rows; the row's end values stand in for those beyond it.
template <int Channels>
void boxRows(const float* in, float* out, int width, int height, ImageFilters::Box box)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = width - 1;
    const auto at = [last](int x) { return std::clamp(x, 0, last) * Channels; };
    for (int y = 0; y < height; ++y) {
        const float* row = in + size_t(y) * width * Channels;
        float* target = out + size_t(y) * width * Channels;
        float sum[Channels] = {};
        for (int k = -radius; k <= radius; ++k)
            for (int c = 0; c < Channels; ++c)
                sum[c] += row[at(k) + c];
        for (int x = 0; x < width; ++x) {
            const float* before = row + at(x - radius - 1);
            const float* after = row + at(x + radius + 1);
            const float* leave = row + at(x - radius);
            for (int c = 0; c < Channels; ++c) {
                target[x * Channels + c] = (sum[c] + weight * (before[c] + after[c])) * scale;
                sum[c] += after[c] - leave[c];
            }
        }
    }
}

// The same along columns, a whole row of running sums at a time so that memory is read in order.
void boxColumns(const float* in, float* out, int width, int height, int channels, ImageFilters::Box box, std::vector<float>& sums)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = height - 1;
    const size_t stride = size_t(width) * channels;
    const auto row = [&](int y) { return in + size_t(std::clamp(y, 0, last)) * stride; };
    sums.assign(stride, 0.0f);
    float* sum = sums.data();
    for (int k = -radius; k <= radius; ++k) {
        const float* values = row(k);
        for (size_t i = 0; i < stride; ++i)
            sum[i] += values[i];
    }
    for (int y = 0; y < height; ++y) {
        const float* before = row(y - radius - 1);
        const float* after = row(y + radius + 1);
        const float* leave = row(y - radius);
        float* target = out + size_t(y) * stride;
        for (size_t i = 0; i < stride; ++i) {
            target[i] = (sum[i] + weight * (before[i] + after[i])) * scale;
            sum[i] += after[i] - leave[i];
        }
    }
}

void boxRows(const float* in, float* out, int width, int height, int channels, ImageFilters::Box box)
{
    switch (channels) {
    case 1: boxRows<1>(in, out, width, height, box); break;
    case 2: boxRows<2>(in, out, width, height, box); break;
    case 3: boxRows<3>(in, out, width, height, box); break;
    default: boxRows<4>(in, out, width, height, box); break;
    }
}

bool blurs(double sigma) { return std::isfinite(sigma) && sigma >= 0.1; }

QImage working(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

}

double ImageFilters::Box::variance() const
{
    const double r = radius;
    return (r * (r + 1) * (2 * r + 1) / 3 + 2 * weight * (r + 1) * (r + 1)) / (2 * r + 1 + 2 * weight);
}

ImageFilters::Box ImageFilters::box(double sigma)
{
    if (!blurs(sigma))
        return {};
    // Each of the three passes carries a third of the variance. The whole box of the largest
    // radius that stays below it, then the ends' weight that makes up the rest.
    const double variance = sigma * sigma / 3;
    const int radius = int(std::floor((std::sqrt(12 * variance + 1) - 1) / 2));
    const double r = radius;
    const double weight = (2 * r + 1) * (r * (r + 1) - 3 * variance) / (6 * (variance - (r + 1) * (r + 1)));
    return {radius, std::clamp(weight, 0.0, 1.0)};
}

void ImageFilters::gaussian(float* values, int width, int height, int channels, double sigma)
{
    if (!values || width <= 0 || height <= 0 || channels < 1 || channels > 4 || !blurs(sigma))
        return;
    const Box pass = box(sigma);
    std::vector<float> scratch(size_t(width) * height * channels);
    std::vector<float> sums;
    // Each pass goes from one buffer to the other; six passes end in `values`.
    float* a = values;
    float* b = scratch.data();
    for (int i = 0; i < 3; ++i) {
        boxRows(a, b, width, height, channels, pass);
        std::swap(a, b);
    }
    for (int i = 0; i < 3; ++i) {
        boxColumns(a, b, width, height, channels, pass, sums);
        std::swap(a, b);
    }
}

QImage ImageFilters::gaussian(const QImage& image, double sigma)
{
    QImage result = working(image);
    if (result.isNull() || !blurs(sigma))
        return result;
    const bool opaque = result.format() == QImage::Format_RGB32;
    const int channels = opaque ? 3 : 4;
    const int width = result.width();
    const int height = result.height();
    std::vector<float> values(size_t(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(result.constScanLine(y));
        float* target = values.data() + size_t(y) * width * channels;
        for (int x = 0; x < width; ++x, target += channels) {
            target[0] = float(qRed(line[x]));
            target[1] = float(qGreen(line[x]));
            target[2] = float(qBlue(line[x]));
            if (!opaque)
                target[3] = float(qAlpha(line[x]));
        }
    }
    gaussian(values.data(), width, height, channels, sigma);
    const auto byte = [](float value) { return int(std::clamp(value + 0.5f, 0.0f, 255.0f)); };
    for (int y = 0; y < height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const float* source = values.data() + size_t(y) * width * channels;
        for (int x = 0; x < width; ++x, source += channels) {
            const int alpha = opaque ? 255 : byte(source[3]);
            line[x] = qRgba(std::min(byte(source[0]), alpha), std::min(byte(source[1]), alpha), std::min(byte(source[2]), alpha), alpha);
        }
    }
    return result;
}

QImage ImageFilters::saturated(const QImage& image, double amount)
{
    QImage result = working(image);
    if (result.isNull() || amount == 1.0 || !std::isfinite(amount))
        return result;
    const float s = float(amount);
    const auto channel = [s](float value, float grey, int limit) {
        return int(std::clamp(grey + s * (value - grey) + 0.5f, 0.0f, float(limit)));
    };
    for (int y = 0; y < result.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const float r = float(qRed(pixel)), g = float(qGreen(pixel)), b = float(qBlue(pixel));
            // Premultiplied values scale luma and colour alike, so the mix stays exact.
            const float grey = float(kRedWeight) * r + float(kGreenWeight) * g + float(kBlueWeight) * b;
            const int alpha = qAlpha(pixel);
            line[x] = qRgba(channel(r, grey, alpha), channel(g, grey, alpha), channel(b, grey, alpha), alpha);
        }
    }
    return result;
}

}
