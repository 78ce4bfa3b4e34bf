// The smooth engine's smoothing in stretches against its reference, one
// frame at a time (an engine without stages): the same output bits and the
// same memories, while a host keeps moving things, in blocks of every size
// across the smoothings' ends, with each output over its input and each
// over the other channel's; the feedback lines modulated or not.

#include "tests/blockpath/BlockPathFixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

using namespace corvalen;
using namespace corvalen::blockpath;

namespace {


struct SmoothingCase {
    std::string name;
    std::int32_t rate;
    Buffers buffers;
    bool smallRooms;
};

void PrintTo(const SmoothingCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, buffers " << kBufferNames[static_cast<int>(c.buffers)]
         << (c.smallRooms ? ", small rooms" : "");
}

std::vector<SmoothingCase> SmoothingCases()
{
    std::vector<SmoothingCase> all;
    for (std::int32_t rate : {8000, 44100, 96000, 384000})
        for (Buffers buffers : {Buffers::Separate, Buffers::InPlace, Buffers::Crossed})
            for (bool smallRooms : {false, true})
                all.push_back({std::to_string(rate) + "_" + kBufferNames[static_cast<int>(buffers)] +
                                   (smallRooms ? "_small_rooms" : ""),
                               rate, buffers, smallRooms});
    return all;
}

class SmoothingStretches : public testing::TestWithParam<SmoothingCase> {};

TEST_P(SmoothingStretches, MatchTheFrameByFrameSmoothing)
{
    const auto& [name, rate, buffers, smallRooms] = GetParam();
    Corvalen stretches(rate, Motion::kSmooth), reference(rate, Motion::kSmooth);
    reference.UseStages(nullptr);
    for (Corvalen* e : {&stretches, &reference}) {
        test::ApplyProgram(*e);
        e->SetSmallRooms(smallRooms);
    }

    std::uint32_t seed = static_cast<std::uint32_t>(rate) * 7u + static_cast<std::uint32_t>(buffers) * 3u + smallRooms;
    const float extremes[] = {0.0f, 1.0f, 0.5f, 0.01f, 0.99f, -1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN()};
    std::int64_t smoothed = 0;
    for (int b = 0; b < 80; ++b) {
        // Mostly blocks shorter than a stretch, now and then longer than a
        // whole smoothing.
        const std::uint32_t r = Next(seed);
        const std::uint32_t longest = 2u * static_cast<std::uint32_t>(stretches.SmoothingFrames());
        const std::int32_t n = 1 + static_cast<std::int32_t>((r >> 24) % 8 == 0 ? (r >> 4) % longest : (r >> 4) % 400);
        if (stretches.Smoothing())
            smoothed += n;
        Stereo in = HostileInput(n, Next(seed));
        Stereo expected(n);
        reference.PerformDSPLoop(in.left.data(), in.right.data(), expected.left.data(), expected.right.data(), n);
        const Stereo out = ProcessInto(stretches, in, buffers);
        ASSERT_EQ(FirstDifference(out.left, expected.left), -1) << "block " << b << " of " << n << " frames";
        ASSERT_EQ(FirstDifference(out.right, expected.right), -1) << "block " << b << " of " << n << " frames";

        // One or two parameters moved, now and then Small rooms switched
        // (the diffusers then smooth to their new lengths too).
        for (int moves = 1 + static_cast<int>(Next(seed) % 2); moves > 0; --moves) {
            const int parameter = static_cast<int>(Next(seed) % 8);
            const float value = Next(seed) % 3 == 0 ? extremes[Next(seed) % 8] : static_cast<float>(Next(seed) % 1000) / 999.0f;
            stretches.SetParameterValue(parameter, value);
            reference.SetParameterValue(parameter, value);
        }
        if (Next(seed) % 6 == 0) {
            const bool on = !stretches.SmallRooms();
            stretches.SetSmallRooms(on);
            reference.SetSmallRooms(on);
        }
        // Now and then the feedback lines' modulation moved (their reads
        // then glide, and the smoothing reads them modulated).
        if (Next(seed) % 5 == 0) {
            const double depths[] = {0.0, 0.3, 1.0};
            const double depth = depths[Next(seed) % 3];
            stretches.SetModulation(depth);
            reference.SetModulation(depth);
        }
    }
    EXPECT_EQ(StateDifference(stretches, reference), "");
    EXPECT_GT(smoothed, 3 * stretches.SmoothingFrames()) << "several whole smoothings ran";
}

INSTANTIATE_TEST_SUITE_P(Hosts, SmoothingStretches, testing::ValuesIn(SmoothingCases()), test::NameField());

} // namespace
