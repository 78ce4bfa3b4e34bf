// What the four level meters add to a block: the plug-in core's block of
// 512 frames of noise, beside the same block with the input's and the
// output's meters taken as the LV2, VST3 and CLAP modules take them.
//
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true.

#include "core/LevelMeter.h"
#include "core/PluginCore.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using corvalen::LevelMeter;
using corvalen::PluginCore;

constexpr std::int32_t kBlock = 512;

void Block(benchmark::State& state, bool meters)
{
    PluginCore core(PluginCore::kDefaultRate, corvalen::Motion::kSmooth);
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    std::uint32_t noise = 1;
    for (std::int32_t n = 0; n < kBlock; ++n) {
        noise = noise * 1664525u + 1013904223u;
        inL[n] = static_cast<float>(noise >> 8) / 16777216.0f - 0.5f;
        inR[n] = -inL[n];
    }
    LevelMeter level[4];
    for (LevelMeter& meter : level)
        meter.Prepare(PluginCore::kDefaultRate);
    for (auto _ : state) {
        if (meters) {
            level[0].Take(inL.data(), kBlock);
            level[1].Take(inR.data(), kBlock);
        }
        core.Process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        if (meters) {
            level[2].Take(outL.data(), kBlock);
            level[3].Take(outR.data(), kBlock);
        }
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(level);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}

BENCHMARK_CAPTURE(Block, without_meters, false);
BENCHMARK_CAPTURE(Block, with_four_meters, true);

} // namespace

BENCHMARK_MAIN();
