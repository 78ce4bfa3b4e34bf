#pragma once

#include <cstdint>
#include <memory>

namespace corvalen {

struct Stages;

// What the dense voice follows, in the units the design's voice holds
// them: the room in metres, the reverb time in seconds, the damping and the
// input damper's coefficients as the design's dampers take them per sample
// at the reference rate, the early and tail gains, and the two controls of
// its own: the modulation's depth (0 to 1) and the lows' decay relative to
// the reverb time.
struct DenseTuning {
    float roomSize = 100.0f;
    float reverbTime = 60.0f;
    float damping = 0.6f;
    float inputCoefficient = 0.7f;
    float earlyGain = 0.05f;
    float tailGain = 0.75f;
    float modulation = 0.0f;
    float bassDecay = 1.0f;

    bool operator==(const DenseTuning&) const = default;
};

// The second voice of the tail: a mono feed through a lowpass and a DC
// blocker, an eight-channel diffusion of five steps (a delay per channel,
// a Hadamard mix) whose steps each give the early sound, and a sixteen-line
// feedback network mixed by a Hadamard matrix, each line absorbing by a
// gain, a damping lowpass and a low shelf designed from decay times in
// seconds, so that the decay and the tone are the same at every rate.
// Left and right take orthogonal mixes of the channels and each half of
// the lines, so they share nothing at any delay. Slow modulation moves the longest
// lines' read positions by a fraction of a millisecond, each at its own rate, so
// that the modes do not stand still, read through a first-order allpass
// that keeps the highs whatever the fraction.
// All memory is taken in the constructor.
class DenseVoice {
public:
    static constexpr int kLines = 16;
    // The modulation moves the four longest lines, whose modes lie closest.
    static constexpr int kModulatedLines = 4;
    static constexpr int kFirstModulated = kLines - kModulatedLines;
    static constexpr int kChannels = 8;
    static constexpr int kSteps = 5;

    DenseVoice(std::int32_t sampleRate, float maxRoomSize);
    DenseVoice(const DenseVoice&) = delete;
    DenseVoice& operator=(const DenseVoice&) = delete;
    ~DenseVoice();

    // Takes effect from the next frame; a changed length moves its read
    // position at once. Given the frames of a glide (the smooth mode's
    // smoothing), a voice that has played since it was built or flushed
    // glides to it over them instead (engine/DenseSmoothing.cpp), and a
    // change during a glide waits for its end.
    void Tune(const DenseTuning& tuning, std::int32_t glideFrames = 0);
    // The tuning last asked for, whether in force, on its way or waiting.
    const DenseTuning& Tuned() const { return glide.waits ? glide.waiting : tuning; }
    bool Gliding() const { return glide.done < glide.frames; }
    // Back to silence, and a glide under way at its end at once.
    void Flush();

    // The wet outputs, before the wet gain, for a guarded mono feed; with
    // the block path's stages where there are any (the same bits).
    void Process(const float* feed, float* wetL, float* wetR, std::int32_t count, const Stages* stages);

private:
    struct Line;
    struct Step;
    // Frames the stages take one after the other; a line's shortest read
    // may shorten it.
    static constexpr std::int32_t kStretch = 256;

public:
    static constexpr std::int32_t kStretchFrames = kStretch;

private:
    // The smooth mode's glide: what the voice ran with before it (the
    // tuning in force is where it goes), the frames of the one under way
    // and how many are done, the interpolating allpasses of the modulated
    // lines' new reads, and a change waiting for its end.
    struct Running {
        float inputCoefficient, dampingCoefficient, earlyGain, tailGain;
        bool modulated, shelved;
        float gains[kLines], shelves[kLines];
        std::int32_t lengths[kLines];
        float modulatedLengths[kModulatedLines], depths[kModulatedLines];
        std::int32_t delays[kSteps][kChannels];
        bool operator==(const Running&) const = default;
    };
    struct Glide {
        Running from{};
        std::int32_t frames = 0;
        std::int32_t done = 0;
        float allpass[kModulatedLines] = {};
        bool waits = false;
        DenseTuning waiting;
    };
    void Retune(const DenseTuning& tuning);
    Running Now() const;
    void BeginGlide(const DenseTuning& next, std::int32_t frames);
    std::int32_t GlideFrames(const float* feed, float* wetL, float* wetR, std::int32_t count);
    void GlideFrame(float feed, float weight, float* wetL, float* wetR);
    void EndGlide();

