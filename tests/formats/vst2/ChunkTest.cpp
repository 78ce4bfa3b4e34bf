// The state as hosts save it: bank and program chunks of the built module,
// loaded by path through its exported entry. A chunk gives back the sound it
// was saved with in a fresh instance; anything else is refused and changes
// nothing at all.

#include "hosts/vst2/Host.h"
#include "core/StateBlob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

const char* const kModule = CORVALEN_MODULE_PATH;
// The noise fills the first 2000 frames, which leaves 6192 for the tail.
constexpr int kFrames = 8192;

// A noise burst and its tail, through blocks of uneven size.
std::vector<float> Render(vst2::Effect& fx)
{
    std::vector<float> inL(kFrames), inR(kFrames), outL(kFrames), outR(kFrames);
    // A fixed seed and arithmetic that wraps at 32 bits give the same noise on each call, so two
    // renders can be compared sample for sample.
    std::uint32_t seed = 7;
    for (int i = 0; i < 2000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits fit a float exactly and scale to -0.5 up to just under 0.5. The right
        // channel uses the low 16 bits, so the two inputs differ.
        inL[i] = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        inR[i] = 0.5f - static_cast<float>(seed & 0xffff) / 65536.0f;
    }
    const int blocks[] = {512, 17, 1, 300};
    // One round of the four sizes is 830 frames. Nine rounds reach 7470, then 512, 17 and 1 leave
    // 192, to which the min cuts the last block of 300.
    for (int done = 0, k = 0; done < kFrames; ++k) {
        const int n = std::min(blocks[k % 4], kFrames - done);
        float* inputs[2] = {inL.data() + done, inR.data() + done};
        float* outputs[2] = {outL.data() + done, outR.data() + done};
        fx.processReplacing(inputs, outputs, n);
        done += n;
    }
    // Left followed by right in one vector, so a single comparison covers both channels.
    outL.insert(outL.end(), outR.begin(), outR.end());
    return outL;
}

// The order matters: a new rate takes effect at the resume that follows it.
void Start(vst2::Effect& fx, float rate)
{
    fx.setSampleRate(rate);
    fx.resume();
}

// Settings whose sound no list of eight values restores: the room set while
// another reverb time was in force, then the time changed.
void Configure(vst2::Effect& fx)
{
    fx.setProgram(5);
    fx.setProgramName("Long hall");
    fx.setProgram(9);
    fx.setProgramName("Plate-ish");
    // The room is set to 0.8 while the time is 0.45, and only then does the time go to 0.2.
    // Reading the parameters back shows 0.8 and 0.2, with no trace of the 0.45.
    fx.setParameter(1, 0.45f);
    fx.setParameter(0, 0.8f);
    fx.setParameter(1, 0.2f);
    const float others[] = {0.15f, 0.95f, 0.85f, 0.7f, 0.4f, 0.9f};
    for (int i = 2; i < 8; ++i)
        fx.setParameter(i, others[i - 2]);
}

// What a host can read of an instance, the sound included.
struct Seen {
    std::vector<float> values;
    std::vector<std::string> names;
    int program;
    std::vector<float> sound;
    // Compares the floats exactly, without a tolerance: one differing sample makes two instances
    // unequal.
    bool operator==(const Seen&) const = default;
};

// GoogleTest calls this when a comparison fails. The sound is left out, as it would add 16384
// numbers to the message.
void PrintTo(const Seen& s, std::ostream* os)
{
    *os << "program " << s.program << ", names";
    for (const std::string& n : s.names)
        *os << " '" << n << "'";
    *os << ", values";
    for (float v : s.values)
        *os << " " << v;
}

// Reads everything first, then renders between two suspend and resume pairs. The comparisons count
// on each pair giving the engine the same starting point, so that no earlier tail runs into the
// burst and a later render does not hear this one.
Seen Look(vst2::Effect& fx)
{
    Seen seen;
    for (int i = 0; i < 8; ++i)
        seen.values.push_back(fx.parameter(i));
    for (int p = 0; p < 16; ++p)
        seen.names.push_back(fx.programNameIndexed(p).text);
    seen.program = fx.program();
    fx.suspend();
    fx.resume();
    seen.sound = Render(fx);
    fx.suspend();
    fx.resume();
    return seen;
}

class ChunkAtRate : public ::testing::TestWithParam<float> {};

TEST_P(ChunkAtRate, BankChunkGivesAFreshInstanceTheSameSound)
{
    vst2::Effect saved(kModule);
    Start(saved, GetParam());
    Configure(saved);
    const Bytes bank = saved.chunk(false);
    ASSERT_EQ(bank.size(), corvalen::kBankStateSize);

    vst2::Effect reopened(kModule);
    Start(reopened, GetParam());
    EXPECT_EQ(reopened.setChunk(bank, false), 1);
    const Seen original = Look(saved);
    EXPECT_EQ(Look(reopened), original);
    // The host sees the stored name followed by the program's number counted from one, so index 5
    // ends in 6.
    EXPECT_EQ(original.names[5], "Long hall 6");
    // Saving again must give the same bytes, even after Look has suspended, resumed and rendered.
    EXPECT_EQ(reopened.chunk(false), bank);
    // The parameters alone would not have done it.
    vst2::Effect replayed(kModule);
    Start(replayed, GetParam());
    // Index order sets the room first, under the time a fresh instance starts with rather than
    // 0.45, so the sound has to differ although all eight values agree.
    for (int i = 0; i < 8; ++i)
        replayed.setParameter(i, original.values[i]);
    EXPECT_NE(Render(replayed), original.sound);
}

