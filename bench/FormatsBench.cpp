// The cost of one frame through each format's module, side by side in one
// run: the VST 2 module, and the LV2, VST3 and CLAP modules DPF wraps around
// the same core. Each is loaded the way its hosts load it, switched on at
// 44100 Hz with program 0, and fed the same loud noise in blocks of 512.
// The adapters may add a little per call, never per frame. Then many
// instances of the VST 2 and of the CLAP module, round-robin.
//
// Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true, so
// that a busy spell of the shared machine slows every module alike.

#include "hosts/clap/ClapHost.h"
#include "hosts/vst2/Host.h"
#include "hosts/lv2/Lv2Host.h"
#include "core/Parameters.h"
#include "hosts/vst3/Vst3Host.h"
#include "bench/Workload.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr std::uint32_t kBlock = 512;

template <class Process>
void Measure(benchmark::State& state, Process process)
{
    const std::vector<float> inL = corvalen::bench::LoudNoise(kBlock, 1), inR = corvalen::bench::LoudNoise(kBlock, 2);
    std::vector<float> outL(kBlock), outR(kBlock);
    // A second of audio first, so that every module is past its first blocks.
    for (int i = 0; i < corvalen::bench::kRate / static_cast<int>(kBlock); ++i)
        process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
    for (auto _ : state) {
        process(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    // Frames per second; a frame's cost is its inverse.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBlock);
}

void Vst2Module(benchmark::State& state)
{
    vst2::Effect fx(CORVALEN_VST2_MODULE);
    fx.setSampleRate(corvalen::bench::kRate);
    fx.setBlockSize(kBlock);
    fx.resume();
    Measure(state, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
        float* in[2] = {const_cast<float*>(a), const_cast<float*>(b)};
        float* out[2] = {c, d};
        fx.processReplacing(in, out, static_cast<vst2::VstInt32>(n));
    });
}

void Lv2Module(benchmark::State& state)
{
    // Ports as Corvalen_dsp.ttl lists them: audio in 0 1, out 2 3, events 4 5, controls 6..13.
    const lv2host::Ports ports{{0, 1}, {2, 3}, 4, 5, 6, 8};
    lv2host::Plugin fx(CORVALEN_LV2_BUNDLE, "Corvalen_dsp.so", ports, corvalen::bench::kRate);
    // The ports hold program 0's values as shown, as a host starts them.
    for (int i = 0; i < corvalen::kNumParameters; ++i)
        fx.setControl(static_cast<std::uint32_t>(i), static_cast<float>(corvalen::ShownValue(i, corvalen::Parameter(i).defaultValue)));
    Measure(state, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) { fx.run(a, b, c, d, n); });
}

void Vst3Module(benchmark::State& state)
{
    vst3host::Plugin fx(CORVALEN_VST3_MODULE);
    fx.activate(corvalen::bench::kRate, kBlock);
    Measure(state, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
        fx.process(a, b, c, d, static_cast<std::int32_t>(n));
    });
}

void ClapModule(benchmark::State& state)
{
    claphost::Plugin fx(CORVALEN_CLAP_MODULE);
    fx.activate(corvalen::bench::kRate, 1, kBlock);
    Measure(state, [&](const float* a, const float* b, float* c, float* d, std::uint32_t n) { fx.process(a, b, c, d, n); });
}

BENCHMARK(Vst2Module);
BENCHMARK(Lv2Module);
BENCHMARK(Vst3Module);
BENCHMARK(ClapModule);

// Many instances in one process, as a session runs the reverb on many
// tracks: `count` instances of the VST 2 module (the exact engine) or of
// the CLAP module (the smooth engine the LV2, VST3 and CLAP modules run),
// each with its own buffers and its own place in the noise, processed
// round-robin a block each, as a host processes its tracks. Frames count
// per instance, so items_per_second's inverse is one instance's cost a
// frame, to set beside one instance alone. heap_per_instance is each
// one's share of the heap the instances took (what the allocator handed
// out, mapped or not, read before building them and after they played);
// at one instance it includes the module's own loading. Resident pages
// would not do: the repeated runs reuse what the earlier ones freed.
struct Instance {
    std::function<void(const float*, const float*, float*, float*, std::uint32_t)> process;
    std::vector<float> outL = std::vector<float>(kBlock), outR = std::vector<float>(kBlock);
    std::size_t offset = 0;
};

std::size_t HeapInUse()
{
    const struct mallinfo2 heap = mallinfo2();
    return heap.uordblks + heap.hblkhd;
}

template <class Make>
void Instances(benchmark::State& state, Make make)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    // A second of noise, each instance reading it from its own offset.
    const std::size_t noise = static_cast<std::size_t>(corvalen::bench::kRate);
    const std::vector<float> inL = corvalen::bench::LoudNoise(noise + kBlock, 1), inR = corvalen::bench::LoudNoise(noise + kBlock, 2);
    std::vector<std::unique_ptr<Instance>> instances;
    instances.reserve(count);
    const std::size_t heapBefore = HeapInUse();
    for (std::size_t i = 0; i < count; ++i) {
        instances.push_back(make());
        instances.back()->offset = (i * 7919) % (noise / kBlock) * kBlock;
    }
    const auto round = [&] {
        for (auto& x : instances) {
            x->process(inL.data() + x->offset, inR.data() + x->offset, x->outL.data(), x->outR.data(), kBlock);
            x->offset = (x->offset + kBlock) % noise;
        }
    };
    // Half a second into every instance first.
    for (int b = 0; b < corvalen::bench::kRate / 2 / static_cast<int>(kBlock); ++b)
        round();
    const std::size_t heapAfter = HeapInUse();
    const double share = heapAfter > heapBefore ? static_cast<double>(heapAfter - heapBefore) / static_cast<double>(count) : 0.0;
    state.counters["heap_per_instance"] = benchmark::Counter(share, benchmark::Counter::kDefaults, benchmark::Counter::OneK::kIs1024);
    for (auto _ : state) {
        round();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(count) * kBlock);
}

void Vst2Instances(benchmark::State& state)
{
    std::vector<std::unique_ptr<vst2::Effect>> effects;
    Instances(state, [&] {
        auto fx = std::make_unique<vst2::Effect>(CORVALEN_VST2_MODULE);
        fx->setSampleRate(corvalen::bench::kRate);
        fx->setBlockSize(kBlock);
        fx->resume();
        auto instance = std::make_unique<Instance>();
        instance->process = [raw = fx.get()](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
            float* in[2] = {const_cast<float*>(a), const_cast<float*>(b)};
            float* out[2] = {c, d};
            raw->processReplacing(in, out, static_cast<vst2::VstInt32>(n));
        };
        effects.push_back(std::move(fx));
        return instance;
    });
}

void ClapInstances(benchmark::State& state)
{
    std::vector<std::unique_ptr<claphost::Plugin>> plugins;
    Instances(state, [&] {
        auto fx = std::make_unique<claphost::Plugin>(CORVALEN_CLAP_MODULE);
        fx->activate(corvalen::bench::kRate, 1, kBlock);
        auto instance = std::make_unique<Instance>();
        instance->process = [raw = fx.get()](const float* a, const float* b, float* c, float* d, std::uint32_t n) {
            raw->process(a, b, c, d, n);
        };
        plugins.push_back(std::move(fx));
        return instance;
    });
}

BENCHMARK(Vst2Instances)->Arg(1)->Arg(8)->Arg(32)->Arg(128);
BENCHMARK(ClapInstances)->Arg(1)->Arg(8)->Arg(32)->Arg(128);

} // namespace

BENCHMARK_MAIN();