    void Stretch(const float* feed, float* wetL, float* wetR, std::int32_t n, const Stages* stages);
    // The sixteen lines after the diffusion and the modulated reads: by the
    // block path's stage, or by the voice's own code where there are none.
    void LinesStaged(const float (*ch)[kStretch], float* const early[2], float* const onset[2],
                     const float (*late)[kLines], float* wetL, float* wetR, std::int32_t n, const Stages* stages);
    // Inlined into the stretch, whose rows it then knows are its own.
    [[gnu::always_inline]] inline void LinesByFrames(const float (*ch)[kStretch], const float* earlyL,
                                                     const float* earlyR, const float* onsetL, const float* onsetR,
                                                     float (*late)[kLines], float* wetL, float* wetR, std::int32_t n);
    template <bool kToRing> void LineColumns(int i, float (*late)[kLines], std::int32_t n);
    void ReadModulated(float (*late)[kLines], std::int32_t n);

    // Inlined into the stretch's loop over frames, their vectors kept there.
    [[gnu::always_inline]] inline void Absorb(float* v, float* sides);
    [[gnu::always_inline]] static inline void Inject(float* v, const float (*ch)[kStretch], std::int32_t t);
    void Filter(const float* feed, float* out, std::int32_t n);
    void DiffuseThroughRows(const float* feed, float (*ch)[kStretch], float* early[2], float* onset[2],
                            std::int32_t n);
    void DiffuseInPlace(const float* feed, float (*ch)[kStretch], float* early[2], float* onset[2], std::int32_t n,
                        const Stages& stages);

    std::int32_t sampleRate;
    DenseTuning tuning;
    // Derived from the tuning.
    float inputCoefficient = 0.0f;
    float dampingCoefficient = 0.0f;
    float bassPole = 0.0f;
    float blockerPole = 0.0f;
    float earlyGain = 0.0f;
    float tailGain = 0.0f;
    bool modulated = false;
    bool shelved = false;
    std::int32_t longestStretch = kStretch;
    // Each line's gain, and what its lows' gain adds to it (the shelf's);
    // the dampers and the shelves' lowpasses run on the reads before them.
    float gains[kLines] = {};
    float shelves[kLines] = {};
    float damperStates[kLines] = {};
    // The shelf's lowpass, two poles, so that its lows reach the 125 Hz
    // octave whole and leave the mids.
    float bassStates[2][kLines] = {};
    // The modulated lines' phasors at their group's start, their turns by
    // a whole group of frames, their lengths and depths in samples with the
    // reads' bases and half depths that follow from them, and their
    // interpolating allpasses' last outputs, a lane each.
    struct Modulator {
        alignas(16) float c[kModulatedLines];
        alignas(16) float s[kModulatedLines];
        alignas(16) float groupCos[kModulatedLines];
        alignas(16) float groupSin[kModulatedLines];
        alignas(16) float length[kModulatedLines];
        alignas(16) float depth[kModulatedLines];
        alignas(16) float base[kModulatedLines];
        alignas(16) float half[kModulatedLines];
        alignas(16) float allpass[kModulatedLines];
    } modulator{};

    Glide glide;
    bool played = false; // a frame has run since construction or Flush
    float inputState = 0.0f;
    std::int32_t sinceRenormal = 0;
    float blockerIn = 0.0f, blockerOut = 0.0f;
    std::unique_ptr<Line[]> lines;
    std::unique_ptr<Step[]> steps;
    // Every step's rings, one after the other.
    std::unique_ptr<float[]> stepStorage;
    std::int32_t stepSlots = 0;
};

} // namespace corvalen
