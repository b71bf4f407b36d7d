#include "platform/GaussianBlur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tessera;

TEST(GaussianBlur, APointSpreadsWithTheSigmaAsked)
{
    for (const double sigma : {0.5, 1.0, 1.3, 3.0, 7.8, 17.2, 46.8}) {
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
        EXPECT_NEAR(3 * box.variance(), sigma * sigma, 1e-9) << sigma;
    }
}
