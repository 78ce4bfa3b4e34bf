// The editor's measuring thread: the newest settings win, a measurement
// overtaken by a change is dropped, an answer is awaited until the newest
// request has its own (the editor looks for it until then), the figures are the analysis's own on
// the wet response the editor renders, whatever the mix, and an answer it
// remembers is given only for the very settings it measured.

#include "analysis/DecayAnalysis.h"
#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "formats/editor/DecayMeasure.h"
#include "formats/editor/DecayWorker.h"
#include "response/RoomResponse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace corvalen::editor {
namespace {

// A fresh instance's settings with the room, then the time, set.
DecaySettings Room(float size, float time)
{
    DecaySettings settings{DefaultSettings(), 44100.0};
    settings.settings.Set(kRoomSize, NormalizedValue(kRoomSize, size));
    settings.settings.Set(kReverbTime, NormalizedValue(kReverbTime, time));
    return settings;
}

// Waits (without timing anything) until the worker has an answer.
std::unique_ptr<DecayResult> Next(DecayWorker& worker)
{
    for (int i = 0; i < 6000; ++i) {
        if (auto result = worker.Take())
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return nullptr;
}

TEST(DecayWorker, TheNewestSettingsWinAndAnOvertakenMeasurementIsDropped)
{
    DecayWorker worker;
    // A long room first, overtaken at once by a short one: the answer that
    // comes is the short room's, and no other follows it.
    worker.Request(Room(250.0f, 40.0f));
    const DecaySettings shortRoom = Room(10.0f, 0.8f);
    worker.Request(shortRoom);
    std::unique_ptr<DecayResult> result = Next(worker);
    ASSERT_TRUE(result);
    for (int i = 0; i < kNumSettings; ++i)
        EXPECT_EQ(result->settings.settings.values[i], shortRoom.settings.values[i]) << "setting " << i;
    ASSERT_TRUE(result->report.broadband.t30);
    EXPECT_LT(*result->report.broadband.t30, 2.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(worker.Take()) << "a second answer for one request";
}

// The editor's timer looks for an answer for as long as one is awaited:
// stopped early, the frame would wait for the host's idle; never stopped,
// it would cost the editor at rest.
TEST(DecayWorker, AnAnswerIsAwaitedUntilTheNewestRequestHasIt)
{
    DecayWorker worker;
    bool awaited = true;
    EXPECT_FALSE(worker.Take(&awaited));
    EXPECT_FALSE(awaited) << "before any request";
    const DecaySettings shortRoom = Room(10.0f, 0.8f);
    const struct {
        const char* name;
        DecaySettings first;
    } cases[] = {{"a long room overtaken by a short one", Room(250.0f, 40.0f)},
                 {"a room already answered, overtaken by a short one", shortRoom}};
    for (const auto& c : cases) {
        worker.Request(c.first);
        worker.Request(shortRoom);
        // Taken until none is awaited: the last answer taken then is the
        // newest request's (the first's may come before it, awaited still).
        std::unique_ptr<DecayResult> last;
        awaited = true;
        for (int i = 0; i < 6000 && awaited; ++i) {
            if (std::unique_ptr<DecayResult> result = worker.Take(&awaited))
                last = std::move(result);
            else if (awaited)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_FALSE(awaited) << c.name;
        ASSERT_TRUE(last) << c.name << ": no longer awaited, and no answer came";
        EXPECT_TRUE(SameDecaySettings(last->settings, shortRoom)) << c.name;
        EXPECT_FALSE(worker.Take(&awaited)) << c.name;
        EXPECT_FALSE(awaited) << c.name;
    }
}

TEST(DecayWorker, ItsFiguresAreTheAnalysisOfTheResponseItRenders)
{
    const DecaySettings settings = Room(40.0f, 1.5f);
    const auto response =
        response::RenderRoomResponse(response::WetOnly(settings.settings), settings.sampleRate, response::ImpulseTail(), [] { return false; });
    ASSERT_TRUE(response);
    const analysis::DecayReport direct = analysis::AnalyzeDecay(*response);
    DecayWorker worker;
    worker.Request(settings);
    const std::unique_ptr<DecayResult> result = Next(worker);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->report.broadband.t30, direct.broadband.t30);
    EXPECT_EQ(result->report.broadband.edt, direct.broadband.edt);
    EXPECT_EQ(result->report.c80, direct.c80);
    ASSERT_EQ(result->report.bands.size(), direct.bands.size());
    for (std::size_t b = 0; b < direct.bands.size(); ++b)
        EXPECT_EQ(result->report.bands[b].t30, direct.bands[b].t30) << direct.bands[b].centreHz << " Hz";
}

TEST(DecayWorker, ARememberedAnswerIsGivenOnlyForTheSettingsItMeasured)
{
    const DecaySettings first = Room(12.0f, 0.6f);
    DecaySettings otherRate = first;
    otherRate.sampleRate = 48000.0;
    DecaySettings otherDecay = first;
    otherDecay.settings.tapDecayTime = 2.0f;
    const DecaySettings otherRoom = Room(13.0f, 0.6f);
    DecayWorker worker;
    worker.Request(first);
    const std::unique_ptr<DecayResult> measured = Next(worker);
    ASSERT_TRUE(measured);
    const struct {
        const char* name;
        const DecaySettings& settings;
    } cases[] = {{"another rate", otherRate}, {"another decay of the early reflections", otherDecay},
                 {"another room", otherRoom}, {"the first again", first}, {"another rate again", otherRate}};
    for (const auto& c : cases) {
        worker.Request(c.settings);
        const std::unique_ptr<DecayResult> result = Next(worker);
        ASSERT_TRUE(result) << c.name;
        EXPECT_TRUE(SameDecaySettings(result->settings, c.settings)) << c.name;
        EXPECT_EQ(result->report.sampleRate, c.settings.sampleRate) << c.name;
        const auto response = response::RenderRoomResponse(response::WetOnly(c.settings.settings), c.settings.sampleRate,
                                                           response::ImpulseTail(), [] { return false; });
        ASSERT_TRUE(response) << c.name;
        const analysis::DecayReport direct = analysis::AnalyzeDecay(*response);
        EXPECT_EQ(result->report.broadband.t30, direct.broadband.t30) << c.name;
        EXPECT_EQ(result->report.c80, direct.c80) << c.name;
        EXPECT_EQ(result->report.envelopeDb, direct.envelopeDb) << c.name;
    }
}

// The figures are the room's: the mix (the dry impulse on top, a quiet or
// a cut Wet) moves none of them, and they are those of the response with
// Dry off and Wet at 0 dB, as the presets' figures are measured.
TEST(DecayMeasure, TheMixMovesNoFigure)
{
    const DecaySettings room = Room(60.0f, 2.5f);
    const auto wet = response::RenderRoomResponse(response::WetOnly(room.settings), room.sampleRate, response::ImpulseTail(),
                                                  [] { return false; });
    ASSERT_TRUE(wet);
    const analysis::DecayReport expected = analysis::AnalyzeDecay(*wet);
    ASSERT_TRUE(expected.broadband.t30 && expected.broadband.edt && expected.c80);
    // Dry and Wet in dB, as shown.
    const struct {
        float dry, wet;
    } mixes[] = {{-9.0f, -18.0f}, {0.0f, kMinLevelDb}, {0.0f, -30.0f}, {kMinLevelDb, 0.0f}};
    for (const auto& mix : mixes) {
        DecaySettings settings = room;
        settings.settings.Set(kDryLevel, NormalizedValue(kDryLevel, mix.dry));
        settings.settings.Set(kWetLevel, NormalizedValue(kWetLevel, mix.wet));
        const std::optional<analysis::DecayReport> got = MeasureDecay(settings, [] { return false; });
        ASSERT_TRUE(got);
        EXPECT_EQ(got->broadband.t30, expected.broadband.t30) << "Dry " << mix.dry << " Wet " << mix.wet;
        EXPECT_EQ(got->broadband.edt, expected.broadband.edt) << "Dry " << mix.dry << " Wet " << mix.wet;
        EXPECT_EQ(got->c80, expected.c80) << "Dry " << mix.dry << " Wet " << mix.wet;
        ASSERT_EQ(got->bands.size(), expected.bands.size());
        for (std::size_t b = 0; b < expected.bands.size(); ++b) {
            EXPECT_EQ(got->bands[b].t30, expected.bands[b].t30) << expected.bands[b].centreHz << " Hz";
            EXPECT_EQ(got->bands[b].edt, expected.bands[b].edt) << expected.bands[b].centreHz << " Hz";
        }
    }
}

// Every factory preset, chosen in the editor with the mix as it comes:
// every figure measured, none "--" and none 0.00, broadband and by band
// (with the dry impulse in the response, 8 kHz's EDT read 0.00).
TEST(DecayMeasure, EveryPresetGetsEveryFigure)
{
    for (int p = 0; p < kNumFactoryPresets; ++p) {
        SCOPED_TRACE(FactoryPresetAt(p).name);
        const std::optional<analysis::DecayReport> report = MeasureDecay({FactoryPresetSettings(p), 44100.0}, [] { return false; });
        ASSERT_TRUE(report);
        ASSERT_TRUE(report->broadband.t30 && report->broadband.edt && report->c80);
        EXPECT_GE(*report->broadband.edt, 0.005);
        for (const analysis::BandDecay& band : report->bands) {
            ASSERT_TRUE(band.t30 && band.edt) << band.centreHz << " Hz";
            EXPECT_GE(*band.t30, 0.005) << band.centreHz << " Hz";
            EXPECT_GE(*band.edt, 0.005) << band.centreHz << " Hz";
        }
    }
}

} // namespace
} // namespace corvalen::editor
