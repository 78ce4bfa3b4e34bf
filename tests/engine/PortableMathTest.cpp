#include "engine/PortableMath.h"

#include <gtest/gtest.h>

#include <cmath>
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

TEST(PortableMath, LogNearOneKeepsFullRelativePrecision)
{
    for (double x : {1.0 + 1e-12, 1.0 - 1e-12, 1.0 + 1e-5, 0.7071, 1.4142})
        EXPECT_NEAR(Log(x), std::log(x), std::fabs(std::log(x)) * 3e-16) << x;
}

} // namespace