TEST_P(ChunkAtRate, ProgramChunkBecomesTheCurrentProgram)
{
    vst2::Effect saved(kModule);
    Start(saved, GetParam());
    Configure(saved);
    const Bytes program = saved.chunk(true);
    ASSERT_EQ(program.size(), corvalen::kProgramStateSize);

    vst2::Effect reopened(kModule);
    Start(reopened, GetParam());
    // The chunk was saved from program 9 but lands in whichever program is current, here 2. The
    // name moves with it and takes the new place's number, 3.
    reopened.setProgram(2);
    EXPECT_EQ(reopened.setChunk(program, true), 1);
    EXPECT_EQ(reopened.program(), 2);
    EXPECT_EQ(reopened.programName(), "Plate-ish 3");
    EXPECT_EQ(Render(reopened), Look(saved).sound);
    // The values went into the program too: changing away and back gives them.
    reopened.setProgram(0);
    reopened.setProgram(2);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(reopened.parameter(i), saved.parameter(i)) << i;
}

// The chunk holds settings, not samples: saved at one rate, it sounds in an
// instance at another as the saving instance does once moved to that rate.
TEST_P(ChunkAtRate, BankChunkFromAnotherRate)
{
    vst2::Effect saved(kModule);
    Start(saved, 44100.0f);
    Configure(saved);
    // Taken before the move to the other rate, so the chunk comes from an instance running at
    // 44100.
    const Bytes bank = saved.chunk(false);
    saved.suspend();
    Start(saved, GetParam());

    vst2::Effect reopened(kModule);
    Start(reopened, GetParam());
    EXPECT_EQ(reopened.setChunk(bank, false), 1);
    EXPECT_EQ(Look(reopened), Look(saved));
}

INSTANTIATE_TEST_SUITE_P(Rates, ChunkAtRate, ::testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

// A valid bank chunk with one field changed and its checksum made good
// again, so that the field's own check is what refuses it.
Bytes Forged(Bytes chunk, std::size_t offset, std::uint32_t word)
{
    // Words are stored lowest byte first: 0x3fc00000 is written as 00 00 c0 3f.
    for (int i = 0; i < 4; ++i)
        chunk[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
    // Computed after the word is in place, since the checksum, kept at byte 16, has to match the
    // changed bytes.
    const std::uint32_t crc = corvalen::StateChecksum(chunk.data(), chunk.size());
    for (int i = 0; i < 4; ++i)
        chunk[16 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
    return chunk;
}

constexpr std::size_t kBankPrograms = 24;                 // after the header and the current program
// The settings in force close the bank: eight 4-byte values in parameter order, then the tap
// decay's kind at 32 and its time at 36.
constexpr std::size_t kBankLive = corvalen::kBankStateSize - 40;
constexpr std::uint32_t kNaN = 0x7fc00000u;

struct BadChunk {
    const char* name;
    bool isPreset;
    // Gets both valid chunks, so a case can damage either one or hand it over under the wrong
    // scope. The lambdas capture nothing, which lets them convert to this plain pointer.
    Bytes (*make)(const Bytes& bank, const Bytes& program);
};

// Cases that go through Forged carry a matching checksum and test one field's check; those that
// edit or cut the bytes directly do not renew it. As floats, 0x3fc00000 is 1.5 and 0x80000000 is
// -0.0.
const BadChunk kBadChunks[] = {
    {"empty", false, [](const Bytes&, const Bytes&) { return Bytes{}; }},
    {"shorter_than_a_header", false, [](const Bytes& b, const Bytes&) { return Bytes(b.begin(), b.begin() + 19); }},
    {"header_alone", false, [](const Bytes& b, const Bytes&) { return Bytes(b.begin(), b.begin() + 20); }},
    {"one_byte_short", false, [](const Bytes& b, const Bytes&) { return Bytes(b.begin(), b.end() - 1); }},
    {"one_byte_long", false, [](const Bytes& b, const Bytes&) { Bytes c = b; c.push_back(0); return c; }},
    {"a_megabyte", false, [](const Bytes&, const Bytes&) { return Bytes(1 << 20, 0x5a); }},
    {"another_magic", false, [](const Bytes& b, const Bytes&) { Bytes c = b; c[0] = 'X'; return c; }},
    {"version_2_with_the_length_of_1", false, [](const Bytes& b, const Bytes&) { return Forged(b, 4, 2); }},
    {"version_3", false, [](const Bytes& b, const Bytes&) { return Forged(b, 4, 3); }},
    {"version_0", false, [](const Bytes& b, const Bytes&) { return Forged(b, 4, 0); }},
    {"length_says_more", false, [](const Bytes& b, const Bytes&) { return Forged(b, 8, 961); }},
    {"length_says_4GB", false, [](const Bytes& b, const Bytes&) { return Forged(b, 8, 0xffffffffu); }},
    {"unknown_scope", false, [](const Bytes& b, const Bytes&) { return Forged(b, 12, 2); }},
    {"bank_handed_as_program", true, [](const Bytes& b, const Bytes&) { return b; }},
    {"program_handed_as_bank", false, [](const Bytes&, const Bytes& p) { return p; }},
    {"checksum_wrong", false, [](const Bytes& b, const Bytes&) { Bytes c = b; c[16] ^= 1; return c; }},
    {"one_value_bit_flipped", false, [](const Bytes& b, const Bytes&) { Bytes c = b; c[kBankLive + 2] ^= 4; return c; }},
    {"current_program_16", false, [](const Bytes& b, const Bytes&) { return Forged(b, 20, 16); }},
    {"current_program_negative", false, [](const Bytes& b, const Bytes&) { return Forged(b, 20, 0xffffffffu); }},
    {"name_with_bytes_after_its_end", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankPrograms + 32 + 20, 0x41004100u); }},
    {"time_not_a_number", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankLive + 4, kNaN); }},
    {"damping_above_one", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankLive + 8, 0x3fc00000u); }},
    {"bandwidth_negative_zero", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankLive + 12, 0x80000000u); }},
    {"program_damping_not_a_number", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankPrograms + 8, kNaN); }},
    {"tap_decay_of_unknown_kind", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankLive + 32, 2); }},
    {"tap_decay_as_built_with_a_time", false, [](const Bytes& b, const Bytes&) {
         // Kind 0 and a time of 0.5 are refused as a pair. The outer call renews the checksum over
         // both changes.
         return Forged(Forged(b, kBankLive + 32, 0), kBankLive + 36, 0x3f000000u);
     }},
    {"tap_decay_time_not_a_number", false, [](const Bytes& b, const Bytes&) { return Forged(b, kBankLive + 36, kNaN); }},
};

