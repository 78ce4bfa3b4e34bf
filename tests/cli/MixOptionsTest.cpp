// The mix controls and the dense voice's on the command line: each option
// in the forms of its unit, "off" for a cut, out of range or in the wrong
// unit a usage error naming the range, and the built-in module's alone.

#include "tests/cli/ToolRun.h"

#include "cli/SoundFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvalen::cli::test {
namespace {

// Checks option values by what they do to the sound: the ir command writes an impulse response for
// each set of options, and the responses are read back and compared as alike, different or
// shifted. These shared arguments go into every such response; the low Dry leaves the wet sound to
// compare, and the rate of 48000 Hz makes a millisecond a whole 48 frames. Wrong values go to the
// same command and are judged by exit status and message. The fit and info commands are judged by
// the text they print.
const std::vector<std::string> kResponse = {"--rate", "48000", "--tail", "0.5", "--dry", "-90dB", "-q"};

// Renders one response and returns its samples. A name used again is overwritten, which is fine
// because the file is read back before the call returns. A failed run is reported with EXPECT,
// since ASSERT cannot be used in a function that returns a value.
analysis::Audio Ir(const Scratch& scratch, const std::string& name, std::vector<std::string> options)
{
    std::vector<std::string> args = {"ir", name};
    args.insert(args.end(), kResponse.begin(), kResponse.end());
    args.insert(args.end(), options.begin(), options.end());
    const ToolResult run = scratch.Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadAudio(scratch.Path(name));
}

// Two option lists that must give the same response; an empty one stands for the response with no
// mix option at all.
struct SameSound {
    const char* what;
    std::vector<std::string> a, b;
};

void PrintTo(const SameSound& c, std::ostream* out) { *out << c.what; }

class MixOptionForms : public testing::TestWithParam<SameSound> {};

TEST_P(MixOptionForms, SoundAlike)
{
    Scratch scratch;
    // The two calls may run in either order, so each writes a file of its own.
    ExpectSameSound(Ir(scratch, "a.wav", GetParam().a), Ir(scratch, "b.wav", GetParam().b));
}

// Pairs one value in two spellings, such as 0.15kHz and 150Hz, or a neutral value and no option.
// "OFF" shows that letter case does not matter, and the cuts count as off at 20 Hz and 20 kHz, the
// ends of their ranges. The modulation and bass decay rows turn --dense on, since without it both
// lists could sound alike whatever the values.
INSTANTIATE_TEST_SUITE_P(
    Options, MixOptionForms,
    testing::Values(SameSound{"PredelayInMillisecondsOrSeconds", {"--predelay", "30ms"}, {"--predelay", "0.03s"}},
                    SameSound{"PredelayBare", {"--predelay", "30"}, {"--predelay", "30ms"}},
                    SameSound{"WidthBareOrPercent", {"--width", "120%"}, {"--width", "120"}},
                    SameSound{"HighCutInKilohertz", {"--high-cut", "8kHz"}, {"--high-cut", "8k"}},
                    SameSound{"HighCutInHertz", {"--high-cut", "8000Hz"}, {"--high-cut", "8k"}},
                    SameSound{"LowCutInHertz", {"--low-cut", "150Hz"}, {"--low-cut", "0.15kHz"}},
                    SameSound{"NeutralValuesAreNone", {"--predelay", "0ms", "--width", "100%", "--low-cut", "off", "--high-cut", "OFF"}, {}},
                    SameSound{"CutsOffAtTheirEnds", {"--low-cut", "20Hz", "--high-cut", "20kHz"}, {}},
                    SameSound{"ModulationBareOrPercent", {"--dense", "--modulation", "50%"}, {"--dense", "--modulation", "50"}},
                    SameSound{"BassDecayBareOrFactor", {"--dense", "--bass-decay", "1.3x"}, {"--dense", "--bass-decay", "1.3"}},
                    SameSound{"DenseNeutralValuesAreNone", {"--modulation", "0%", "--bass-decay", "1"}, {}}),
    [](const auto& info) { return std::string(info.param.what); });

// Each control changes the response it is given for, and the shift of a
// pre-delay is exactly its length. The response's impulse is on both
// inputs, a centred source, which the balanced feed feeds as before.
TEST(MixOptions, EachChangesTheResponseAndThePredelayShiftsIt)
{
    Scratch scratch;
    const analysis::Audio neutral = Ir(scratch, "neutral.wav", {});
    // The first list spells out its type so that the type of the whole can be deduced; the braces
    // after it follow.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--predelay", "30ms"}, {"--width", "120%"}, {"--low-cut", "150Hz"}, {"--high-cut", "8kHz"}}) {
        SCOPED_TRACE(options.front());
        // Any sample that differs is enough; how the sound changes is not judged here.
        EXPECT_NE(Ir(scratch, "shaped.wav", options).channels, neutral.channels);
    }
    // Equality here is sample for sample, with no tolerance.
    EXPECT_EQ(Ir(scratch, "centred.wav", {"--balanced-input"}).channels, neutral.channels);
    // At 48000 Hz, 10 ms are 0.01 * 48000 = 480 frames, the shift used below.
    const analysis::Audio late = Ir(scratch, "late.wav", {"--predelay", "10ms"});
    // The pre-delay must not lengthen the file: what is pushed past the end, the last 480 frames
    // of the neutral response, drops out.
    ASSERT_EQ(late.Frames(), neutral.Frames());
    // Starts at frame 480 because the index is unsigned and i - 480 would wrap around below it.
    for (std::size_t c = 0; c < 2; ++c)
        for (std::size_t i = 480; i < late.Frames(); ++i)
            ASSERT_EQ(late.channels[c][i], neutral.channels[c][i - 480]) << "channel " << c << " frame " << i;
}

