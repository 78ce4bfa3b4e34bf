#include "cli/Bench.h"

#include "cli/EffectHost.h"
#include "cli/WhiteNoise.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace corvalen::cli {

namespace {

constexpr double kRate = 44100.0;
constexpr int kRuns = 3;
// Many groups take turns in the instance table, and a spell of load on
// the shared machine can cover a whole turn of one of them: more, shorter
// turns give the median more to choose from.
constexpr int kInstanceRuns = 9;

// One second of full-scale white noise per channel, the same every run.
std::vector<std::vector<float>> LoudNoise()
{
    WhiteNoise white(0x12345678u);
    std::vector<std::vector<float>> noise(2, std::vector<float>(static_cast<std::size_t>(kRate)));
    for (auto& channel : noise)
        for (float& x : channel)
            x = static_cast<float>(white.Next());
    return noise;
}

// Instances of one module, processed round-robin block by block the way a
// host processes the tracks of a session: each instance has buffers of its
// own and reads the noise at its own offset.
class Runner {
public:
    Runner(const std::optional<std::string>& path, int count, const std::vector<std::vector<float>>& noise)
        : noise_(noise), silence_(kBlockFrames, 0.0f)
    {
        instances_.resize(static_cast<std::size_t>(count));
        for (Instance& instance : instances_) {
            EffectSetup setup;
            setup.modulePath = path;
            instance.effect = StartEffect(setup, kRate);
            const vst2::AEffect& record = *instance.effect->record();
            instance.outStore.assign(static_cast<std::size_t>(record.numOutputs) * kBlockFrames, 0.0f);
            for (int c = 0; c < record.numOutputs; ++c)
                instance.outputs.push_back(instance.outStore.data() + static_cast<std::size_t>(c) * kBlockFrames);
            instance.inputs.assign(record.numInputs, silence_.data());
        }
    }

    // Switched off and on again: the next run starts from silence.
    void Restart()
    {
        for (Instance& instance : instances_) {
            instance.effect->suspend();
            instance.effect->resume();
        }
    }

    // Nanoseconds per frame of one instance, over this many frames of each.
    double Run(std::int64_t frames, bool loud)
    {
        const auto period = static_cast<std::int64_t>(noise_.front().size()) / kBlockFrames * kBlockFrames;
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < frames; done += kBlockFrames) {
            std::int64_t at = done;
            for (Instance& instance : instances_) {
                const std::size_t offset = static_cast<std::size_t>(at % period);
                for (std::size_t c = 0; c < instance.inputs.size(); ++c)
                    instance.inputs[c] = loud && c < 2 ? const_cast<float*>(noise_[c].data()) + offset : silence_.data();
                instance.effect->processReplacing(instance.inputs.data(), instance.outputs.data(), kBlockFrames);
                at += kBlockFrames;
            }
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / (static_cast<double>(frames) * static_cast<double>(instances_.size()));
    }

private:
    struct Instance {
        std::unique_ptr<vst2::Effect> effect;
        std::vector<float> outStore;
        std::vector<float*> inputs;
        std::vector<float*> outputs;
    };

