// What a change costs in the block that takes it: the plug-in core handed
// one new setting (or all nine at once) and then a block of one frame,
// beside the same block with nothing changed, in both motions. Every
// change is to a value not taken just before, so that nothing the tuning
// keeps from its last call can stand in for the work of this one.
//
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true; the
// cost of a change is its median less that of "none".

#include "core/PluginCore.h"
#include "engine/Settings.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using corvalen::Motion;
using corvalen::PluginCore;

constexpr int kAll = -1;
constexpr int kNone = -2;

// 0.3 to 0.7 in 97 steps, so that no two changes in a row are alike and
// Small rooms goes on and off.
float Value(int step) { return 0.3f + 0.4f * static_cast<float>(step % 97) / 96.0f; }

void Change(benchmark::State& state, Motion motion, int setting)
{
    PluginCore core(PluginCore::kDefaultRate, motion);
    float inL = 0.25f, inR = -0.25f, outL, outR;
    // Playing: the smooth engine smooths what changes.
    core.Process(&inL, &inR, &outL, &outR, 1);
    int step = 0;
    for (auto _ : state) {
        ++step;
        if (setting == kAll) {
            for (int i = 0; i < corvalen::kNumSettings; ++i)
                core.SetParameter(i, Value(step + 13 * i));
        } else if (setting != kNone) {
            core.SetParameter(setting, Value(step));
        }
        core.Process(&inL, &inR, &outL, &outR, 1);
        benchmark::DoNotOptimize(outL);
        benchmark::ClobberMemory();
    }
}

void Register()
{
    for (const Motion motion : {Motion::kExact, Motion::kSmooth}) {
        const std::string prefix = motion == Motion::kExact ? "change_exact/" : "change_smooth/";
        benchmark::RegisterBenchmark((prefix + "none").c_str(), Change, motion, kNone);
        for (int i = 0; i < corvalen::kNumSettings; ++i)
            benchmark::RegisterBenchmark((prefix + std::to_string(i)).c_str(), Change, motion, i);
        benchmark::RegisterBenchmark((prefix + "all").c_str(), Change, motion, kAll);
    }
}

const bool kRegistered = (Register(), true);

} // namespace

BENCHMARK_MAIN();
