// The LV2 bundle in a real command-line host: lv2file renders a sound file
// through it, and the samples must be the VST 2 module's for the same input,
// bit for bit, at each rate and for values set on its control ports.

#include "tests/formats/dpf/FormatFixture.h"
#include "tests/common/Spectrum.h"

#include "analysis/Audio.h"
#include "analysis/DecayAnalysis.h"
#include "core/FactoryPresets.h"

#include <gtest/gtest.h>

#include <set>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

using namespace formats_test;
namespace fs = std::filesystem;

constexpr std::size_t kFrames = 16384;
const char* const kUri = "urn:varnhold:corvalen";

void WriteFloatWav(const fs::path& path, const Stereo& s, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<float> frames(s.frames() * 2);
    for (std::size_t i = 0; i < s.frames(); ++i) {
        frames[2 * i] = s.left[i];
        frames[2 * i + 1] = s.right[i];
    }
    ASSERT_EQ(sf_writef_float(file, frames.data(), static_cast<sf_count_t>(s.frames())), static_cast<sf_count_t>(s.frames()));
    sf_close(file);
}

Stereo ReadWav(const fs::path& path, int expectedRate)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
        return Stereo();
    }
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, expectedRate);
    EXPECT_EQ(info.format & SF_FORMAT_SUBMASK, SF_FORMAT_FLOAT) << "lv2file must keep the samples in float";
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * 2);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    Stereo s(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < s.frames(); ++i) {
        s.left[i] = frames[2 * i];
        s.right[i] = frames[2 * i + 1];
    }
    return s;
}

