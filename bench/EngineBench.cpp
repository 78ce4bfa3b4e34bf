// Speed of the engine at 44.1 kHz: the block path (PerformDSPLoop, with the
// processor's best stages and with the SSE2 baseline) and the reference
// path (one Do per frame, mixed by hand) side by side, on loud noise and on
// decaying tails, for three host block sizes.
//
// Then the two motions side by side, blocks of 512 of loud noise: the exact
// and the smooth engine with nothing moving, and both while a host moves
// Size every block or changes a parameter every 10 ms (the smooth one then
// smooths all the time).
//
// Then the voices side by side in the formats' engine (smooth, blocks of 512
// of loud noise): the design's, the dense voice, and the dense voice with
// modulation at 50 %.
//
// Counters: ns_per_frame, and x_realtime = audio seconds processed per second.

#include "engine/Corvalen.h"
#include "engine/Stages.h"
#include "bench/Workload.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using corvalen::Corvalen;
using corvalen::bench::kRate;
using corvalen::bench::LoudNoise;

enum class Signal { Noise, Tail, TailDamp1, TailInputBw0 };

const char* Name(Signal s)
{
    switch (s) {
    case Signal::Noise: return "noise";
    case Signal::Tail: return "tail";
    case Signal::TailDamp1: return "tail_damp1";
    case Signal::TailInputBw0: return "tail_inputbw0";
    }
    return "";
}

std::unique_ptr<Corvalen> MakeEngine(Signal s)
{
    auto e = std::make_unique<Corvalen>(kRate);
    corvalen::bench::ApplySettings(*e);
    if (s == Signal::TailDamp1)
        e->SetParameterValue(2, 1.0f);
    if (s == Signal::TailInputBw0)
        e->SetParameterValue(3, 0.0f);
    return e;
}

struct Frames {
    std::vector<float> inL, inR, outL, outR;
};

// Loud noise for the noise case; for the tails one second of noise goes in
// first and silence is measured.
Frames Prepare(Corvalen& e, Signal s, int block)
{
    Frames f;
    f.outL.resize(block);
    f.outR.resize(block);
    if (s == Signal::Noise) {
        f.inL = LoudNoise(block, 1);
        f.inR = LoudNoise(block, 2);
        return f;
    }
    corvalen::bench::StartTail(e);
    f.inL.assign(block, 0.0f);
    f.inR.assign(block, 0.0f);
    return f;
}

using Clock = std::chrono::steady_clock;

// Plain numbers rather than rate counters, whose units print oddly: the
// loop is the whole timed region, so its wall time is the benchmark's.
void SetCounters(benchmark::State& state, int block, Clock::duration elapsed)
{
    const double frames = static_cast<double>(state.iterations()) * block;
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.counters["ns_per_frame"] = seconds * 1e9 / frames;
    state.counters["x_realtime"] = frames / kRate / seconds;
}

