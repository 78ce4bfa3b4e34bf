// Small rooms: the diffusers' delays follow the room within the buffers
// built for them, so that a small Size with a short Time dies away as a
// small room does; switched off, nothing differs from the engine as built.

#include "tests/engine/EngineFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace corvalen;
using namespace corvalen::test;

namespace {

std::vector<std::int32_t> DiffuserLengths(const Corvalen& e)
{
    const Inspection view = e.Inspect();
    std::vector<std::int32_t> lengths{view.inputDiffuser.memory.size};
    for (const Element& d : view.leftChain)
        lengths.push_back(d.memory.size);
    for (const Element& d : view.rightChain)
        lengths.push_back(d.memory.size);
    return lengths;
}

TEST(SmallRooms, DiffusersFollowTheRoomWithinTheirBuiltLengths)
{
    Corvalen e(44100);
    const std::vector<std::int32_t> built = DiffuserLengths(e);
    EXPECT_EQ(built, (std::vector<std::int32_t>{1284, 1009, 4184, 1725, 801, 3492, 2624}));

    for (const double size : {0.0, 0.1, 0.3, 0.5, 0.577, 0.7, 1.0}) {
        e.SetSmallRooms(false);
        e.SetRoomSize(size);
        EXPECT_EQ(DiffuserLengths(e), built) << "off, Size " << size;

        e.SetSmallRooms(true);
        const std::vector<std::int32_t> fitted = DiffuserLengths(e);
        const double shortestLine = e.Inspect().tuned.lineLengths[3];
        for (std::size_t j = 0; j < built.size(); ++j) {
            EXPECT_GE(fitted[j], 1) << j;
            EXPECT_LE(fitted[j], built[j]) << j;
            // In proportion to the shortest line, as the built ones are to
            // the built room's (8203 samples), a sample at most apart.
            if (fitted[j] < built[j]) {
                EXPECT_NEAR(fitted[j], built[j] * shortestLine / 8203.0, 1.0 + built[j] / 8203.0) << j;
            }
        }
        EXPECT_EQ(e.Inspect().tuned.diffuserLengths[0], fitted[0]);
    }
    // The largest rooms keep the built diffusion; switched off, all of it returns.
    e.SetRoomSize(1.0);
    EXPECT_EQ(DiffuserLengths(e), built);
    e.SetRoomSize(0.1);
    EXPECT_NE(DiffuserLengths(e), built);
    e.SetSmallRooms(false);
    EXPECT_EQ(DiffuserLengths(e), built);
}

// The impulse response's energy decay (Schroeder's backward integral), in dB.
std::vector<double> EnergyDecay(const Stereo& ir)
{
    std::vector<double> decay(ir.left.size());
    double tail = 0.0;
    for (std::size_t k = ir.left.size(); k-- > 0;) {
        tail += double(ir.left[k]) * ir.left[k] + double(ir.right[k]) * ir.right[k];
        decay[k] = tail;
    }
    const double total = decay[0];
    for (double& d : decay)
        d = 10.0 * std::log10(d / total + 1e-30);
    return decay;
}

Stereo ImpulseResponse(bool smallRooms, std::int32_t rate)
{
    Corvalen e(rate);
    ApplyProgram(e);
    e.SetRoomSize(std::sqrt(3.0 / 300.0)); // 3 m
    e.SetReverbTime(std::sqrt(0.1 / 359.9)); // 0.2 s
    e.SetDryLevel(0.0);
    e.SetSmallRooms(smallRooms);
    Stereo in(rate * 2);
    in.left[0] = 1.0f;
    return Process(e, in);
}

// A booth: 3 m and 0.2 s. With small rooms, 60 dB of the energy are gone
// within 0.6 s and most of it arrives in the first 80 ms; with the built
// diffusion it rings on for well over a second.
TEST(SmallRooms, ThreeMetresAndATenthOfASecondDieAwayQuickly)
{
    for (const std::int32_t rate : {44100, 48000, 96000}) {
        const std::vector<double> on = EnergyDecay(ImpulseResponse(true, rate));
        const std::vector<double> off = EnergyDecay(ImpulseResponse(false, rate));
        const std::size_t at80ms = rate * 80 / 1000, at600ms = rate * 6 / 10;
        EXPECT_LT(on[at600ms], -60.0) << rate;
        // C80: early over late energy.
        const double late = std::pow(10.0, on[at80ms] / 10.0);
        EXPECT_GT(10.0 * std::log10((1.0 - late) / late), 5.0) << rate;
        EXPECT_GT(off[at600ms], -30.0) << rate << ": the built diffusers ring on";
    }
}

} // namespace