class Lv2FileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::system("command -v lv2file >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "lv2file is not installed";
        dir = fs::path(CORVALEN_TEST_WORK) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }

    // lv2file over a float file of the input at the rate, with control port
    // values "symbol:value"; the output as read back.
    Stereo Render(const Stereo& in, int rate, const std::vector<std::string>& controls = {}, const std::string& options = "")
    {
        const fs::path input = dir / "in.wav", output = dir / "out.wav", log = dir / "lv2file.log";
        WriteFloatWav(input, in, rate);
        fs::remove(output);
        std::ostringstream command;
        command << CORVALEN_FOREIGN_HOST_ENV << " LV2_PATH=" << CORVALEN_LV2_PATH << " lv2file --ignore-clipping " << options;
        for (const std::string& c : controls)
            command << " -p " << c;
        command << " -i " << input << " -o " << output << " " << kUri << " >" << log << " 2>&1";
        const int status = std::system(command.str().c_str());
        std::ifstream text(log);
        const std::string said((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
        EXPECT_EQ(status, 0) << command.str() << "\n" << said;
        EXPECT_EQ(said.find("assertion"), std::string::npos) << said;
        return ReadWav(output, rate);
    }

#ifdef CORVALEN_TOOL
    // What corvalen analyze reports of a response.
    std::string Analyze(const Stereo& response, int rate)
    {
        const fs::path file = dir / "response.wav", report = dir / "response.txt";
        WriteFloatWav(file, response, rate);
        const std::string command = std::string(CORVALEN_TOOL) + " analyze " + file.string() + " >" + report.string() + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream text(report);
        return std::string((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());
    }
#endif

    fs::path dir;
    Stereo input = TestInput(kFrames);
};

TEST_F(Lv2FileTest, ProgramZeroSoundsLikeTheVst2ModuleAtEachRate)
{
    for (int rate : {44100, 48000, 96000}) {
        SCOPED_TRACE(rate);
        const Stereo out = Render(input, rate);
        const Stereo reference = Vst2Render(input, static_cast<float>(rate));
        EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
    }
}

// Values the VST 2 module can show, given to the ports as shown (with the
// nine digits that carry a float exactly), in blocks of any size.
TEST_F(Lv2FileTest, ShownValuesOnThePortsSoundLikeTheVst2Module)
{
    const char* symbols[] = {"size", "time", "damp", "input_bw", "dry", "wet", "early", "tail"};
    const std::vector<Setting> settings = {{0, 0.8f}, {1, 0.25f}, {2, 0.05f}, {3, 1.0f}, {4, 0.5f}, {5, 0.95f}, {6, 0.0f}, {7, 0.33f}};
    std::vector<std::string> controls;
    for (const Setting& s : settings) {
        char value[32];
        std::snprintf(value, sizeof value, "%.9g", Shown(s.index, s.normalized));
        controls.push_back(std::string(symbols[s.index]) + ":" + value);
    }
    const Stereo reference = Vst2Render(input, 48000.0f, settings);
    for (const char* blocks : {"", "-b 1", "-b 8192", "-b 777"}) {
        SCOPED_TRACE(blocks);
        const Stereo out = Render(input, 48000, controls, blocks);
        EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
    }
}

// The presets are the factory presets, by name; the first brings program
// 0's sound, bit for bit.
TEST_F(Lv2FileTest, PresetsAreTheFactoryPresets)
{
    const fs::path list = dir / "presets.txt";
    const std::string command = std::string(CORVALEN_FOREIGN_HOST_ENV) + " LV2_PATH=" + CORVALEN_LV2_PATH + " lv2file -L " + kUri + " >" + list.string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream text(list);
    std::set<std::string> listed;
    for (std::string line; std::getline(text, line);) {
        if (line.starts_with("Preset: ")) {
            EXPECT_TRUE(listed.insert(line.substr(8)).second) << line << " twice";
        }
    }
    std::set<std::string> names;
    for (int p = 0; p < corvalen::kNumFactoryPresets; ++p)
        names.insert(corvalen::FactoryPresetAt(p).name);
    EXPECT_EQ(listed, names);
    EXPECT_GE(listed.size(), 16u);

    const Stereo out = Render(input, 44100, {}, std::string("-P '") + corvalen::FactoryPresetAt(0).name + "'");
    EXPECT_EQ(out, Vst2Render(input, 44100.0f));
}

// What tells two rooms apart by ear: how long they ring (T30), how soon
// they fade (EDT), how clear they are (C80) and how bright the tail stays
// (T30 at 4 kHz), from the wet response lv2file rendered.
struct Room {
    double t30 = 0.0, edt = 0.0, c80 = 0.0, t30at4k = 0.0;
};

Room Measure(const Stereo& response, int rate)
{
    corvalen::analysis::Audio audio;
    audio.sampleRate = rate;
    audio.channels = {response.left, response.right};
    const corvalen::analysis::DecayReport report = corvalen::analysis::AnalyzeDecay(audio);
    Room room;
    room.t30 = report.broadband.t30.value_or(std::nan(""));
    room.edt = report.broadband.edt.value_or(std::nan(""));
    room.c80 = report.c80.value_or(std::nan(""));
    for (const auto& band : report.bands)
        if (band.centreHz == 4000.0)
            room.t30at4k = band.t30.value_or(std::nan(""));
    return room;
}

bool Alike(const Room& a, const Room& b)
{
    const auto near = [](double x, double y) { return std::fabs(std::log(x / y)) < 0.08; };
    return near(a.t30, b.t30) && near(a.edt, b.edt) && std::fabs(a.c80 - b.c80) < 1.0 && near(a.t30at4k, b.t30at4k);
}

// Each preset through lv2file, the dry signal off, as a listener would hear
// the room: no two alike, short rooms to long spaces, every name true to
// its decay, and the T30 corvalen info --presets prints is what lv2file's
// render measures.
TEST_F(Lv2FileTest, EachPresetIsARoomOfItsOwnAsInfoPrintsIt)
{
#ifndef CORVALEN_TOOL
    GTEST_SKIP() << "corvalen is not built";
#else
    constexpr int kRate = 48000;
    const fs::path listing = dir / "info.txt";
    ASSERT_EQ(std::system((std::string(CORVALEN_TOOL) + " info --presets >" + listing.string()).c_str()), 0);
    std::ifstream text(listing);
    const std::string info((std::istreambuf_iterator<char>(text)), std::istreambuf_iterator<char>());

    std::vector<Room> rooms;
    double shortest = 1e9, longest = 0.0;
    for (int p = 0; p < corvalen::kNumFactoryPresets; ++p) {
        const corvalen::FactoryPreset& preset = corvalen::FactoryPresetAt(p);
        const std::string name = preset.name;
        SCOPED_TRACE(name);
        const double seconds = std::min(60.0, 2.0 + 2.0 * preset.t30);
        Stereo impulse(static_cast<std::size_t>(seconds * kRate));
        impulse.left[0] = impulse.right[0] = 1.0f;
        const Stereo response = Render(impulse, kRate, {"dry:-90"}, "-P '" + name + "'");
        const Room room = Measure(response, kRate);
        ASSERT_TRUE(std::isfinite(room.t30) && std::isfinite(room.edt) && std::isfinite(room.c80)) << room.t30;
        for (std::size_t q = 0; q < rooms.size(); ++q)
            EXPECT_FALSE(Alike(room, rooms[q])) << "sounds like " << corvalen::FactoryPresetAt(static_cast<int>(q)).name
                                                << ": T30 " << room.t30 << " EDT " << room.edt << " C80 " << room.c80
                                                << " T30 at 4 kHz " << room.t30at4k;
        rooms.push_back(room);
        shortest = std::min(shortest, room.t30);
        longest = std::max(longest, room.t30);

        if (name.find("Small") != std::string::npos || name.find("Booth") != std::string::npos || name.find("Ambience") != std::string::npos) {
            EXPECT_LT(room.t30, 1.0);
        }
        if (name.find("Room") != std::string::npos) {
            EXPECT_LT(room.t30, 1.8);
        }
        if (name.find("Hall") != std::string::npos) {
            EXPECT_GE(room.t30, 1.5);
        }
        if (name.find("Cathedral") != std::string::npos || name.find("Church") != std::string::npos) {
            EXPECT_GT(room.t30, 3.0);
        }

        const std::size_t line = info.find(" " + name + " ");
        ASSERT_NE(line, std::string::npos) << info;
        const double printed = std::strtod(info.c_str() + line + name.size() + 2, nullptr);
        EXPECT_NEAR(printed, room.t30, 0.07 * room.t30) << info.substr(line, info.find('\n', line) - line);
    }
    EXPECT_LE(shortest, 0.6);
    EXPECT_GE(longest, 8.0);
#endif
}

// The number `skip` words after a label in corvalen analyze's report.
double NumberAfter(const std::string& report, const std::string& label, int skip)
{
    const std::size_t at = report.find(label);
    if (at == std::string::npos)
        return std::nan("");
    std::istringstream words(report.substr(at + label.size()));
    std::string word;
    for (int i = 0; i <= skip; ++i)
        words >> word;
    return std::strtod(word.c_str(), nullptr);
}

// Small rooms on: a booth (3 m, 0.2 s) decays as one, as corvalen analyze
// measures the wet impulse response lv2file rendered. Off, the same port
// given as 0 leaves every render the VST 2 module's.
TEST_F(Lv2FileTest, SmallRoomsMakeABoothAndOffChangesNothing)
{
#ifndef CORVALEN_TOOL
    GTEST_SKIP() << "corvalen is not built";
#else
    constexpr int kRate = 48000;
    Stereo impulse(kRate * 2);
    impulse.left[0] = 1.0f;
    const std::vector<std::string> booth = {"size:3", "time:0.2", "dry:-90"};
    std::vector<std::string> on = booth;
    on.push_back("small_rooms:1");
    const std::string said = Analyze(Render(impulse, kRate, on), kRate);
    EXPECT_LE(NumberAfter(said, "  broadband", 0), 0.5) << "EDT\n" << said;
    EXPECT_LE(NumberAfter(said, "  broadband", 4), 0.6) << "T30\n" << said;
    EXPECT_GE(NumberAfter(said, "C80", 0), 5.0) << "C80\n" << said;

    std::vector<Setting> settings;
    for (const auto& [index, shown] : {std::pair{0, 3.0}, {1, 0.2}, {4, -90.0}})
        settings.push_back({index, corvalen::NormalizedValue(index, shown)});
    std::vector<std::string> off = booth;
    off.push_back("small_rooms:0");
    for (const Stereo& in : {impulse, input}) {
        const Stereo out = Render(in, kRate, off);
        const Stereo reference = Vst2Render(in, static_cast<float>(kRate), settings);
        EXPECT_EQ(out, reference) << "first difference at frame " << FirstDifference(out, reference);
        EXPECT_NE(Render(in, kRate, on), reference);
    }
#endif
}

// The mix controls, as a mix engineer measures them: an impulse on both
// inputs (or one), Dry off, a room short enough to ring out within the
// render, each control against the same render with every control neutral.
constexpr int kMixRate = 48000;
constexpr std::size_t kMixFrames = 1 << 16;
const std::vector<std::string> kWetOnly = {"dry:-90", "time:0.8"};

Stereo ImpulseOn(bool left, bool right)
{
    Stereo in(kMixFrames);
    in.left[0] = left ? 1.0f : 0.0f;
    in.right[0] = right ? 1.0f : 0.0f;
    return in;
}

// The mean power per bin of both channels in the octave around `centre` Hz
// (0: the bin at 0 Hz alone).
double BandPower(const Stereo& s, double centre)
{
    double total = 0.0;
    std::size_t bins = 0;
    for (const std::vector<float>* channel : {&s.left, &s.right}) {
        const std::vector<double> power = corvalen::test::PowerSpectrum(*channel);
        const double perBin = static_cast<double>(kMixFrames) / kMixRate;
        const auto first = static_cast<std::size_t>(std::ceil(centre / std::sqrt(2.0) * perBin));
        const auto last = std::min(power.size() - 1, static_cast<std::size_t>(std::floor(centre * std::sqrt(2.0) * perBin)));
        for (std::size_t k = first; k <= last; ++k, ++bins)
            total += power[k];
    }
    return total / static_cast<double>(bins);
}

double Db(double ratio) { return 10.0 * std::log10(ratio); }

double Energy(const Stereo& s, std::size_t from = 0)
{
    double e = 0.0;
    for (std::size_t i = from; i < s.frames(); ++i)
        e += double{s.left[i]} * s.left[i] + double{s.right[i]} * s.right[i];
    return e;
}

double Correlation(const Stereo& s, std::size_t from)
{
    double lr = 0.0, ll = 0.0, rr = 0.0;
    for (std::size_t i = from; i < s.frames(); ++i) {
        lr += double{s.left[i]} * s.right[i];
        ll += double{s.left[i]} * s.left[i];
        rr += double{s.right[i]} * s.right[i];
    }
    return lr / std::sqrt(ll * rr);
}

struct MixCase {
    const char* name;
    std::vector<std::string> controls;
    // What it must show against the neutral render of the same input.
    std::function<void(const Stereo& shaped, const Stereo& neutral)> check;
};

void PrintTo(const MixCase& c, std::ostream* out) { *out << c.name; }

std::vector<std::string> With(std::vector<std::string> controls)
{
    controls.insert(controls.end(), kWetOnly.begin(), kWetOnly.end());
    return controls;
}

const MixCase kMixCases[] = {
    {"PredelayShiftsTheWholeWet", {"predelay:50"},
     [](const Stereo& shaped, const Stereo& neutral) {
         constexpr std::size_t kShift = 2400;
         for (std::size_t i = 0; i < kShift; ++i)
             ASSERT_TRUE(shaped.left[i] == 0.0f && shaped.right[i] == 0.0f) << "wet before the pre-delay, frame " << i;
         for (std::size_t i = kShift; i < shaped.frames(); ++i)
             ASSERT_TRUE(shaped.left[i] == neutral.left[i - kShift] && shaped.right[i] == neutral.right[i - kShift])
                 << "not the neutral wet 2400 frames on, frame " << i;
     }},
    {"WidthZeroGivesOneSignal", {"width:0"},
     [](const Stereo& shaped, const Stereo& neutral) {
         EXPECT_EQ(shaped.left, shaped.right);
         EXPECT_NE(neutral.left, neutral.right);
         EXPECT_GT(Energy(shaped), 0.0);
     }},
    {"WidthAboveAHundredDecorrelates", {"width:150"},
     [](const Stereo& shaped, const Stereo& neutral) {
         const std::size_t late = kMixRate * 80 / 1000;
         EXPECT_LE(Correlation(shaped, late), Correlation(neutral, late) - 0.1);
     }},
    {"LowCutTakesTheBassAway", {"low_cut:200"},
     [](const Stereo& shaped, const Stereo& neutral) {
         EXPECT_LE(Db(BandPower(shaped, 63.0) / BandPower(neutral, 63.0)), -15.0);
         EXPECT_NEAR(Db(BandPower(shaped, 2000.0) / BandPower(neutral, 2000.0)), 0.0, 1.0);
         EXPECT_LE(Db(BandPower(shaped, 0.0) / BandPower(shaped, 1000.0)), -60.0);
     }},
    {"HighCutTakesTheTopAway", {"high_cut:4000"},
     [](const Stereo& shaped, const Stereo& neutral) {
         EXPECT_LE(Db(BandPower(shaped, 16000.0) / BandPower(neutral, 16000.0)), -15.0);
         EXPECT_NEAR(Db(BandPower(shaped, 500.0) / BandPower(neutral, 500.0)), 0.0, 1.0);
     }},
    {"BalancedInputKeepsACentredSource", {"balanced_input:1"},
     [](const Stereo& shaped, const Stereo& neutral) { EXPECT_NEAR(Db(Energy(shaped) / Energy(neutral)), 0.0, 1.0); }},
    // Dense off: the design's feedback lines modulated. What comes before
    // any line returns is the same to the bit, the tail differs, at its
    // level.
    {"ModulationMovesTheDesignsLines", {"modulation:50"},
     [](const Stereo& shaped, const Stereo& neutral) {
         const std::size_t early = kMixRate / 1000;
         for (std::size_t i = 0; i < early; ++i)
             ASSERT_TRUE(shaped.left[i] == neutral.left[i] && shaped.right[i] == neutral.right[i]) << "frame " << i;
         EXPECT_NE(shaped.left, neutral.left);
         EXPECT_NEAR(Db(Energy(shaped) / Energy(neutral)), 0.0, 1.0);
     }},
};

class Lv2FileMixTest : public Lv2FileTest, public ::testing::WithParamInterface<MixCase> {};

TEST_P(Lv2FileMixTest, ShowsWhatItDoes)
{
    const Stereo in = ImpulseOn(true, true);
    const Stereo neutral = Render(in, kMixRate, kWetOnly);
    const Stereo shaped = Render(in, kMixRate, With(GetParam().controls));
    ASSERT_EQ(shaped.frames(), neutral.frames());
    GetParam().check(shaped, neutral);
}

INSTANTIATE_TEST_SUITE_P(Controls, Lv2FileMixTest, ::testing::ValuesIn(kMixCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Left alone and right alone feed the room alike once balanced; the
// design's feed gives the right 6 dB less.
TEST_F(Lv2FileTest, BalancedInputFeedsLeftAndRightAlike)
{
    const auto sides = [&](const std::vector<std::string>& controls) {
        return Db(Energy(Render(ImpulseOn(true, false), kMixRate, controls)) / Energy(Render(ImpulseOn(false, true), kMixRate, controls)));
    };
    EXPECT_NEAR(sides(With({"balanced_input:1"})), 0.0, 0.5);
    EXPECT_NEAR(sides(kWetOnly), 6.0, 0.5);
}

// Every mix control and every one of the dense voice's on its port at its
// neutral value: the VST 2 module's bits, whatever else is set.
TEST_F(Lv2FileTest, MixControlsAtTheirNeutralValuesChangeNoBit)
{
    const std::vector<std::string> neutral = {"predelay:0",       "width:100", "low_cut:20",   "high_cut:20000",
                                              "balanced_input:0", "dense:0",   "modulation:0", "bass_decay:1"};
    std::vector<std::string> controls = neutral;
    controls.push_back("damp:10");
    EXPECT_EQ(Render(input, 48000, neutral), Vst2Render(input, 48000.0f));
    EXPECT_EQ(Render(input, 48000, controls), Vst2Render(input, 48000.0f, {{corvalen::kDamping, 0.1f}}));
}

// The dense voice as the room's figures show it: program 0 with Dense on,
// an impulse on both inputs, Dry off, measured by corvalen analyze. Each
// figure is the number `skip` words after its label, within its bounds.
struct Figure {
    const char* label;
    int skip;
    double least, most;
};

struct DenseCase {
    const char* name;
    std::vector<std::string> controls;
    std::vector<Figure> figures;
};

void PrintTo(const DenseCase& c, std::ostream* out) { *out << c.name; }

const DenseCase kDenseCases[] = {
    {"ProgramZeroBuildsUpAtOnceWithAWideImageAndNoDc",
     {"dense:1"},
     {{"echo density 0.9 at", 0, 0.0, 20.0},
      {"echo density 0.9 at", 2, 0.0, 20.0},
      {"IACC: 0-80 ms", 0, 0.0, 0.10},
      {"after 80 ms", 0, 0.0, 0.05},
      {"0 Hz under 100 Hz-10 kHz", 0, 40.0, 1e9},
      {"0 Hz under 100 Hz-10 kHz", 2, 40.0, 1e9}}},
    {"BassDecayLengthensTheLows", {"dense:1", "bass_decay:1.3"}, {{"bass ratio:", 0, 1.15, 1.35}}},
    {"BassDecayShortensTheLows", {"dense:1", "bass_decay:0.7"}, {{"bass ratio:", 0, 0.0, 0.95}}},
};

class Lv2FileDenseTest : public Lv2FileTest, public ::testing::WithParamInterface<DenseCase> {};

TEST_P(Lv2FileDenseTest, ShowsTheFigures)
{
#ifndef CORVALEN_TOOL
    GTEST_SKIP() << "corvalen is not built";
#else
    constexpr int kRate = 48000;
    // Long enough for program 0's lows to fall 35 dB and more.
    Stereo impulse(kRate * 8);
    impulse.left[0] = impulse.right[0] = 1.0f;
    std::vector<std::string> controls = GetParam().controls;
    controls.push_back("dry:-90");
    const std::string said = Analyze(Render(impulse, kRate, controls), kRate);
    for (const Figure& f : GetParam().figures) {
        const double got = NumberAfter(said, f.label, f.skip);
        EXPECT_TRUE(got >= f.least && got <= f.most) << f.label << " (word " << f.skip << "): " << got << " not within " << f.least
                                                      << " to " << f.most << "\n" << said;
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(Controls, Lv2FileDenseTest, ::testing::ValuesIn(kDenseCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
