#pragma once

#include "engine/Damper.h"
#include "engine/DelayLine.h"
#include "engine/DenseVoice.h"
#include "engine/Diffuser.h"
#include "engine/Inspection.h"
#include "engine/Modulation.h"
#include "engine/Parameters.h"
#include "engine/PortableMath.h"
#include "engine/Snapshot.h"

#include <cstdint>
#include <memory>

namespace corvalen {

struct Stages;
struct ModulatedSpan;

// How the engine follows a change of its settings while it plays.
// Exact: at once, from the next frame, a changed length moving its read
// position in one step, as the reverb was designed (and as the VST 2 module
// and the golden renders sound). Smooth: over a short smoothing, each changed
// delay read at its old and its new length and crossfaded, inside the
// feedback loop, and every gain and coefficient ramped frame by frame. Both
// give the same bits while nothing moves, and settings made before the
// first block (after construction or Flush) take effect at once in both.
enum class Motion { kExact, kSmooth };

// Which voices of the tail the engine carries. The dense voice's memory,
// some megabytes, is taken in the constructor like the rest of it, or never:
// an engine built with the design's voice alone is the design's engine and
// plays that voice, unmodulated, whatever SetDense and SetModulation ask, so
// whoever never offers the controls beyond it need not pay for them and
// keeps its bits with any state.
enum class Voices { kDesign, kDesignAndDense };

// Stereo reverberator: a mono feed through an input lowpass and diffuser,
// four early reflections from a tap line, a four-line feedback network
// mixed by an orthogonal matrix, and two chains of three output diffusers.
// Knows nothing of any host; all memory is taken in the constructor.
class Corvalen {
public:
    static constexpr int kNumParameters = corvalen::kNumParameters;
    static constexpr int kDisplaySize = corvalen::kDisplaySize;
    // The rates the engine is made for: its tap line holds the longest tap
    // of the largest room at the top one.
    static constexpr std::int32_t kMinSampleRate = 8000;
    static constexpr std::int32_t kMaxSampleRate = 384000;

    explicit Corvalen(std::int32_t sampleRate, Motion motion = Motion::kExact,
                      Voices voices = Voices::kDesignAndDense);
    Corvalen(const Corvalen&) = delete;
    Corvalen& operator=(const Corvalen&) = delete;

    // Silence: every memory and filter state to zero; a smoothing under way ends
    // where it was going, and the next block starts with the settings made
    // until then, as a fresh engine does.
    void Flush();
    // Writes as many zeros into each feedback line as its length, so that
    // what it reads next is silence; older contents move back by as much.
    void Clear();

