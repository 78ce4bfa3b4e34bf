#pragma once

#include "engine/Corvalen.h"
#include "engine/CutFilter.h"
#include "engine/PredelayLine.h"
#include "engine/Settings.h"

#include <cstdint>
#include <memory>

namespace corvalen {

// What the mix controls make of the wet signal, in the units the signal
// path works in. At the neutral values (Neutral()) the bus is out of the
// way and the engine's output is the output, bit for bit.
struct WetTuning {
    float dryGain;          // the dry the bus mixes in, once it has the engine's apart
    float balance;          // 0 the design's feed, left + right / 2; 1 both alike, 3/4 each
    std::int32_t predelay;  // frames
    float width;            // the side signal's gain: 1 the engine's own stereo
    float lowCutGain;       // the cuts' CutFilter::CutoffGain
    float lowCutOn;         // 0 off, 1 on; between while it fades in or out
    float highCutGain;
    float highCutOn;

    bool Neutral() const { return balance == 0.0f && predelay == 0 && width == 1.0f && lowCutOn == 0.0f && highCutOn == 0.0f; }
};

// The mix controls of the formats beyond VST 2: the balanced feed, then on
// the wet signal alone pre-delay, low cut, high cut and width by mid and
// side, and the dry mixed back in. It runs the engine itself, with the dry
// apart (Corvalen::SetDryApart), only while some control is away from its
// neutral value or fading back to it; otherwise the engine runs alone.
//
// With a fade length (the smooth engine's) every change glides over that
// many frames: the feed, width, gains and cutoff gains in a straight line,
// a cut switched on or off crossfaded with the signal it cuts, a pre-delay
// read at its old and its new length and crossfaded. A change during a
// fade waits for its end, as in the engine. Without one (0) changes are in
// force at the next block.
class WetBus {
public:
    // Takes all its memory: the pre-delay's longest at this rate.
    WetBus(std::int32_t sampleRate, std::int32_t smoothingFrames);
    WetBus(const WetBus&) = delete;
    WetBus& operator=(const WetBus&) = delete;

    // The settings in force; the engine's own are tuned apart (Tune).
    void Tune(const Settings& settings);
    // Silence, as Corvalen::Flush: the next block starts with the settings
    // made until then.
    void Flush(Corvalen& engine);

    // The engine through the bus, or alone while the bus is out of the way.
    void Process(Corvalen& engine, const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);

    // Whether the bus is in the signal path now (for tests and benchmarks).
    bool Running() const { return running; }

    // The most frames the bus takes in one stretch.
    static constexpr std::int32_t kChunk = 512;

private:
    void Start(Corvalen& engine);
    bool KeepRunning(Corvalen& engine);
    void Chunk(Corvalen& engine, const float* inL, const float* inR, float* outL, float* outR, std::int32_t n);
    void Frame(std::int32_t k, float left, float right, float weight, float* outL, float* outR);
    void Settled(const float* dryL, const float* dryR, float* outL, float* outR, std::int32_t n);

    std::int32_t sampleRate;
    std::int32_t smoothingFrames;
    WetTuning target{0.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

    bool playing = false; // a block has run since construction or Flush
    bool running = false;
    // The engine's dry on its way out of its output (from 1 to 0) or back
    // into it (from 0 to 1), frames done of a fade; 0 when none runs.
    std::int32_t handoverDone = 0;
    bool handingBack = false;
    float engineDry = 0.0f; // the engine's dry gain that the handover moves

    WetTuning smoothedTo{};
    WetTuning smoothedFrom{};
    std::int32_t smoothedFrames = 0;

    // The engine's left input while the balanced feed is in use. A member
    // rather than a row on the stack, where GCC cannot tell that every frame
    // the engine reads was written first.
    float balancedFeed[kChunk];

    std::unique_ptr<PredelayLine> lines[2];
    CutFilter lowCut[2], highCut[2];
    CutFilter::Cascade cascade; // both cuts at the cutoffs last held
};

} // namespace corvalen