// The timed loop: one block through the block path per iteration.
void RunBlocks(benchmark::State& state, Corvalen& e, Frames& f, int block)
{
    const auto start = Clock::now();
    for (auto _ : state) {
        e.PerformDSPLoop(f.inL.data(), f.inR.data(), f.outL.data(), f.outR.data(), block);
        benchmark::DoNotOptimize(f.outL.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, block, Clock::now() - start);
}

void BlockPath(benchmark::State& state, Signal s, int block, const corvalen::Stages* stages)
{
    auto e = MakeEngine(s);
    e->UseStages(stages);
    Frames f = Prepare(*e, s, block);
    RunBlocks(state, *e, f, block);
}

// What PerformDSPLoop did before it had a block path.
void FrameByFrame(benchmark::State& state, Signal s, int block)
{
    auto e = MakeEngine(s);
    Frames f = Prepare(*e, s, block);
    const corvalen::Snapshot tuned = e->Inspect().tuned;
    const auto start = Clock::now();
    for (auto _ : state) {
        for (int k = 0; k < block; ++k) {
            const float left = f.inL[k], right = f.inR[k];
            float yl, yr;
            e->Do(left + 0.5f * right, &yl, &yr);
            f.outL[k] = tuned.dryGain * left + tuned.wetGain * yl;
            f.outR[k] = tuned.dryGain * right + tuned.wetGain * yr;
        }
        benchmark::DoNotOptimize(f.outL.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, block, Clock::now() - start);
}

enum class Moves { kSteady, kSizeEveryBlock, kEvery10ms };

// Nothing moved; Size moved every block between two rooms; or one
// parameter changed every 10 ms (441 frames), the next of the eight each
// time, the host splitting its blocks there. On the design's voice, or on
// the dense voice with its modulation, which the smooth mode glides frame
// by frame while Size keeps moving.
void Motion(benchmark::State& state, corvalen::Motion motion, Moves moves, bool dense)
{
    constexpr int kBlock = 512;
    constexpr int kEvery = kRate / 100;
    auto e = std::make_unique<Corvalen>(kRate, motion);
    corvalen::bench::ApplySettings(*e);
    e->SetDense(dense);
    e->SetModulation(dense ? 0.5 : 0.0);
    Frames f = Prepare(*e, Signal::Noise, kBlock);
    const float values[8] = {0.5f, 0.05f, 0.6f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    bool large = false;
    int untilChange = kEvery, changes = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (moves == Moves::kSizeEveryBlock) {
            large = !large;
            e->SetRoomSize(large ? 0.6 : 0.4);
        }
        for (int k = 0; k < kBlock;) {
            const int n = moves == Moves::kEvery10ms ? std::min(kBlock - k, untilChange) : kBlock;
            e->PerformDSPLoop(f.inL.data() + k, f.inR.data() + k, f.outL.data() + k, f.outR.data() + k, n);
            k += n;
            if (moves == Moves::kEvery10ms && (untilChange -= n) == 0) {
                const int parameter = changes % 8;
                e->SetParameterValue(parameter, values[parameter] + (changes / 8 % 2 ? 0.05f : -0.05f));
                ++changes;
                untilChange = kEvery;
            }
        }
        benchmark::DoNotOptimize(f.outL.data());
        benchmark::ClobberMemory();
    }
    SetCounters(state, kBlock, Clock::now() - start);
}

enum class Voice { kDesign, kDesignModulated, kDense, kDenseModulated };

void Voices(benchmark::State& state, Voice voice)
{
    constexpr int kBlock = 512;
    auto e = std::make_unique<Corvalen>(kRate, corvalen::Motion::kSmooth);
    corvalen::bench::ApplySettings(*e);
    e->SetDense(voice == Voice::kDense || voice == Voice::kDenseModulated);
    e->SetModulation(voice == Voice::kDesignModulated || voice == Voice::kDenseModulated ? 0.5 : 0.0);
    Frames f = Prepare(*e, Signal::Noise, kBlock);
    RunBlocks(state, *e, f, kBlock);
}

void Register()
{
    for (Signal s : {Signal::Noise, Signal::Tail, Signal::TailDamp1, Signal::TailInputBw0}) {
        for (int block : {64, 512, 4096}) {
            const std::string suffix = std::string("/") + Name(s) + "/" + std::to_string(block);
            // The vector path this processor gets, and the SSE2 baseline
            // that every x86 target (the 32-bit Windows DLL too) runs.
            const corvalen::Stages* best = corvalen::BestStages();
            benchmark::RegisterBenchmark(("block_" + std::string(best->name) + suffix).c_str(), BlockPath, s, block, best);
            if (best != &corvalen::kSse2Stages)
                benchmark::RegisterBenchmark(("block_sse2" + suffix).c_str(), BlockPath, s, block, &corvalen::kSse2Stages);
            benchmark::RegisterBenchmark(("frame_by_frame" + suffix).c_str(), FrameByFrame, s, block);
        }
    }
    for (const Moves moves : {Moves::kSteady, Moves::kSizeEveryBlock, Moves::kEvery10ms}) {
        const std::string what = moves == Moves::kSteady           ? "/steady/512"
                                 : moves == Moves::kSizeEveryBlock ? "/size_moving/512"
                                                                   : "/every_10ms/512";
        benchmark::RegisterBenchmark(("motion_exact" + what).c_str(), Motion, corvalen::Motion::kExact, moves, false);
        benchmark::RegisterBenchmark(("motion_smooth" + what).c_str(), Motion, corvalen::Motion::kSmooth, moves, false);
        if (moves != Moves::kEvery10ms) {
            benchmark::RegisterBenchmark(("motion_exact_dense" + what).c_str(), Motion, corvalen::Motion::kExact, moves, true);
            benchmark::RegisterBenchmark(("motion_smooth_dense" + what).c_str(), Motion, corvalen::Motion::kSmooth, moves, true);
        }
    }
    benchmark::RegisterBenchmark("voice_design/512", Voices, Voice::kDesign);
    benchmark::RegisterBenchmark("voice_design_modulated/512", Voices, Voice::kDesignModulated);
    benchmark::RegisterBenchmark("voice_dense/512", Voices, Voice::kDense);
    benchmark::RegisterBenchmark("voice_dense_modulated/512", Voices, Voice::kDenseModulated);
}

} // namespace

int main(int argc, char** argv)
{
    Register();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
