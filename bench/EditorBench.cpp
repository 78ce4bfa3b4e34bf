// The editor's decay measurement: rendering the response of a set of
// settings with an engine of the editor's own and analysing it, as the
// editor's worker thread does after every change. Rooms from short to long,
// since the response is rendered until it has fallen 100 dB; and program 0
// through the worker itself, request to answer, for settings it has not
// met and for settings it remembers.

#include "core/FactoryPresets.h"
#include "core/Parameters.h"
#include "formats/editor/DecayMeasure.h"
#include "formats/editor/DecayWorker.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

using corvalen::editor::DecaySettings;

DecaySettings Program0(double rate)
{
    return DecaySettings{corvalen::DefaultSettings(), rate};
}

DecaySettings Preset(const char* name, double rate)
{
    return DecaySettings{corvalen::FactoryPresetSettings(corvalen::FindFactoryPreset(name)), rate};
}

void Measure(benchmark::State& state, const DecaySettings& settings)
{
    double seconds = 0.0;
    for (auto _ : state) {
        auto report = corvalen::editor::MeasureDecay(settings, [] { return false; });
        benchmark::DoNotOptimize(report);
        seconds = report ? report->seconds : 0.0;
    }
    state.counters["response_s"] = seconds;
}

// What the editor waits for: a request to its worker until the answer is
// there to take, the bands measured side by side on the worker's helpers.
// Each request moves Size on by a hair, to settings the worker has not met
// (it answers those it measured lately at once); `again` asks for the same
// settings every time, which it remembers.
void Worker(benchmark::State& state, const DecaySettings& settings, bool again = false)
{
    corvalen::editor::DecayWorker worker;
    const float size = settings.settings.values[corvalen::kRoomSize];
    int request = 0;
    for (auto _ : state) {
        DecaySettings next = settings;
        if (!again)
            next.settings.Set(corvalen::kRoomSize, size + 1e-5f * static_cast<float>(++request));
        worker.Request(next);
        std::unique_ptr<corvalen::editor::DecayResult> result;
        while (!(result = worker.Take()))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        benchmark::DoNotOptimize(result);
    }
}

void BM_Worker_Program0_44k(benchmark::State& state) { Worker(state, Program0(44100.0)); }
void BM_Worker_Program0_96k(benchmark::State& state) { Worker(state, Program0(96000.0)); }
void BM_Worker_Program0_44k_Remembered(benchmark::State& state) { Worker(state, Program0(44100.0), true); }
BENCHMARK(BM_Worker_Program0_44k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Worker_Program0_96k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Worker_Program0_44k_Remembered)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Decay_Program0_44k(benchmark::State& state) { Measure(state, Program0(44100.0)); }
void BM_Decay_Program0_96k(benchmark::State& state) { Measure(state, Program0(96000.0)); }
BENCHMARK(BM_Decay_Program0_44k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decay_Program0_96k)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Every factory preset at 48 kHz, by name.
    for (int p = 0; p < corvalen::kNumFactoryPresets; ++p) {
        const char* name = corvalen::FactoryPresetAt(p).name;
        benchmark::RegisterBenchmark((std::string("BM_Decay_Preset/") + name).c_str(),
                                     [name](benchmark::State& state) { Measure(state, Preset(name, 48000.0)); })
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
