#include "ImageFilters.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace tessera {
namespace {

constexpr float kRedWeight = 0.2126f;
constexpr float kGreenWeight = 0.7152f;
constexpr float kBlueWeight = 0.0722f;

// Columns are blurred in bands this many pixels wide, so that a band and its copy stay in the
// processor's cache through all three passes; rows are short enough to stay there anyway.
constexpr int kBandWidth = 16;
// Rows and bands are shared out among threads in chunks of this many.
constexpr int kRowsPerChunk = 32;
constexpr int kBandsPerChunk = 4;
constexpr int kMaxHelpers = 7;

bool blurs(double sigma) { return std::isfinite(sigma) && sigma >= 0.1; }

float limit(float value, float lower, float upper) { return std::min(std::max(value, lower), upper); }

// A buffer of floats for a whole picture, left uninitialised. On large pages where the system
// gives them: the columns are read a row apart, and small pages would make nearly every read
// miss the address cache, besides costing a fault for every 4 KiB first written.
class LargeBuffer {
public:
    explicit LargeBuffer(size_t count)
    {
        const size_t bytes = std::max<size_t>(count * sizeof(float), 1);
        if (bytes < 2 * kLargePage) {
            m_data = static_cast<float*>(std::malloc(bytes));
            return;
        }
        const size_t whole = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        m_data = static_cast<float*>(std::aligned_alloc(kLargePage, whole));
#if defined(MADV_HUGEPAGE)
        if (m_data)
            ::madvise(m_data, whole, MADV_HUGEPAGE);
#endif
    }
    ~LargeBuffer() { std::free(m_data); }
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    // Null when the memory could not be had.
    float* get() const { return m_data; }

private:
    static constexpr size_t kLargePage = 2 * 1024 * 1024;
    float* m_data = nullptr;
};

// Scratch buffers of one thread taking part in a sweep.
struct Scratch {
    std::vector<float> a, b, sums;
};

// Runs work(chunk, scratch) for every chunk, on this thread and on helpers of the global pool.
// Chunks are claimed one at a time, so the caller finishes alone when no helper gets to start;
// helpers that start late find nothing left and touch nothing but the shared counters.
void inParallel(int chunks, const std::function<void(int, Scratch&)>& work)
{
    struct Shared {
        std::atomic<int> next{0};
        std::atomic<int> done{0};
        int chunks = 0;
        const std::function<void(int, Scratch&)>* work = nullptr;
        QMutex mutex;
        QWaitCondition finished;
    };
    const auto shared = std::make_shared<Shared>();
    shared->chunks = chunks;
    shared->work = &work;
    const auto take = [](Shared& state) {
        Scratch scratch;
        for (int chunk = state.next++; chunk < state.chunks; chunk = state.next++) {
            (*state.work)(chunk, scratch);
            if (++state.done == state.chunks) {
                QMutexLocker lock(&state.mutex);
                state.finished.wakeAll();
            }
        }
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    const int helpers = std::clamp(std::min(pool->maxThreadCount(), QThread::idealThreadCount()) - 1, 0, std::min(kMaxHelpers, chunks - 1));
    for (int i = 0; i < helpers; ++i)
        pool->start([shared, take] { take(*shared); });
    take(*shared);
    QMutexLocker lock(&shared->mutex);
    while (shared->done.load() < chunks)
        shared->finished.wait(&shared->mutex);
}

// One box pass along a row of `count` pixels of `Channels` interleaved values: the mean of the
// 2 × radius + 1 values around each one, the next one on either side at `weight`. The end values
// stand in for those beyond them; away from the ends no index needs limiting.
template <int Channels>
inline void advance(float* __restrict target, float* __restrict sum, const float* __restrict before,
                    const float* __restrict after, const float* __restrict leave, float weight, float scale)
{
    for (int c = 0; c < Channels; ++c) {
        target[c] = (sum[c] + weight * (before[c] + after[c])) * scale;
        sum[c] += after[c] - leave[c];
    }
}

template <int Channels>
void boxRow(const float* __restrict in, float* __restrict out, int count, const ImageFilters::Box& box)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = count - 1;
    const auto at = [in, last](int i) { return in + std::clamp(i, 0, last) * Channels; };
    float sum[Channels] = {};
    for (int k = -radius; k <= radius; ++k)
        for (int c = 0; c < Channels; ++c)
            sum[c] += at(k)[c];
    const int inner0 = std::min(radius + 1, count);
    const int inner1 = std::max(inner0, count - radius - 1);
    int i = 0;
    for (; i < inner0; ++i)
        advance<Channels>(out + i * Channels, sum, at(i - radius - 1), at(i + radius + 1), at(i - radius), weight, scale);
    for (; i < inner1; ++i)
        advance<Channels>(out + i * Channels, sum, in + (i - radius - 1) * Channels, in + (i + radius + 1) * Channels,
                          in + (i - radius) * Channels, weight, scale);
    for (; i < count; ++i)
        advance<Channels>(out + i * Channels, sum, at(i - radius - 1), at(i + radius + 1), at(i - radius), weight, scale);
}

// The same down the columns of a band `width` floats wide, whose rows lie `inStep` floats apart
// in `in` and `outStep` apart in `out`: a whole row of running sums at a time, so that memory
// is read in order and the loops run on vectors.
void boxBand(const float* in, size_t inStep, float* __restrict out, size_t outStep, int count, int width,
             const ImageFilters::Box& box, float* __restrict sum)
{
    const int radius = box.radius;
    const float weight = float(box.weight);
    const float scale = 1.0f / float(2 * radius + 1 + 2 * box.weight);
    const int last = count - 1;
    const auto row = [&](int i) { return in + size_t(std::clamp(i, 0, last)) * inStep; };
    std::fill(sum, sum + width, 0.0f);
    for (int k = -radius; k <= radius; ++k) {
        const float* values = row(k);
        for (int j = 0; j < width; ++j)
            sum[j] += values[j];
    }
    for (int i = 0; i < count; ++i) {
        const float* __restrict before = row(i - radius - 1);
        const float* __restrict after = row(i + radius + 1);
        const float* __restrict leave = row(i - radius);
        float* __restrict target = out + size_t(i) * outStep;
        for (int j = 0; j < width; ++j) {
            target[j] = (sum[j] + weight * (before[j] + after[j])) * scale;
            sum[j] += after[j] - leave[j];
        }
    }
}

// The blur of a picture in two sweeps: every row through three passes into a middle buffer, then
// every band of columns through three passes into the sink. `load(y, row)` fills one row of
// floats; `store(x, width, band)` takes a band of rows of `width` pixels starting at column x.
// Both are called from several threads at once, for different rows and bands. False when the
// memory for the middle buffer could not be had; nothing was stored then.
template <int Channels, typename Load, typename Store>
bool blur(int width, int height, const ImageFilters::Box& box, Load load, Store store)
{
    const size_t stride = size_t(width) * Channels;
    const LargeBuffer middle(stride * height);
    if (!middle.get())
        return false;
    inParallel((height + kRowsPerChunk - 1) / kRowsPerChunk, [&](int chunk, Scratch& scratch) {
        scratch.a.resize(stride);
        scratch.b.resize(stride);
        for (int y = chunk * kRowsPerChunk; y < std::min(height, (chunk + 1) * kRowsPerChunk); ++y) {
            load(y, scratch.a.data());
            boxRow<Channels>(scratch.a.data(), scratch.b.data(), width, box);
            boxRow<Channels>(scratch.b.data(), scratch.a.data(), width, box);
            boxRow<Channels>(scratch.a.data(), middle.get() + stride * y, width, box);
        }
    });
    const int bands = (width + kBandWidth - 1) / kBandWidth;
    inParallel((bands + kBandsPerChunk - 1) / kBandsPerChunk, [&](int chunk, Scratch& scratch) {
        scratch.a.resize(size_t(kBandWidth) * Channels * height);
        scratch.b.resize(scratch.a.size());
        scratch.sums.resize(size_t(kBandWidth) * Channels);
        for (int band = chunk * kBandsPerChunk; band < std::min(bands, (chunk + 1) * kBandsPerChunk); ++band) {
            const int x = band * kBandWidth;
            const int columns = std::min(kBandWidth, width - x);
            const int step = columns * Channels;
            float* const sums = scratch.sums.data();
            // The first pass reads the band straight from the middle buffer.
            boxBand(middle.get() + size_t(x) * Channels, stride, scratch.a.data(), step, height, step, box, sums);
            boxBand(scratch.a.data(), step, scratch.b.data(), step, height, step, box, sums);
            boxBand(scratch.b.data(), step, scratch.a.data(), step, height, step, box, sums);
            store(x, columns, scratch.a.data());
        }
    });
    return true;
}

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

QImage blurImage(const QImage& source, const ImageFilters::Box& box, float saturation)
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
    if (!blur<4>(width, height, box, load, store))
        return {};
    return result;
}

