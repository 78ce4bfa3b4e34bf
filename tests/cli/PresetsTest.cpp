// The fit and the factory presets on the command line: corvalen fit
// reaches targets real rooms have and says plainly when one is out of
// reach; the figures each preset carries (its LV2 comment, the README) are
// what it measures; render --preset starts from one.

#include "tests/cli/ToolRun.h"

#include "cli/Fit.h"
#include "cli/RoomResponse.h"
#include "cli/SoundFile.h"
#include "analysis/DecayAnalysis.h"
#include "analysis/SoundMeasures.h"
#include "analysis/Spectrum.h"
#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "response/RoomResponse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace corvalen::cli::test {
namespace {

// The "gives:" line of corvalen fit: the figure after a label ("T30 ").
double Given(const std::string& out, const std::string& label)
{
    const std::size_t line = out.find("gives:");
    const std::size_t at = out.find(label, line);
    return line == std::string::npos || at == std::string::npos ? std::nan("") : std::strtod(out.c_str() + at + label.size(), nullptr);
}

std::vector<std::string> Words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

struct FitCase {
    const char* label;
    double t30, edt, c80;
};

void PrintTo(const FitCase& c, std::ostream* out) { *out << c.label; }

class Fit : public ::testing::TestWithParam<FitCase> {};

// Within 5 % in T30, 10 % in EDT and 1.5 dB in C80 of rooms of each kind,
// and the settings it prints give the figures it prints.
TEST_P(Fit, ReachesTheFiguresOfRealRooms)
{
    const FitCase& c = GetParam();
    Scratch scratch;
    const ToolResult fit = scratch.Run({"fit", "--t30", std::to_string(c.t30), "--edt", std::to_string(c.edt), "--c80", std::to_string(c.c80)});
    ASSERT_EQ(fit.status, 0) << fit.err;
    EXPECT_EQ(fit.out.find("out of reach"), std::string::npos) << fit.out;
    EXPECT_NEAR(Given(fit.out, "T30 "), c.t30, 0.05 * c.t30) << fit.out;
    EXPECT_NEAR(Given(fit.out, "EDT "), c.edt, 0.10 * c.edt) << fit.out;
    EXPECT_NEAR(Given(fit.out, "C80 "), c.c80, 1.5) << fit.out;

    // The settings as printed, rounded as they are, give what it says.
    RoomSetting printed;
    const std::string line = fit.out.substr(fit.out.find("settings: "));
    printed.size = std::strtod(line.c_str() + line.find("--size ") + 7, nullptr);
    printed.time = std::strtod(line.c_str() + line.find("--time ") + 7, nullptr);
    printed.damp = std::strtod(line.c_str() + line.find("--damp ") + 7, nullptr);
    printed.inputBw = std::strtod(line.c_str() + line.find("--input-bw ") + 11, nullptr);
    printed.early = std::strtod(line.c_str() + line.find("early=") + 6, nullptr);
    printed.tail = std::strtod(line.c_str() + line.find("tail=") + 5, nullptr);
    printed.smallRooms = line.substr(0, line.find('\n')).find("--small-rooms") != std::string::npos;
    const RoomFigures measured = MeasureRoom(printed.ToSettings());
    ASSERT_TRUE(measured.t30 && measured.edt && measured.c80);
    EXPECT_NEAR(*measured.t30, Given(fit.out, "T30 "), 0.006);
    EXPECT_NEAR(*measured.edt, Given(fit.out, "EDT "), 0.006);
    EXPECT_NEAR(*measured.c80, Given(fit.out, "C80 "), 0.06);
}

INSTANTIATE_TEST_SUITE_P(Rooms, Fit,
    ::testing::Values(FitCase{"Booth", 0.4, 0.35, 12.0}, FitCase{"Studio", 1.2, 1.1, 1.0}, FitCase{"Hall", 2.5, 2.5, -5.0},
                      FitCase{"Cathedral", 8.0, 7.5, -9.0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(FitOutOfReach, SaysSoWithTheClosest)
{
    Scratch scratch;
    const ToolResult tooShort = scratch.Run({"fit", "--t30", "0.08"});
    ASSERT_EQ(tooShort.status, 0) << tooShort.err;
    EXPECT_NE(tooShort.out.find("out of reach: T30 0.08 s is shorter than any room Corvalen makes; the closest is"), std::string::npos)
        << tooShort.out;

    // A slow start and a quick end: no diffusion of Corvalen's gives both.
    const ToolResult edt = scratch.Run({"fit", "--t30", "0.5", "--edt", "3"});
    ASSERT_EQ(edt.status, 0) << edt.err;
    EXPECT_NE(edt.out.find("out of reach: EDT 3.00 s does not go with T30 0.50 s"), std::string::npos) << edt.out;
    EXPECT_EQ(edt.out.find("shorter than any room"), std::string::npos) << "a trade, not the floor\n" << edt.out;
}

TEST(FitUsage, BadTargetsAreUsageErrors)
{
    Scratch scratch;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"fit"}, {"fit", "--t30", "0"}, {"fit", "--t30", "two"}, {"fit", "--t30", "2", "--c80", "loud"},
             {"fit", "--t30", "2", "--c80", "99"}, {"fit", "--t30", "2", "--damp", "120"}, {"fit", "--t30", "2", "--size", "0.5m"}}) {
        const ToolResult r = scratch.Run(args);
        EXPECT_EQ(r.status, 2) << args.back() << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find("corvalen:"), std::string::npos) << r.err;
    }
    const ToolResult help = scratch.Run({"fit", "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--bass-ratio"), std::string::npos) << help.out;
}

