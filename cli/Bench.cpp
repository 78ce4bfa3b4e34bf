#include "Bench.h"

#include "EffectHost.h"
#include "WhiteNoise.h"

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

class Runner {
public:
    Runner(vst2::Effect& effect, const std::vector<std::vector<float>>& noise)
        : effect_(effect), noise_(noise), silence_(kBlockFrames, 0.0f)
    {
        const vst2::AEffect& record = *effect.record();
        outStore_.assign(static_cast<std::size_t>(record.numOutputs) * kBlockFrames, 0.0f);
        for (int c = 0; c < record.numOutputs; ++c)
            outputs_.push_back(outStore_.data() + static_cast<std::size_t>(c) * kBlockFrames);
        inputs_.assign(record.numInputs, silence_.data());
    }

    // Nanoseconds per frame over this many frames.
    double Run(std::int64_t frames, bool loud)
    {
        const auto period = static_cast<std::int64_t>(noise_.front().size()) / kBlockFrames * kBlockFrames;
        const auto start = std::chrono::steady_clock::now();
        for (std::int64_t done = 0; done < frames; done += kBlockFrames) {
            const std::size_t offset = static_cast<std::size_t>(done % period);
            for (std::size_t c = 0; c < inputs_.size(); ++c)
                inputs_[c] = loud && c < 2 ? const_cast<float*>(noise_[c].data()) + offset : silence_.data();
            effect_.processReplacing(inputs_.data(), outputs_.data(), kBlockFrames);
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / static_cast<double>(frames);
    }

private:
    vst2::Effect& effect_;
    const std::vector<std::vector<float>>& noise_;
    std::vector<float> silence_;
    std::vector<float> outStore_;
    std::vector<float*> inputs_;
    std::vector<float*> outputs_;
};

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One module under test: its effect, started once, and its timings.
struct Contender {
    std::unique_ptr<vst2::Effect> effect;
    std::unique_ptr<Runner> runner;
    std::vector<double> loud;
    std::vector<double> tail;
};

std::string Name(const std::optional<std::string>& path)
{
    if (!path)
        return "built-in";
    const std::size_t slash = path->rfind('/');
    return slash == std::string::npos ? *path : path->substr(slash + 1);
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
    std::printf("44100 Hz, blocks of %d frames, %.0f s of audio per run, median of %d runs, the modules taking turns\n",
                kBlockFrames, request.seconds, kRuns);
    std::printf("%-34s %22s   %22s\n", "", "loud noise", "decaying tail");
    std::printf("%-34s %10s %11s   %10s %11s\n", "module", "ns/frame", "x realtime", "ns/frame", "x realtime");
    std::fflush(stdout);

    // The machine's load drifts while a run lasts, so the modules take
    // turns, run by run: a busy spell then slows each of them instead of
    // whichever happened to be timed, and the ratios of one run hold.
    const auto frames =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(request.seconds * kRate) / kBlockFrames) * kBlockFrames;
    std::vector<Contender> contenders;
    for (const auto& path : modules) {
        Contender c;
        c.effect = StartEffect({path, std::nullopt, {}}, kRate);
        c.runner = std::make_unique<Runner>(*c.effect, noise);
        c.runner->Run(static_cast<std::int64_t>(kRate) / 2, true); // caches and branch predictors warm
        contenders.push_back(std::move(c));
    }
    for (int run = 0; run < kRuns; ++run)
        for (Contender& c : contenders) {
            // Each run starts from silence, plays loud noise, then lets the
            // tail ring down with silent input for as long again.
            c.effect->suspend();
            c.effect->resume();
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

} // namespace corvalen::cli