void PrintTo(const BadChunk& c, std::ostream* os) { *os << c.name; }

class BadChunks : public ::testing::TestWithParam<BadChunk> {};

TEST_P(BadChunks, AreRefusedAndChangeNothing)
{
    vst2::Effect source(kModule);
    Configure(source);
    const Bytes chunk = GetParam().make(source.chunk(false), source.chunk(true));

    vst2::Effect fx(kModule);
    Start(fx, 48000.0f);
    fx.setProgram(3);
    fx.setProgramName("Mine");
    // Time before room, so the sound depends on the order of the sets and not just on the values.
    fx.setParameter(1, 0.6f);
    fx.setParameter(0, 0.3f);
    const Bytes bankBefore = fx.chunk(false);
    const Bytes programBefore = fx.chunk(true);
    EXPECT_EQ(fx.setChunk(chunk, GetParam().isPreset), 0);
    EXPECT_EQ(fx.chunk(false), bankBefore);
    EXPECT_EQ(fx.chunk(true), programBefore);

    // A twin given the same calls except the refused chunk. Comparing their sound would catch a
    // change in the engine that the saved bytes do not show, so both lists of calls must stay
    // alike.
    vst2::Effect untouched(kModule);
    Start(untouched, 48000.0f);
    untouched.setProgram(3);
    untouched.setProgramName("Mine");
    untouched.setParameter(1, 0.6f);
    untouched.setParameter(0, 0.3f);
    EXPECT_EQ(Look(fx), Look(untouched));
}

INSTANTIATE_TEST_SUITE_P(Chunks, BadChunks, ::testing::ValuesIn(kBadChunks),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Chunks, ProgramNamesReachTheHostWithoutAProgramChange)
{
    vst2::Effect fx(kModule);
    fx.setProgram(11);
    // Exactly 24 characters, the most a program stores, so no room is left for the number.
    fx.setProgramName("A name of exactly 24 chr");
    fx.setProgram(0);
    for (int p = 0; p < 16; ++p) {
        const vst2::Text indexed = fx.programNameIndexed(p);
        EXPECT_EQ(indexed.result, 1) << p;
        EXPECT_TRUE(indexed.terminated) << p;
        // At most 24 characters and the terminating zero.
        EXPECT_LE(indexed.written, 25) << p;
        EXPECT_EQ(fx.program(), 0);
        fx.setProgram(p);
        EXPECT_EQ(indexed.text, fx.programName()) << p;
        // Back to program 0, which the next round's check of the current program relies on.
        fx.setProgram(0);
    }
    // The number keeps its place: the name gives way to it.
    EXPECT_EQ(fx.programNameIndexed(11).text, "A name of exactly 24  12");
    // 16 is the first index past the bank. For an index outside it the call returns 0 and leaves
    // the host's buffer unwritten.
    for (int p : {16, -1, 1000}) {
        const vst2::Text outside = fx.programNameIndexed(p);
        EXPECT_EQ(outside.result, 0) << p;
        EXPECT_EQ(outside.written, 0) << p;
    }
}

} // namespace
