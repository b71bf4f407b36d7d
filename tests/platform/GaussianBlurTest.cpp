/*
 * Checks the blur by what it does to pictures and by the box it derives from a sigma. blur() works
 * in place on a plane of floats with one or more interleaved channels; box() gives the box that is
 * applied three times. The tests measure the spread of a single point, the variance of the box,
 * and that one channel comes out exactly like two.
 */
#include "platform/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

using namespace tessera;

TEST(GaussianBlur, APointSpreadsWithTheSigmaAsked)
{
    for (const double sigma : {0.5, 1.0, 1.3, 3.0, 7.8, 17.2, 46.8}) {
        // Five sigmas on each side leave room for the spread: sigma 1.3 gives ceil(6.5) = 7, a
        // side of 15 and the centre at 7.
        const int side = 2 * int(std::ceil(sigma * 5)) + 1;
        std::vector<float> plane(size_t(side) * side, 0.0f);
        const int centre = side / 2;
        plane[size_t(centre) * side + centre] = 1.0f;
        ASSERT_TRUE(GaussianBlur::blur(plane.data(), side, side, 1, sigma));
        double total = 0, across = 0, along = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const double v = plane[size_t(y) * side + x];
                total += v;
                across += v * (x - centre) * (x - centre);
                along += v * (y - centre) * (y - centre);
            }
        EXPECT_NEAR(total, 1.0, 1e-3) << sigma;
        // The values act as weights, so the root of their mean squared distance is the standard
        // deviation.
        EXPECT_NEAR(std::sqrt(across / total), sigma, sigma * 0.1) << sigma;
        EXPECT_NEAR(std::sqrt(along / total), sigma, sigma * 0.1) << sigma;
    }
}

TEST(GaussianBlur, ThreeBoxesMakeUpTheVarianceOfTheSigma)
{
    EXPECT_EQ(GaussianBlur::box(0.05), GaussianBlur::Box{});
    EXPECT_EQ(GaussianBlur::box(std::nan("")), GaussianBlur::Box{});
    for (const double sigma : {0.1, 0.5, 1.0, 1.3, 3.39, 17.2, 46.8}) {
        const GaussianBlur::Box box = GaussianBlur::box(sigma);
        EXPECT_GE(box.weight, 0) << sigma;
        EXPECT_LT(box.weight, 1) << sigma;
        // Variances of successive blurs add up, so each box holds a third: 1/3 for sigma 1.
        EXPECT_NEAR(3 * box.variance(), sigma * sigma, 1e-9) << sigma;
    }
}

TEST(GaussianBlur, OneChannelGivesWhatEachRowAloneGives)
{
    // Rows of one channel are blurred several at a time; the plain way of two channels is the
    // reference. Odd heights leave a short last group, the large picture takes helpers.
    for (const auto& [width, height, sigma] : {std::tuple{203, 31, 1.75}, std::tuple{9, 5, 3.0}, std::tuple{700, 403, 6.5}}) {
        std::vector<float> one(size_t(width) * height);
        std::vector<float> two(one.size() * 2);
        unsigned seed = 7;
        for (size_t i = 0; i < one.size(); ++i) {
            // Unsigned overflow wraps, so each run gets the same picture, with values from 0 to
            // 255.
            seed = seed * 1103515245u + 12345u;
            one[i] = float((seed >> 16) % 256);
            two[2 * i] = two[2 * i + 1] = one[i];
        }
        ASSERT_TRUE(GaussianBlur::blur(one.data(), width, height, 1, sigma));
        ASSERT_TRUE(GaussianBlur::blur(two.data(), width, height, 2, sigma));
        for (size_t i = 0; i < one.size(); ++i)
            ASSERT_EQ(one[i], two[2 * i]) << width << " × " << height << " at " << i;
    }
}