// What the table says of each preset (and so its LV2 comment and the
// README) is what it gives.
TEST(FactoryPresetFigures, AreWhatEachMeasures)
{
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        const FactoryPreset& preset = FactoryPresetAt(p);
        SCOPED_TRACE(preset.name);
        const RoomFigures f = MeasureRoom(FactoryPresetSettings(p), true);
        ASSERT_TRUE(f.t30 && f.edt && f.c80 && f.bassRatio);
        EXPECT_NEAR(*f.t30, preset.t30, 0.006 + 0.001 * preset.t30);
        EXPECT_NEAR(*f.edt, preset.edt, 0.006 + 0.001 * preset.edt);
        EXPECT_NEAR(*f.c80, preset.c80, 0.06);
        EXPECT_NEAR(*f.bassRatio, preset.bassRatio, 0.006);
    }
}

// The energy of a response between two frequencies, both sides summed, in
// dB, bins weighted so that an impulse of unit gain gives the same at any
// length.
double BandDb(const analysis::Audio& response, double lowHz, double highHz)
{
    double energy = 0.0;
    for (const std::vector<float>& channel : response.channels) {
        const analysis::PowerSpectrum spectrum = analysis::MeasurePowerSpectrum(channel, response.sampleRate);
        const double frames = 2.0 * static_cast<double>(spectrum.power.size() - 1);
        for (std::size_t k = spectrum.Bin(lowHz); k <= spectrum.Bin(highHz); ++k)
            energy += 2.0 * spectrum.power[k] / frames;
    }
    return 10.0 * std::log10(energy);
}

// Loudness as the energy within 200 Hz to 5 kHz: the band a listener
// judges it by, free of the lows a room swells and the highs it damps.
double MidbandDb(const analysis::Audio& response)
{
    return BandDb(response, 200.0, 5000.0);
}

// The 16 kHz octave's energy over the 1 kHz octave's.
double HighsOverMidDb(const analysis::Audio& response)
{
    return BandDb(response, 16000.0 / std::sqrt(2.0), std::min(16000.0 * std::sqrt(2.0), response.sampleRate / 2.0)) -
           BandDb(response, 1000.0 / std::sqrt(2.0), 1000.0 * std::sqrt(2.0));
}

// The share of a stereo response's energy in its side, (L - R) / 2, against
// its mid, (L + R) / 2: 0 for one sound on both sides, a half for sides
// that have nothing in common, more where they oppose, as a widened room's
// do. What a listener hears as width.
double SideShare(const analysis::Audio& response)
{
    double mid = 0.0, side = 0.0;
    for (std::size_t n = 0; n < response.Frames(); ++n) {
        const double l = response.channels[0][n], r = response.channels[1][n];
        mid += (l + r) * (l + r);
        side += (l - r) * (l - r);
    }
    return side / (mid + side);
}

analysis::Audio Respond(const Settings& settings)
{
    std::optional<analysis::Audio> r = response::RenderRoomResponse(settings, kMeasureRate, response::ImpulseTail(), [] { return false; });
    if (!r)
        throw std::bad_alloc();
    return *std::move(r);
}

// What a preset sounds like on a mix: its loudness, dry and wet together
// and each alone, how wide and how bright it is.
struct PresetSound {
    double wholeDb;
    double dryDb;
    double wetDb;
    double sideShare;
    double highsDb;
};

PresetSound SoundOf(int p)
{
    const Settings& settings = FactoryPresetSettings(p);
    Settings dry = settings;
    dry.values[kWetLevel] = 0.0f; // off
    Settings wet = settings;
    wet.values[kDryLevel] = 0.0f;
    const analysis::Audio wetResponse = Respond(wet);
    return {MidbandDb(Respond(settings)), MidbandDb(Respond(dry)), MidbandDb(wetResponse), SideShare(wetResponse), HighsOverMidDb(wetResponse)};
}

bool Says(const char* text, std::string_view word)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(word) != std::string::npos;
}

