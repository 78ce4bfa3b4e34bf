// The editor's measuring thread: the newest settings win, a measurement
// overtaken by a change is dropped, the figures are the analysis's own on
// the response the editor renders, and an answer it remembers is given
// only for the very settings it measured.

#include "analysis/DecayAnalysis.h"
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

TEST(DecayWorker, ItsFiguresAreTheAnalysisOfTheResponseItRenders)
{
    const DecaySettings settings = Room(40.0f, 1.5f);
    const auto response = response::RenderRoomResponse(settings.settings, settings.sampleRate, response::ImpulseTail(), [] { return false; });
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
        const auto response = response::RenderRoomResponse(c.settings.settings, c.settings.sampleRate,
                                                           response::ImpulseTail(), [] { return false; });
        ASSERT_TRUE(response) << c.name;
        const analysis::DecayReport direct = analysis::AnalyzeDecay(*response);
        EXPECT_EQ(result->report.broadband.t30, direct.broadband.t30) << c.name;
        EXPECT_EQ(result->report.c80, direct.c80) << c.name;
        EXPECT_EQ(result->report.envelopeDb, direct.envelopeDb) << c.name;
    }
}

} // namespace
} // namespace corvalen::editor