struct Refused {
    std::vector<std::string> args;
    const char* said; // in the message
};

class MixOptionErrors : public testing::TestWithParam<Refused> {};

TEST_P(MixOptionErrors, AreUsageErrorsThatSayWhy)
{
    Scratch scratch;
    std::vector<std::string> args = {"ir", "x.wav"};
    // Both calls return a reference to the same stored row, so the two iterators belong to one
    // vector.
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    const ToolResult run = scratch.Run(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
}

// Limits are tried from outside, as with 0.4x and 2.5 for a range of 0.5 to 2, and units that
// belong to other options, such as dB for a percentage, must be named as the wrong kind. The rows
// with /nonexistent.so expect a usage error and not a failed load, so the options must be checked
// before the module is opened.
INSTANTIATE_TEST_SUITE_P(Options, MixOptionErrors,
                         testing::Values(Refused{{"--predelay", "600ms"}, "--predelay 600ms is out of range: from 0 to 500 ms"},
                                         Refused{{"--predelay", "2m"}, "--predelay wants a length in milliseconds"},
                                         Refused{{"--width", "151%"}, "from 0 to 150 %"},
                                         Refused{{"--low-cut", "5kHz"}, "--low-cut 5kHz is out of range: from 20 to 1000 Hz"},
                                         Refused{{"--high-cut", "500Hz"}, "from 1000 to 20000 Hz"},
                                         Refused{{"--high-cut", "8s"}, "--high-cut wants a frequency in Hz"},
                                         Refused{{"--width", "off"}, "--width wants a percentage"},
                                         Refused{{"--plugin", "/nonexistent.so", "--low-cut", "150Hz"}, "--low-cut is the built-in module's"},
                                         Refused{{"--modulation", "101%"}, "--modulation 101% is out of range: from 0 to 100 %"},
                                         Refused{{"--modulation", "5dB"}, "--modulation wants a percentage"},
                                         Refused{{"--bass-decay", "2.5"}, "--bass-decay 2.5 is out of range: from 0.5 to 2 x"},
                                         Refused{{"--bass-decay", "0.4x"}, "from 0.5 to 2 x"},
                                         Refused{{"--bass-decay", "1.3s"}, "--bass-decay wants a factor"},
                                         Refused{{"--plugin", "/nonexistent.so", "--dense"}, "--dense is the built-in module's"}));

// fit holds them, measures the room with them and prints them with it; a
// wrong one is the same usage error as in render and ir.
TEST(MixOptions, FitHoldsThemAndPrintsThem)
{
    Scratch scratch;
    // 6k is given and 6000Hz is expected back, so fit prints the value in its own form and not the
    // text typed in.
    const ToolResult run = scratch.Run({"fit", "--t30", "1.2", "--predelay", "20ms", "--high-cut", "6k", "--balanced-input"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The leading space and the closing newline pin these options to the end of the printed line,
    // in this order and with nothing after them.
    EXPECT_NE(run.out.find(" --predelay 20ms --high-cut 6000Hz --balanced-input\n"), std::string::npos) << run.out;
    const ToolResult wrong = scratch.Run({"fit", "--t30", "1.2", "--width", "200%"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--width 200% is out of range: from 0 to 150 %"), std::string::npos) << wrong.err;
}

// The dense voice in place of the design's, and its two controls each
// changing it; Dry off, so that the wet is what differs.
TEST(MixOptions, DenseAndItsControlsChangeTheResponse)
{
    Scratch scratch;
    const analysis::Audio design = Ir(scratch, "design.wav", {});
    const analysis::Audio dense = Ir(scratch, "dense.wav", {"--dense"});
    // Shows that the switch itself has an effect, which the comparisons below cannot tell.
    EXPECT_NE(dense.channels, design.channels);
    // These are set against the dense response and not the design's; otherwise the change of voice
    // alone would make each pass.
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--modulation", "50%"}, {"--bass-decay", "1.3"}, {"--bass-decay", "0.7x"}}) {
        // The value is part of the trace because --bass-decay appears twice.
        SCOPED_TRACE(options.front() + " " + options.back());
        std::vector<std::string> on = {"--dense"};
        on.insert(on.end(), options.begin(), options.end());
        EXPECT_NE(Ir(scratch, "shaped.wav", on).channels, dense.channels);
    }
}

// With the dense voice on, fit reaches a bass ratio through its bass
// decay, and prints the one it chose; one given is held as it is.
TEST(MixOptions, FitReachesABassRatioThroughTheBassDecay)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"fit", "--t30", "2.5", "--bass-ratio", "1.2", "--dense"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Looks for "gives:" first, so that a bass ratio printed earlier, such as the one asked for,
    // is not taken for the result. If either text is missing, the search ends in npos and the next
    // line stops the test.
    const std::size_t gives = run.out.find("bass ratio ", run.out.find("gives:"));
    ASSERT_NE(gives, std::string::npos) << run.out;
    // "bass ratio " is 11 characters long, so the number starts there; stod reads up to the first
    // character that cannot belong to it.
    EXPECT_NEAR(std::stod(run.out.substr(gives + 11)), 1.2, 0.05) << run.out;
    EXPECT_NE(run.out.find(" --dense --bass-decay "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("out of reach"), std::string::npos) << run.out;
    // Searches again from one past the first match, so a second --bass-decay anywhere in the
    // output fails.
    EXPECT_EQ(run.out.find("--bass-decay", run.out.find("--bass-decay") + 1), std::string::npos) << "chosen twice\n" << run.out;

    // No bass ratio is asked for here, and the given 0.8 must come back unchanged.
    const ToolResult held = scratch.Run({"fit", "--t30", "2.5", "--dense", "--bass-decay", "0.8"});
    ASSERT_EQ(held.status, 0) << held.err;
    EXPECT_NE(held.out.find(" --dense --bass-decay 0.8"), std::string::npos) << held.out;
}

TEST(MixOptions, InfoListsThemWithTheirRanges)
{
    Scratch scratch;
    const ToolResult run = scratch.Run({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The runs of spaces are part of the texts, so a change of column widths fails as well. The
    // factor is listed with a multiplication sign, though on the command line it is typed as x.
    for (const char* line : {"--predelay         Pre-delay        0 to 500 ms, default 0",
                             "--width            Width            0 to 150 %, default 100",
                             "--low-cut          Low cut          20 to 1000 Hz, default 20 (off)",
                             "--high-cut         High cut         1000 to 20000 Hz, default 20000 (off)",
                             "--balanced-input   Balanced input   switch",
                             "--dense            Dense            switch",
                             "--modulation       Modulation       0 to 100 %, default 0",
                             "--bass-decay       Bass decay       0.5 to 2 ×, default 1"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
}

} // namespace
} // namespace corvalen::cli::test