// Choosing a preset never jumps the level of the mix: every one within
// 3 dB of every other, dry and wet together; those said to be a breath of
// room, close or dry keep the wet under the dry; a wide one is wider than
// any other; a hall's highs fall
// away; a bright one has more highs than the middle preset, a dark one
// fewer. All measured at once, so that a failure shows the whole table.
TEST(FactoryPresetSounds, AreLevelMatchedAndTrueToTheirNames)
{
    std::vector<PresetSound> sounds(kNumFactoryPresets);
    for (int p = 0; p < kNumFactoryPresets; ++p)
        sounds[p] = SoundOf(p);
    std::ostringstream table;
    for (int p = 0; p < kNumFactoryPresets; ++p)
        table << FactoryPresetAt(p).name << ": whole " << sounds[p].wholeDb << " dB, wet over dry "
              << sounds[p].wetDb - sounds[p].dryDb << " dB, side " << sounds[p].sideShare << ", 16 kHz over 1 kHz "
              << sounds[p].highsDb << " dB\n";

    const auto [quietest, loudest] = std::minmax_element(sounds.begin(), sounds.end(),
                                                         [](const PresetSound& a, const PresetSound& b) { return a.wholeDb < b.wholeDb; });
    EXPECT_LE(loudest->wholeDb - quietest->wholeDb, 3.0)
        << FactoryPresetAt(static_cast<int>(loudest - sounds.begin())).name << " over "
        << FactoryPresetAt(static_cast<int>(quietest - sounds.begin())).name;

    std::vector<double> highs;
    for (const PresetSound& sound : sounds)
        highs.push_back(sound.highsDb);
    std::nth_element(highs.begin(), highs.begin() + static_cast<std::ptrdiff_t>(highs.size() / 2), highs.end());
    const double middle = highs[highs.size() / 2];

    for (int p = 0; p < kNumFactoryPresets; ++p) {
        const FactoryPreset& preset = FactoryPresetAt(p);
        if (Says(preset.character, "bright")) {
            EXPECT_GT(sounds[p].highsDb, middle) << preset.name << ": " << preset.character;
        }
        if (Says(preset.character, "dark")) {
            EXPECT_LT(sounds[p].highsDb, middle) << preset.name << ": " << preset.character;
        }
        if (Says(preset.character, "a breath") || Says(preset.character, "close") || Says(preset.character, " dry")) {
            EXPECT_LT(sounds[p].wetDb, sounds[p].dryDb) << preset.name << ": " << preset.character;
        }
        if (Says(preset.name, "wide")) {
            for (int q = 0; q < kNumFactoryPresets; ++q) {
                if (!Says(FactoryPresetAt(q).name, "wide")) {
                    EXPECT_GT(sounds[p].sideShare, sounds[q].sideShare + 0.03) << preset.name << " beside " << FactoryPresetAt(q).name;
                }
            }
        }
        if (FactoryPresetGroup(p) == "Hall") {
            EXPECT_LE(sounds[p].highsDb, 3.0) << preset.name << ": the air of a hall takes its highs";
        }
    }
    if (HasFailure())
        std::cout << table.str();
}

// info --presets prints every preset with what it measures, one a line.
TEST(FactoryPresetFigures, InfoPrintsThemAsMeasured)
{
    Scratch scratch;
    const ToolResult info = scratch.Run({"info", "--presets"});
    ASSERT_EQ(info.status, 0) << info.err;
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        const FactoryPreset& preset = FactoryPresetAt(p);
        const std::string name = std::string(" ") + preset.name + " ";
        const std::size_t at = info.out.find(name);
        ASSERT_NE(at, std::string::npos) << info.out;
        const std::vector<std::string> w = Words(info.out.substr(at + name.size(), info.out.find('\n', at) - at));
        ASSERT_GE(w.size(), 7u);
        EXPECT_NEAR(std::stod(w[0]), preset.t30, 0.006 + 0.001 * preset.t30) << preset.name;
        EXPECT_NEAR(std::stod(w[2]), preset.edt, 0.006 + 0.001 * preset.edt) << preset.name;
        EXPECT_NEAR(std::stod(w[4]), preset.c80, 0.06) << preset.name;
        EXPECT_NEAR(std::stod(w[6]), preset.bassRatio, 0.006) << preset.name;
    }
}

// render --preset is the preset, with the parameters given changing it;
// a name no preset has is a usage error that names where they are listed.
TEST(RenderPreset, StartsFromThePresetAndTakesParametersOverIt)
{
    Scratch scratch;
    const ToolResult byName = scratch.Run({"ir", "a.wav", "--seconds", "1", "--preset", "drum room", "-q"});
    ASSERT_EQ(byName.status, 0) << byName.err;
    const ToolResult other = scratch.Run({"ir", "b.wav", "--seconds", "1", "--preset", "Vocal Booth", "-q"});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(ReadAudio(scratch.Path("a.wav")).channels, ReadAudio(scratch.Path("b.wav")).channels);

    const ToolResult dryOff = scratch.Run({"ir", "c.wav", "--rate", "48000", "--preset", "Drum Room", "--dry", "-90dB", "--wet", "0dB", "-q"});
    ASSERT_EQ(dryOff.status, 0) << dryOff.err;
    const RoomFigures f = MeasureRoom(ReadAudio(scratch.Path("c.wav")));
    const FactoryPreset& drums = FactoryPresetAt(FindFactoryPreset("Drum Room"));
    ASSERT_TRUE(f.t30);
    EXPECT_NEAR(*f.t30, drums.t30, 0.01);

    const ToolResult unknown = scratch.Run({"ir", "d.wav", "--preset", "Plate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("corvalen info --presets"), std::string::npos) << unknown.err;
}

} // namespace
} // namespace corvalen::cli::test