    const std::vector<std::vector<float>>& noise_;
    std::vector<float> silence_;
    std::vector<Instance> instances_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string Name(const std::optional<std::string>& path)
{
    if (!path)
        return "built-in";
    const std::size_t slash = path->rfind('/');
    return slash == std::string::npos ? *path : path->substr(slash + 1);
}

// Whole blocks, at least one, for this much audio.
std::int64_t Frames(double seconds)
{
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(seconds * kRate) / kBlockFrames) * kBlockFrames;
}

// Whatever is timed takes turns, run by run: the machine's load drifts while
// a run lasts, and a busy spell then slows each of them instead of whichever
// happened to be timed, so the ratios of one run hold.

// One instance of each module, on loud noise and then on its decaying tail.
void SideBySide(const std::vector<std::optional<std::string>>& modules, double seconds,
                const std::vector<std::vector<float>>& noise)
{
    std::printf("44100 Hz, blocks of %d frames, %g s of audio per run, median of %d runs, the modules taking turns\n",
                kBlockFrames, seconds, kRuns);
    std::printf("%-34s %22s   %22s\n", "", "loud noise", "decaying tail");
    std::printf("%-34s %10s %11s   %10s %11s\n", "module", "ns/frame", "x realtime", "ns/frame", "x realtime");
    std::fflush(stdout);

    struct Contender {
        std::unique_ptr<Runner> runner;
        std::vector<double> loud, tail;
    };
    std::vector<Contender> contenders;
    for (const auto& path : modules) {
        Contender c{std::make_unique<Runner>(path, 1, noise), {}, {}};
        c.runner->Run(static_cast<std::int64_t>(kRate) / 2, true); // caches and branch predictors warm
        contenders.push_back(std::move(c));
    }
    const std::int64_t frames = Frames(seconds);
    for (int run = 0; run < kRuns; ++run)
        for (Contender& c : contenders) {
            // Each run starts from silence, plays loud noise, then lets the
            // tail ring down with silent input for as long again.
            c.runner->Restart();
            c.loud.push_back(c.runner->Run(frames, true));
            c.tail.push_back(c.runner->Run(frames, false));
        }
    for (std::size_t i = 0; i < modules.size(); ++i) {
        const double loud = Median(contenders[i].loud), tail = Median(contenders[i].tail);
        std::printf("%-34s %10.1f %11.0f   %10.1f %11.0f\n", Name(modules[i]).c_str(), loud, 1e9 / (loud * kRate), tail,
                    1e9 / (tail * kRate));
    }
    std::fflush(stdout);
}

// Many instances of each module in one process, on loud noise: what an
// instance costs when the others have pushed its state out of the caches,
// against what it costs alone.
void ManyInstances(const std::vector<std::optional<std::string>>& modules, std::vector<int> counts, double seconds,
                   const std::vector<std::vector<float>>& noise)
{
    counts.push_back(1);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    std::printf("44100 Hz, blocks of %d frames, loud noise, the instances of a module processed round-robin,\n"
                "%g s of audio per run shared among them, median of %d runs, every group taking turns\n",
                kBlockFrames, seconds, kInstanceRuns);
    std::printf("%-34s %9s %23s %14s %11s\n", "module", "instances", "ns/frame per instance", "vs 1 instance",
                "x realtime");
    std::fflush(stdout);

    struct Group {
        std::size_t module;
        int count;
        std::unique_ptr<Runner> runner;
        std::vector<double> times;
    };
    std::vector<Group> groups;
    for (std::size_t m = 0; m < modules.size(); ++m)
        for (int count : counts) {
            Group g{m, count, std::make_unique<Runner>(modules[m], count, noise), {}};
            g.runner->Run(static_cast<std::int64_t>(kRate) / 2, true); // every instance's delays full, caches warm
            groups.push_back(std::move(g));
        }
    for (int run = 0; run < kInstanceRuns; ++run)
        for (Group& g : groups)
            g.times.push_back(g.runner->Run(Frames(seconds / g.count), true));
    double alone = 0.0;
    for (const Group& g : groups) {
        const double ns = Median(g.times);
        if (g.count == 1)
            alone = ns;
        std::printf("%-34s %9d %23.1f %14.2f %11.0f\n", Name(modules[g.module]).c_str(), g.count, ns, ns / alone,
                    1e9 / (ns * kRate));
    }
    std::fflush(stdout);
}

} // namespace

void RunBench(const BenchRequest& request)
{
    std::vector<std::optional<std::string>> modules = {std::nullopt};
    modules.insert(modules.end(), request.plugins.begin(), request.plugins.end());
    // Every module is opened before any is timed, so a bad path fails at once.
    for (const auto& path : modules)
        OpenEffect(path);

    const auto noise = LoudNoise();
    if (request.instances.empty())
        SideBySide(modules, request.seconds, noise);
    else
        ManyInstances(modules, request.instances, request.seconds, noise);
}

} // namespace corvalen::cli
