// The block path (PerformDSPLoop) against the reference (Do frame by
// frame): the same output bits and the same memories afterwards, for every
// vector path and for none, across parameter extremes, sample rates, block
// sizes that straddle the lengths the stretches depend on, in-place buffers
// and parameter changes between blocks.

#include "tests/blockpath/BlockPathFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

using namespace corvalen;
using namespace corvalen::blockpath;

namespace {

const float (&kProgram)[8] = corvalen::test::kProgramValues;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Setting {
    std::string name;
    float values[8];
    bool smallRooms = false;
};

// A program, and then every parameter at each end of its range (and
// beyond it) with the others at the program's values.
std::vector<Setting> Settings()
{
    std::vector<Setting> all;
    Setting program{"program", {}};
    std::copy(std::begin(kProgram), std::end(kProgram), program.values);
    all.push_back(program);
    const char* names[8] = {"Size", "Time", "Damp", "Input_BW", "Dry", "Wet", "Early", "Tail"};
    for (int i = 0; i < 8; ++i) {
        for (float v : {0.0f, 1.0f}) {
            Setting s = program;
            s.values[i] = v;
            s.name = std::string(names[i]) + (v == 0.0f ? "_0" : "_1");
            all.push_back(s);
        }
    }
    all.push_back({"all_0", {0, 0, 0, 0, 0, 0, 0, 0}});
    all.push_back({"all_1", {1, 1, 1, 1, 1, 1, 1, 1}});
    all.push_back({"out_of_range", {-1.0f, 2.0f, -0.5f, 1.5f, 2.0f, -3.0f, 1e30f, -kInf}});
    all.push_back({"non_finite", {kNaN, kInf, kNaN, kNaN, kInf, kNaN, -kInf, kNaN}});
    // Smallest room, shortest decay, lossless dampers: the shortest lines
    // and the deepest tail into the subnormal range.
    all.push_back({"tiny_room_short_tail", {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}});
    // Small rooms: diffusers shorter than built, down to a few samples.
    for (const char* name : {"program", "Size_0", "Size_1", "tiny_room_short_tail"}) {
        Setting s = *std::find_if(all.begin(), all.end(), [&](const Setting& x) { return x.name == name; });
        s.name += "_small_rooms";
        s.smallRooms = true;
        all.push_back(s);
    }
    return all;
}

void Apply(Corvalen& e, const float (&values)[8])
{
    for (int i = 0; i < 8; ++i)
        e.SetParameterValue(i, values[i]);
}

void Apply(Corvalen& e, const Setting& setting)
{
    Apply(e, setting.values);
    e.SetSmallRooms(setting.smallRooms);
}

std::int32_t Shortest(const std::int32_t (&lengths)[4]) { return *std::min_element(lengths, lengths + 4); }

std::int32_t SmallestDiffuser(const Inspection& view)
{
    std::int32_t smallest = view.inputDiffuser.memory.size;
    for (int i = 0; i < 3; ++i)
        smallest = std::min({smallest, view.leftChain[i].memory.size, view.rightChain[i].memory.size});
    return smallest;
}

// Block sizes from 1 to 8192: vector widths and their neighbours, the
// stretch length, and each side of the shortest feedback line, the
// shortest tap and the smallest diffuser of this engine.
std::vector<std::int32_t> Schedule(const Corvalen& e)
{
    std::vector<std::int32_t> sizes{1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 255, 256, 257, 511, 512, 513, 8192};
    const Inspection view = e.Inspect();
    for (std::int32_t length :
         {Shortest(view.tuned.lineLengths), Shortest(view.tuned.tapLengths), SmallestDiffuser(view)})
        for (std::int32_t d : {-1, 0, 1, 2 * length - 1, 2 * length + 1})
            sizes.push_back(std::clamp(length + d, 1, 8192));
    return sizes;
}

// Hostile input through the block path in the blocks of Schedule, against
// one Do per frame on a twin engine: the same output and the same memories.
void ExpectScheduleMatchesFrames(Corvalen& block, Corvalen& reference, std::uint32_t seed)
{
    const std::vector<std::int32_t> sizes = Schedule(block);
    std::size_t total = 0;
    for (std::int32_t n : sizes)
        total += n;
    const Stereo in = HostileInput(total, seed);
    Stereo a(total), b(total);
    std::size_t at = 0;
    for (std::int32_t n : sizes) {
        block.PerformDSPLoop(&in.left[at], &in.right[at], &a.left[at], &a.right[at], n);
        at += n;
    }
    FrameByFrame(reference, in.left.data(), in.right.data(), b.left.data(), b.right.data(), total);

    EXPECT_EQ(FirstDifference(a.left, b.left), -1);
    EXPECT_EQ(FirstDifference(a.right, b.right), -1);
    EXPECT_EQ(StateDifference(block, reference), "");
}


const std::int32_t kRates[] = {8000, 44100, 96000, 384000};

struct SettingCase {
    std::string name;
    Setting setting;
    std::int32_t rate;
    const Stages* stages;
};

void PrintTo(const SettingCase& c, std::ostream* out)
{
    *out << c.setting.name << " at " << c.rate << " Hz, stages " << StagesName(c.stages) << ", values";
    for (float v : c.setting.values)
        *out << " " << v;
    if (c.setting.smallRooms)
        *out << ", small rooms";
}

std::vector<SettingCase> SettingCases()
{
    std::vector<SettingCase> all;
    for (const Setting& setting : Settings())
        for (std::int32_t rate : kRates)
            for (const Stages* stages : AllStages())
                all.push_back({setting.name + "_" + std::to_string(rate) + "_" + StagesName(stages), setting, rate,
                               stages});
    return all;
}

class BlockPathEqualsDo : public testing::TestWithParam<SettingCase> {};

TEST_P(BlockPathEqualsDo, SameOutputAndSameMemories)
{
    const SettingCase& c = GetParam();
    Corvalen block(c.rate), reference(c.rate);
    block.UseStages(c.stages);
    Apply(block, c.setting);
    Apply(reference, c.setting);

    ExpectScheduleMatchesFrames(block, reference, static_cast<std::uint32_t>(c.rate) ^ 0x5eed);
}

INSTANTIATE_TEST_SUITE_P(Settings, BlockPathEqualsDo, testing::ValuesIn(SettingCases()), test::NameField());


struct HostCase {
    std::string name;
    std::int32_t rate;
    const Stages* stages;
    Buffers buffers;
};

void PrintTo(const HostCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, stages " << StagesName(c.stages) << ", buffers "
         << kBufferNames[static_cast<int>(c.buffers)];
}

std::vector<HostCase> HostCases()
{
    std::vector<HostCase> all;
    for (std::int32_t rate : kRates)
        for (const Stages* stages : AllStages())
            for (Buffers buffers : {Buffers::Separate, Buffers::InPlace, Buffers::Crossed})
                all.push_back({std::to_string(rate) + "_" + StagesName(stages) + "_" +
                                   kBufferNames[static_cast<int>(buffers)],
                               rate, stages, buffers});
    return all;
}

class HostBlocks : public testing::TestWithParam<HostCase> {};

// What a host does: random block sizes, buffers that are also the inputs
// (each output over its own input, or crossed over the other channel's),
// and parameters moved between blocks, lengths jumping at once.
TEST_P(HostBlocks, RandomSplitsAndParameterChangesMatchDo)
{
    const auto& [name, rate, stages, buffers] = GetParam();
    Corvalen block(rate), reference(rate);
    block.UseStages(stages);
    Apply(block, kProgram);
    Apply(reference, kProgram);

    std::uint32_t seed = static_cast<std::uint32_t>(rate) * 31u + static_cast<std::uint32_t>(buffers);
    const float extremes[] = {0.0f, 1.0f, 0.5f, 0.01f, 0.99f, -1.0f, 2.0f, kNaN};
    std::size_t frames = 0;
    for (int b = 0; b < 60; ++b) {
        // Mostly small blocks, now and then up to 8192 frames.
        const std::uint32_t r = Next(seed);
        const std::int32_t n = 1 + static_cast<std::int32_t>(r % 8 == 0 ? (r >> 8) % 8192 : (r >> 8) % 700);
        Stereo in = HostileInput(n, Next(seed));
        Stereo expected(n);
        FrameByFrame(reference, in.left.data(), in.right.data(), expected.left.data(), expected.right.data(), n);

        const Stereo out = ProcessInto(block, in, buffers);
        ASSERT_EQ(FirstDifference(out.left, expected.left), -1) << "block " << b << " of " << n << " frames";
        ASSERT_EQ(FirstDifference(out.right, expected.right), -1) << "block " << b << " of " << n << " frames";
        frames += n;

        const int parameter = static_cast<int>(Next(seed) % 8);
        const float value = Next(seed) % 2 ? extremes[Next(seed) % 8] : static_cast<float>(Next(seed) % 1000) / 999.0f;
        block.SetParameterValue(parameter, value);
        reference.SetParameterValue(parameter, value);
    }
    EXPECT_EQ(StateDifference(block, reference), "");
    EXPECT_GT(frames, 0u);
}

INSTANTIATE_TEST_SUITE_P(Hosts, HostBlocks, testing::ValuesIn(HostCases()), test::NameField());

// Memories holding values near the largest float, of either sign, so that
// sums overflow to infinity in every stage that guards what it stores. The
// block path must zero exactly what Do zeroes, also where it tests a whole
// vector at once and guards only the vectors that fail.
struct Filling {
    std::string name;
    void (*fill)(const Inspection& view, std::uint32_t seed);
};

void FillHuge(const Memory& memory, std::uint32_t& seed)
{
    float* const values = Writable(memory);
    for (std::int32_t k = 0; k < memory.size; ++k) {
        const std::uint32_t r = Next(seed);
        values[k] = r % 4 == 0 ? static_cast<float>(static_cast<std::int32_t>(r)) / 2147483648.0f
                               : (r & 0x100 ? 3.4e38f : -3.4e38f);
    }
}

const Filling kFillings[] = {
    {"feedback_lines",
     [](const Inspection& view, std::uint32_t seed) {
         for (const Memory& line : view.lines)
             FillHuge(line, seed);
     }},
    {"tap_line", [](const Inspection& view, std::uint32_t seed) { FillHuge(view.tapLine, seed); }},
    {"input_diffuser", [](const Inspection& view, std::uint32_t seed) { FillHuge(view.inputDiffuser.memory, seed); }},
    {"output_chains",
     [](const Inspection& view, std::uint32_t seed) {
         for (int i = 0; i < 3; ++i) {
             FillHuge(view.leftChain[i].memory, seed);
             FillHuge(view.rightChain[i].memory, seed);
         }
     }},
    {"damper_states",
     [](const Inspection& view, std::uint32_t seed) {
         FillHuge(view.inputDamper.memory, seed);
         for (const Element& damper : view.lineDampers)
             FillHuge(damper.memory, seed);
     }},
};

struct FillCase {
    std::string name;
    Filling filling;
    const Stages* stages;
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << "huge values in the " << c.filling.name << ", stages " << StagesName(c.stages);
}

std::vector<FillCase> FillCases()
{
    std::vector<FillCase> all;
    for (const Filling& filling : kFillings)
        for (const Stages* stages : AllStages())
            all.push_back({filling.name + "_" + StagesName(stages), filling, stages});
    return all;
}

class HugeMemories : public testing::TestWithParam<FillCase> {};

TEST_P(HugeMemories, GuardedLikeDo)
{
    const FillCase& c = GetParam();
    Corvalen block(44100), reference(44100);
    block.UseStages(c.stages);
    Apply(block, kProgram);
    Apply(reference, kProgram);
    c.filling.fill(block.Inspect(), 99);
    c.filling.fill(reference.Inspect(), 99);

    ExpectScheduleMatchesFrames(block, reference, 17);
}

INSTANTIATE_TEST_SUITE_P(Fillings, HugeMemories, testing::ValuesIn(FillCases()), test::NameField());

TEST(BlockPath, ZeroFramesChangeNothing)
{
    Corvalen e(44100), untouched(44100);
    Apply(e, kProgram);
    Apply(untouched, kProgram);
    const Stereo in = HostileInput(3000, 7);
    Stereo out(3000);
    e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 3000);
    untouched.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 3000);
    e.PerformDSPLoop(in.left.data(), in.right.data(), out.left.data(), out.right.data(), 0);
    EXPECT_EQ(StateDifference(e, untouched), "");
}

} // namespace
