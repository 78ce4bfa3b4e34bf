#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

using corvalen::Log;
using corvalen::Pow;

namespace {

// Against the C library, which is accurate to within an ulp: ours must
// be as close and never further off by more than that ulp.
TEST(PortableMath, PowAgreesWithTheLibraryToTheLastPlace)
{
    std::uint32_t seed = 7;
    int beyondOneUlp = 0;
    for (int i = 0; i < 50000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = 1e-3 + (seed % 1000000) * 2e-5;
        seed = seed * 1664525u + 1013904223u;
        const double y = (static_cast<std::int32_t>(seed) / 2147483648.0) * (i % 2 ? 400.0 : 1e5);
        const double want = std::pow(x, y);
        if (!std::isfinite(want) || want < 1e-300)
            continue;
        const double got = Pow(x, y);
        if (std::fabs(got - want) > std::fabs(std::nextafter(want, 0.0) - want))
            ++beyondOneUlp;
    }
    EXPECT_EQ(beyondOneUlp, 0);
}

TEST(PortableMath, KnownValues)
{
    EXPECT_EQ(Pow(2.0, 10.0), 1024.0);
    EXPECT_EQ(Pow(10.0, -2.0), 0.01);
    EXPECT_EQ(Pow(0.5, 3.0), 0.125);
    EXPECT_EQ(Pow(7.0, 0.0), 1.0);
    EXPECT_EQ(Pow(1.0, 1e300), 1.0);
    EXPECT_EQ(Pow(static_cast<double>(0.001f), 1.0 / 2646000), 0.9999973893627306);
    EXPECT_EQ(Log(1.0), 0.0);
    EXPECT_DOUBLE_EQ(Log(std::exp(1.0)), 1.0);
    EXPECT_DOUBLE_EQ(Log(1024.0), 10.0 * std::log(2.0));
    EXPECT_EQ(Pow(0.9, 1e6), 0.0) << "underflows to zero";
    EXPECT_EQ(Pow(10.0, 400.0), std::numeric_limits<double>::infinity());
}

TEST(PortableMath, OutsideTheDomainIsNan)
{
    for (double x : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(Log(x))) << x;
        EXPECT_TRUE(std::isnan(Pow(x, 2.0))) << x;
    }
    EXPECT_TRUE(std::isnan(Pow(2.0, std::numeric_limits<double>::infinity())));
}

// The tuning's powers from a logarithm taken once: the float of Pow, bit
// for bit, for the bases it raises (decay factors near 1, 0.001, 10) and
// for exponents that land near float rounding boundaries, at the edges of
// the normal range, beyond it, and outside the domain.
TEST(PortableMath, PowToFloatIsTheFloatOfPow)
{
    const auto same = [](double x, double y) {
        const float want = static_cast<float>(Pow(x, y));
        const float got = corvalen::PowToFloat(corvalen::LogarithmOf(x), y);
        return std::isnan(want) ? std::isnan(got) : std::bit_cast<std::uint32_t>(want) == std::bit_cast<std::uint32_t>(got);
    };
    std::uint32_t seed = 11;
    const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 200000; ++i) {
        // Decay factors of 0.1 s to 360 s at 8 kHz to 384 kHz, raised to
        // line and tap lengths; levels; decay factors from their exponents.
        const double alpha = static_cast<float>(1.0 - (next() % 100000 + 1) * 1e-8 * (i % 3 + 1));
        const std::int32_t length = 1 + static_cast<std::int32_t>(next() % 170000);
        ASSERT_TRUE(same(alpha, length)) << alpha << "^" << length;
        const double db = -90.0 + (next() % 900001) * 1e-4;
        ASSERT_TRUE(same(10.0, db * 0.05f)) << db;
        ASSERT_TRUE(same(static_cast<double>(0.001f), 1.0 / (8000.0 + next() % 3000000))) << i;
    }
    for (double y : {0.0, -0.0, 1.0, -37.0, -38.0, 38.0, 38.6, -39.0, -45.0, -46.0, 400.0, -400.0, 1e300,
                     std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        for (double x : {10.0, 0.5, 2.0, 1.0, 0.001, 0.0, -1.0, std::numeric_limits<double>::infinity()})
            EXPECT_TRUE(same(x, y)) << x << "^" << y;
}

TEST(PortableMath, LogNearOneKeepsFullRelativePrecision)
{
    for (double x : {1.0 + 1e-12, 1.0 - 1e-12, 1.0 + 1e-5, 0.7071, 1.4142})
        EXPECT_NEAR(Log(x), std::log(x), std::fabs(std::log(x)) * 3e-16) << x;
}

} // namespace
