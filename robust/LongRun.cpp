// corvalen_longrun [hours] [rate]: steady white noise through the plug-in for
// the given hours of audio (100 by default, at 44100 Hz), one instance, blocks
// of 512 frames through the AEffect record. Every hour of audio it reports the
// output level of each side, the speed, and whether every delay line's and
// diffuser's write position is where a line advanced once per frame must be.
// At the end: the level's drift against the first hour, the speed of the last
// hour against the first, and the speed of a tail decaying in silence.
// Exits non-zero on a non-finite sample or a position out of place.

#include "formats/vst2/ACorvalen.h"
#include "hosts/vst2/Host.h"
#include "formats/vst2/PluginEntry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kBlock = 512;

struct Window {
    double sumL = 0.0, sumR = 0.0;
    float peak = 0.0f;
    std::int64_t frames = 0;
    std::int64_t nonFinite = 0;
    double seconds = 0.0;

    double DbL() const { return 10.0 * std::log10(sumL / frames); }
    double DbR() const { return 10.0 * std::log10(sumR / frames); }
    double NsPerFrame() const { return 1e9 * seconds / frames; }
};

class Noise {
public:
    float Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<float>(static_cast<std::int64_t>(state >> 40) - (1 << 23)) * (0.5f / (1 << 23));
    }

private:
    std::uint64_t state = 0x2545F4914F6CDD1Dull;
};

// A line advanced once per frame since it was made has its write position at
// frames mod size; a slip anywhere in the wrap shows here.
bool PositionsInPlace(const corvalen::Corvalen& engine, std::int64_t frames)
{
    bool ok = true;
    const auto check = [&](const char* what, int i, const corvalen::Memory& memory) {
        const std::int64_t expected = frames % memory.size;
        if (memory.position != expected) {
            ok = false;
            std::printf("  %s[%d]: position %d, expected %lld (size %d)\n", what, i, memory.position,
                        static_cast<long long>(expected), memory.size);
        }
    };
    const corvalen::Inspection view = engine.Inspect();
    for (int i = 0; i < 4; ++i)
        check("lines", i, view.lines[i]);
    check("tapLine", 0, view.tapLine);
    check("inputDiffuser", 0, view.inputDiffuser.memory);
    for (int i = 0; i < 3; ++i)
        check("leftChain", i, view.leftChain[i].memory);
    for (int i = 0; i < 3; ++i)
        check("rightChain", i, view.rightChain[i].memory);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const double hours = argc > 1 ? std::atof(argv[1]) : 100.0;
    const int rate = argc > 2 ? std::atoi(argv[2]) : 44100;
    if (!(hours > 0.0) || rate < 8000 || rate > 384000) {
        std::fprintf(stderr, "usage: corvalen_longrun [hours > 0] [rate 8000..384000]\n");
        return 2;
    }

    vst2::Effect fx(CorvalenPluginMain);
    if (!fx.valid()) {
        std::fprintf(stderr, "no instance\n");
        return 1;
    }
    fx.setSampleRate(static_cast<float>(rate));
    fx.setBlockSize(kBlock);
    fx.resume();
    // The instance behind the record, to read the lines' positions.
    const auto* shell = static_cast<corvalen::ACorvalen*>(static_cast<vst2::AudioEffect*>(fx.record()->object));
    const corvalen::Corvalen& engine = shell->core.Engine();

    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    Noise noise;
    std::int64_t done = 0;
    // The same work per frame in noise and in silence, so their speeds compare.
    const auto run = [&](std::int64_t frames, bool silent) {
        Window w;
        const std::int64_t end = done + frames;
        const auto start = std::chrono::steady_clock::now();
        while (done < end) {
            const int n = static_cast<int>(std::min<std::int64_t>(kBlock, end - done));
            for (int k = 0; k < n; ++k) {
                inL[k] = silent ? 0.0f : noise.Next();
                inR[k] = silent ? 0.0f : noise.Next();
            }
            fx.processReplacing(inputs, outputs, n);
            for (int k = 0; k < n; ++k) {
                const float l = outL[k], r = outR[k];
                if (!std::isfinite(l) || !std::isfinite(r))
                    ++w.nonFinite;
                w.sumL += static_cast<double>(l) * l;
                w.sumR += static_cast<double>(r) * r;
                w.peak = std::fmax(w.peak, std::fmax(std::fabs(l), std::fabs(r)));
            }
            done += n;
            w.frames += n;
        }
        w.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return w;
    };

    const std::int64_t framesPerHour = static_cast<std::int64_t>(rate) * 3600;
    const std::int64_t total = static_cast<std::int64_t>(hours * framesPerHour);
    bool positionsOk = true;
    std::int64_t nonFinite = 0;
    std::vector<Window> windows;
    const auto report = [&](const char* label, const Window& w) {
        const bool inPlace = PositionsInPlace(engine, done);
        positionsOk = positionsOk && inPlace;
        nonFinite += w.nonFinite;
        std::printf("%6s %10.4f %10.4f %9.4f %10.2f %s%s\n", label, w.DbL(), w.DbR(), w.peak, w.NsPerFrame(),
                    inPlace ? "ok" : "OUT OF PLACE", w.nonFinite ? "  NON-FINITE OUTPUT" : "");
        std::fflush(stdout);
    };

    std::printf("%lld frames at %d Hz (%.2f hours), blocks of %d\n", static_cast<long long>(total), rate, hours, kBlock);
    std::printf("%6s %10s %10s %9s %10s %s\n", "hour", "left dB", "right dB", "peak", "ns/frame", "positions");
    while (done < total) {
        windows.push_back(run(std::min(framesPerHour, total - done), false));
        report(std::to_string(windows.size()).c_str(), windows.back());
    }
    // Ten minutes of silence after the noise: a tail decaying towards the
    // subnormal range is where a slowdown would show.
    const Window tail = run(static_cast<std::int64_t>(rate) * 600, true);
    report("tail", tail);

    double driftL = 0.0, driftR = 0.0;
    for (const Window& w : windows) {
        driftL = std::fmax(driftL, std::fabs(w.DbL() - windows.front().DbL()));
        driftR = std::fmax(driftR, std::fabs(w.DbR() - windows.front().DbR()));
    }
    std::printf("level drift against hour 1: left %.4f dB, right %.4f dB (largest of any hour)\n", driftL, driftR);
    std::printf("speed: hour 1 %.2f ns/frame, last hour %.2f ns/frame (ratio %.3f)\n", windows.front().NsPerFrame(),
                windows.back().NsPerFrame(), windows.back().NsPerFrame() / windows.front().NsPerFrame());
    std::printf("tail in silence: %.2f ns/frame over 10 minutes (mean level %.1f dB)\n", tail.NsPerFrame(),
                tail.DbL());
    std::printf("positions after %lld frames (%s 2^31): %s\n", static_cast<long long>(done),
                done > (std::int64_t{1} << 31) ? "past" : "short of", positionsOk ? "all in place" : "OUT OF PLACE");
    std::printf("non-finite output samples: %lld\n", static_cast<long long>(nonFinite));
    return positionsOk && nonFinite == 0 ? 0 : 1;
}