template <int Channels>
bool blurValues(float* values, int width, int height, const ImageFilters::Box& box)
{
    const size_t stride = size_t(width) * Channels;
    const auto load = [&](int y, float* row) { std::copy(values + stride * y, values + stride * (y + 1), row); };
    const auto store = [&](int x0, int columns, const float* band) {
        for (int y = 0; y < height; ++y) {
            const float* from = band + size_t(y) * columns * Channels;
            std::copy(from, from + columns * Channels, values + stride * y + size_t(x0) * Channels);
        }
    };
    return blur<Channels>(width, height, box, load, store);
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

bool ImageFilters::gaussian(float* values, int width, int height, int channels, double sigma)
{
    if (!values || width <= 0 || height <= 0 || channels < 1 || channels > 4 || !blurs(sigma))
        return true;
    const Box pass = box(sigma);
    switch (channels) {
    case 1: return blurValues<1>(values, width, height, pass);
    case 2: return blurValues<2>(values, width, height, pass);
    case 3: return blurValues<3>(values, width, height, pass);
    default: return blurValues<4>(values, width, height, pass);
    }
}

QImage ImageFilters::gaussian(const QImage& image, double sigma, double saturation)
{
    QImage result = working(image);
    if (result.isNull())
        return result;
    if (!blurs(sigma))
        return saturated(result, saturation);
    const float amount = std::isfinite(saturation) ? float(saturation) : 1.0f;
    return blurImage(result, box(sigma), amount);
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