    // The block path: a block (the frames of one call) goes through in
    // stretches, each stage by stage, with the bits of one Do per frame.
    void PerformDSPLoop(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    // The reference path: one frame. Both run under EngineFpMode.
    void Do(float x, float* yl, float* yr);

    void SetRoomSize(double value);
    void SetReverbTime(double value);
    void SetDamping(double value);
    void SetInputBandwidth(double value);
    void SetDryLevel(double value);
    void SetWetLevel(double value);
    void SetEarlyLevel(double value);
    void SetTailLevel(double value);
    // Small rooms: the diffusers' delays follow the room, within the
    // lengths they were built with (those of a 100 m room), so that a small
    // Size no longer rings on in a large room's diffusion. Off, they keep
    // their built lengths whatever the room, as they always have.
    void SetSmallRooms(bool on);
    bool SmallRooms() const { return smallRooms; }
    // Beyond the design (engine/DensePath.cpp): the dense voice of the
    // tail in place of the four-line network (off as built); the depth of
    // its modulation, 0 to 1 (none as built); and how long its lows ring
    // relative to the reverb time (1 as built). The smooth mode crossfades
    // the voices when the switch changes while playing; the exact mode
    // switches at the next block, the new voice starting from silence.
    void SetDense(bool on) { denseOn = on && denseVoice; }
    bool Dense() const { return denseOn; }
    void SetModulation(double fraction);
    void SetBassDecay(double ratio);
    // Whether the output is, or is fading to, the dense voice.
    bool DenseEngaged() const { return denseOn || denseRunning; }
    // The room, with the tap gains taking the decay of `tapDecayTime`, a
    // reverb-time value, rather than the one in force: how settings given
    // whole (Settings.h) bring back the decay the room took when it was set.
    // NaN is the decay the engine was built with (60 s in whole samples,
    // kept at full double precision), which no reverb-time value gives.
    void SetRoomWithDecay(double value, float tapDecayTime);

    // The dry apart: the engine's output is the wet signal alone, as if Dry
    // were off, while Dry keeps its value; whoever shapes the wet mixes the
    // dry in itself (WetBus.h). Moving it fades like any setting.
    void SetDryApart(bool apart) { dryApart = apart; }
    bool DryApart() const { return dryApart; }

    void SetParameterValue(int index, float value);
    float GetParameterValue(int index) const;
    // Writes at most kDisplaySize bytes, the terminator included.
    void GetParameterDisplay(int index, char* text) const;
    const char* GetParameterName(int index) const;
    const char* GetParameterLabel(int index) const;

    // The longest tap the tuning can ask for at this rate.
    static std::int32_t TapLineSize(std::int32_t sampleRate);
    static double BuiltDecayFactor(std::int32_t sampleRate);

    std::int32_t SampleRate() const { return sampleRate; }
    Motion GetMotion() const { return motion; }
    Voices GetVoices() const { return denseVoice ? Voices::kDesignAndDense : Voices::kDesign; }
    // Frames of one smoothing in the smooth mode.
    std::int32_t SmoothingFrames() const { return smoothingFrames; }
    // Whether a smoothing is under way: the next frames take the smoothing path.
    // With the dense voice engaged, a crossfade between the voices is one,
    // and so is the dense voice's own glide to a new tuning; the design's
    // voice, silent, follows nothing until it is heard again.
    bool Smoothing() const
    {
        if (DenseEngaged())
            return voiceFadeFrames > 0 || denseVoice->Gliding() || denseLevels.Gliding();
        return smoothedFrames > 0 || (playing && !SameTuning(smoothedTo, Tuned()));
    }
    // A read-only look inside, for tests and long-run checks.
    Inspection Inspect() const;

    // The vector code of the block path, BestStages() from construction
    // on; tests and benchmarks may pick another to compare instruction
    // sets. Null runs Do frame by frame.
    const Stages* BlockStages() const { return stages; }
    void UseStages(const Stages* vectorCode) { stages = vectorCode; }

    // Longest stretch: the frames the block path runs through one stage
    // before the next starts. Its stack rows hold this many frames, so any
    // host block size works without allocating.
    static constexpr std::int32_t kStretch = 512;

private:
    static bool SameTuning(const Snapshot& a, const Snapshot& b);
    template <bool kModulated>
    std::int32_t Smooth(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    void BeginSmoothing();
    template <bool kModulated>
    void SmoothFrame(float left, float right, float weight, float* outL, float* outR);
    // Frames the next stretch of a smoothing may take, and that stretch.
    template <bool kModulated>
    std::int32_t SmoothingStretch() const;
    template <bool kModulated>
    void SmoothStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n);

    void EndSmoothing();
    template <bool kModulated = false>
    void Step(float x, float* yl, float* yr);
    // The design's voice over a block, and both voices over one with the
    // dense voice engaged.
    void PerformDesign(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    [[gnu::noinline]] void PerformModulated(const float* inL, const float* inR, float* outL, float* outR,
                                            std::int32_t count);
    template <bool kModulated>
    void RunDesign(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    void PerformVoices(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    void PerformDense(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n);
    DenseTuning DenseTuned() const;
    void TuneDense();
    // Every memory and filter of the design's voice to zero.
    void SilenceDesign();
    Snapshot Tuned() const;
    template <bool kModulated>
    void ProcessStretch(const float* inL, const float* inR, float* outL, float* outR, std::int32_t n,
                        const Snapshot& tuned);
    // Whether a stretch's dry inputs must go aside before its outputs are
    // written, the left output first and each frame after its inputs are
    // read: where an output overlaps an input it does not exactly replace.
    static bool DryGoesAside(const float* inL, const float* inR, const float* outL, const float* outR,
                             std::int32_t n);
    void SetRoom(double value, double tapDecay);
    // The per-sample decay factor alpha of a reverb time in seconds.
    double DecayFactor(float time) const;
    void SetLevel(double value, float& param, float& gain);
    // The logarithm of a decay factor, from the last two the tuning took.
    const Logarithm& LogFor(double base);
    void UpdateFdnGains();
    // The design's voice with its feedback lines' reads moved
    // (engine/ModulatedPath.cpp): whether they are or are about to be, the
    // depth asked of them, a line's reading, and the block path's dampers
    // reading them.
    bool LinesModulated() const { return modulation > 0.0f || lineModulation.Moving(); }
    void BuildLineModulation();
    void AskLineModulation();
    float ModulatedReading(int i, std::int32_t lengthA, float gainA, std::int32_t lengthB, float gainB, float weight);
    static constexpr std::int32_t kMostSpans = kStretch / kModulationTick + 2;
    std::int32_t ModulatedSpans(std::int32_t n, const std::int32_t (&lengths)[4], ModulatedSpan* spans,
                                const std::int32_t* second, ModulatedSpan* secondSpans);
    void ModulatedDampers(const Snapshot& tuned, float* const late[4], float* input, std::int32_t n);
    void FitDiffusers();
    Diffuser& DiffuserAt(int j) const;

    std::int32_t sampleRate;
    float inputBandwidth;
    float dryGain;
    float wetGain;
    float tailGain;
    float earlyGain;
    float dryParam = 0.0f;
    float wetParam = 0.0f;
    float tailParam = 0.0f;
    float earlyParam = 0.0f;
    float maxRoomSize;
    float roomSize;
    float roomSizeParam = 0.0f;
    float reverbTime;
    float reverbTimeParam = 0.0f;
    float maxDelay;
    float largestDelay;
    float fdnGains[4];
    std::int32_t fdnLengths[4];
    float fdnDamping;
    std::int32_t tapLengths[4];
    float tapGains[4];
    double alpha;
    // The bases of the tuning's powers: the constant one of the decay, and
    // the decay factors the feedback and tap gains were last raised from (a
    // Size change raises the same ones again). The levels' base, ten, is
    // LevelGainFor's.
    Logarithm sixtyDecibelsLog;
    Logarithm decayLogs[2];
    int newestLog = 0;
    bool smallRooms = false;
    bool dryApart = false;
    // Each diffuser's delay in the built layout of 1341 samples.
    std::int32_t diffuserLayout[7];
    std::int32_t diffuserLengths[7];
    const Stages* stages;

    // The smooth mode's smoothing: the tuning the signal path last ran with
    // (during a smoothing, the one it goes to), the one a smoothing started
    // from, and how far it has come.
    Motion motion;
    bool playing = false; // a block has run since construction or Flush
    std::int32_t smoothingFrames;
    std::int32_t smoothedFrames = 0;
    Snapshot smoothedTo{};
    Snapshot smoothedFrom{};

    // The elements, in the order the constructor takes their memory and
    // the signal passes them.
    std::unique_ptr<Damper> inputDamper;
    std::unique_ptr<DelayLine> fdnDelays[4];
    std::unique_ptr<Damper> fdnDampers[4];
    std::unique_ptr<Diffuser> inputDiffuser;
    std::unique_ptr<Diffuser> leftChain[3];
    std::unique_ptr<Diffuser> rightChain[3];
    std::unique_ptr<DelayLine> tapDelay;
    // The slow modulation of the feedback lines' reads.
    ReadModulation lineModulation;

    // The dense voice: what is asked, what the output is from (until a
    // crossfade ends, the voice it fades from), how far a crossfade has
    // come, and its own two controls.
    std::unique_ptr<DenseVoice> denseVoice;
    bool denseOn = false;
    bool denseRunning = false;
    bool voicesPlayed = false;
    std::int32_t voiceFadeFrames = 0;
    float modulation = 0.0f;
    float bassDecay = 1.0f;
    // Dry and Wet as the dense voice's output takes them: in the smooth
    // mode, once it has been heard, each change moves them in a straight
    // line over a smoothing, from where they stood; a change during one
    // waits for its end.
    struct DenseLevels {
        float dry = 0.0f, wet = 0.0f, fromDry = 0.0f, fromWet = 0.0f;
        std::int32_t frames = 0, done = 0;
        bool heard = false;
        bool Gliding() const { return done < frames; }
    } denseLevels;
};

} // namespace corvalen
