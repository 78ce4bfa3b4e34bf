#pragma once

#include "engine/Ring.h"
#include "engine/Snapshot.h"

#include <cstddef>
#include <cstdint>

namespace corvalen {

// An early reflection as the mix reads it: gain * the ring's slot + k.
struct Tap {
    Ring ring;
    float gain;
};

// Frames over which the modulated feedback lines are read at fixed
// distances (between two ticks of their modulation, engine/Modulation.h):
// each line's ring at the nearer of its two samples for the first frame,
// and its allpass coefficient for that frame and its change a frame.
struct ModulatedSpan {
    std::int32_t frames;
    Ring nearer[4];
    float eta[4];
    float slope[4];
};

// One stretch of a smoothing, as the smoothing stage sees it: the tunings
// it goes between, how far it has come, the frames, and every memory they
// pass, as rings taken before the stretch (the taps and lines at both
// lengths) that the stage moves on where it writes.
struct SmoothingRun {
    const Snapshot* from;
    const Snapshot* to;
    std::int32_t done;   // frames of the smoothing before this stretch
    std::int32_t frames; // frames of the whole smoothing
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
    std::int32_t n;
    float* inputState;
    Ring tapFrom[4], tapTo[4], tapHead;
    Ring lineFrom[4], lineTo[4], lineHeads[4];
    float lineStates[4];
    // The input diffuser, then the left and the right chain's; where a
    // length changes, the allpass of the new length beside each.
    AllpassRing diffusers[7];
    AllpassRing next[7];
    bool smoothing[7];
};

// The modulated lines of one stretch of a smoothing: the spans between
// the modulation's ticks at the lengths smoothed from and to, and the
// allpasses' last outputs at both (the one smoothed to starting with the
// smoothing); each span's eta is left as the dampers' stage leaves it.
struct ModulatedSmoothing {
    ModulatedSpan* from;
    ModulatedSpan* to;
    std::int32_t spans;
    float* last;
    float* nextLast;
};

// One step of the dense voice's diffusion, as its stage sees it: each
// frame's eight channels, read from their rings, go through the Hadamard
// matrix of eight, scaled by `scale`, and into their rings; from the
// second of the kSteps steps on, the sides' sums of them with the step's
// signs in kSigns (eight each, 1 or -1), times `weight`, are added to early
// (the second step starts it, from zero), and the last step stores them
// in onset too. The signs are compiled into each step's code, so that its
// sums are plain additions and subtractions.
struct DenseStep {
    static constexpr int kSteps = 5;
    // For each side, each step: left and right orthogonal.
    static constexpr float kSigns[2][kSteps][8] = {
        {{1, -1, 1, 1, -1, -1, 1, -1}, {1, 1, -1, 1, -1, 1, -1, -1}, {-1, 1, 1, -1, 1, 1, -1, -1},
         {1, -1, -1, -1, 1, 1, 1, -1}, {-1, -1, 1, 1, 1, -1, 1, -1}},
        {{1, 1, -1, 1, 1, -1, -1, -1}, {1, 1, 1, 1, 1, -1, -1, 1}, {-1, 1, 1, 1, -1, 1, 1, 1},
         {-1, -1, 1, 1, -1, 1, 1, -1}, {1, -1, 1, -1, 1, -1, -1, 1}},
    };
    // Each channel read from its slot on and written from its slot on, in
    // place. A ring read past its end has past its size as many slots as
    // the stretch has frames; one written past its end, kMirrorSlots. A row
    // of at least the stretch's frames needs none.
    Ring from[8];
    Ring into[8];
    int index;
    float scale;
    float weight;
    float* early[2];
    float* onset[2];
};

// The dense voice's sixteen feedback lines over one stretch, as their stage
// sees them: each frame every line's read, its gain, its damper (and its
// low shelf where `shelved`), the sides' signed sums of the lines into the
// wet outputs with the early sound and the onset, the Hadamard matrix of
// 16, and into each line a quarter of its matrix output and its diffusion
// channel with its sign, written at the line's head. The unmodulated lines
// are read at their rings, frame k at slot `reads` + k; where `modulated`,
// the last kModulated lines' reads are taken from `late` instead, frame k's
// in late[k][kFirstModulated...]. A stretch is never longer than the
// nearest read lies behind the heads, so it reads nothing it writes.
struct DenseLines {
    static constexpr int kLines = 16;
    static constexpr int kModulated = 4;
    static constexpr int kFirstModulated = kLines - kModulated;
    // The sides' mixes of the lines: the left takes the even lines, the
    // right the odd, with these signs, so that no line is heard on both
    // sides (a line heard alone, as the shortest is at first, would
    // otherwise sound in the middle).
    static constexpr float kSideSigns[kLines] = {1, 1, -1, 1, 1, -1, -1, -1, -1, 1, 1, 1, 1, -1, 1, -1};
    // The signs line i takes diffusion channel i % 8 in with: the
    // Hadamard matrix's row 3.
    static constexpr float kInjectSigns[kLines] = {1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1, 1, -1, -1, 1};
    float* rings[kLines];
    std::int32_t sizes[kLines];
    std::int32_t reads[kLines];
    std::int32_t heads[kLines];
    const float (*late)[kLines];
    bool modulated;
    bool shelved;
    const float* gains;
    const float* shelves;
    float damping;
    float bassPole;
    // The dampers' states and the shelves' two poles', a line each, taken
    // and left by the stage.
    float* damperStates;
    float (*bassStates)[kLines];
    // The eight diffusion channels' rows, each kChannelRow frames on from
    // the one before.
    static constexpr std::int32_t kChannelRow = 256;
    const float* channels;
    const float* early[2];
    const float* onset[2];
    float earlyGain;
    float tailGain;
    float onsetShare;
    float* wet[2];
};

// The block path's stages, each run over the frames of one stretch. They
// see rings, rows and gains, never the engine, so each instruction set gets
// its own copy without sharing any inline code with the rest of the engine
// but FrameMath.h. A stage that is handed a ring by reference moves it on
// by the frames it went through.
//
// Every stage computes exactly the operations of Do, in Do's order, one
// lane per frame; they must run under EngineFpMode.
struct Stages {
    // The guarded mono feed x, the input damper's share of it, and dry
    // copies of both inputs (none if dryL is null).
    void (*feed)(const float* inL, const float* inR, float inputCoefficient, float* x, float* damperIn,
                 float* dryL, float* dryR, std::int32_t n);
    // out[k] = the tap's frame k.
    void (*read)(const Tap& tap, float* out, std::int32_t n);
    // The five one-pole dampers, the only stage that is serial in time.
    // The feedback dampers take their line's gain times the line, read at
    // the rings, and leave their states in late; the input damper replaces
    // its inputs (its shares of the feed) by its states, in place.
    void (*dampers)(const Ring line[4], const Snapshot& tuned, float state[4], float* const late[4], float* input,
                    float* inputState, std::int32_t n);
    // The input allpass, its outputs sanitized into the tap line.
    void (*diffuseToLine)(AllpassRing& diffuser, const float* in, Ring& line, std::int32_t n);
    // An output chain of three allpasses, with the dry/wet mix of its
    // channel folded in.
    void (*chain)(AllpassRing diffuser[3], const float* in, float dryGain, const float* dry, float wetGain, float* out,
                  std::int32_t n);
    // The signed sum of late and early terms plus early * x, and into each
    // feedback line its matrix row plus its own tap.
    void (*mixLate)(const float* const late[4], const Tap tap[4], const float* x, float tailGain, float earlyGain,
                    float* sum, Ring line[4], std::int32_t n);
    // The dampers as `dampers` runs them, the feedback lines read through
    // the modulation's allpasses over the spans, one after the other,
    // whose frames make up the stretch. `last` holds the allpasses' last
    // outputs and is left with the stretch's; each span's eta is left at
    // the coefficient of the frame after it.
    void (*modulatedDampers)(ModulatedSpan* spans, std::int32_t count, float last[4], const Snapshot& tuned,
                             float state[4], float* const late[4], float* input, float* inputState);
    // A stretch of a smoothing, every frame as the smoothing's frame by
    // frame reference computes it: at most kSmoothingRow frames, no more
    // than the shortest feedback line of either tuning.
    void (*smooth)(SmoothingRun& run);
    // The same with the feedback lines modulated, read through their
    // allpasses at both lengths.
    void (*smoothModulated)(SmoothingRun& run, ModulatedSmoothing& lines);
    // One step of the dense voice's diffusion over its eight channels'
    // rings, DenseStep's arithmetic, one lane per frame; it leaves the rings
    // where they were (the caller moves them on).
    void (*denseStep)(const DenseStep& step, std::int32_t n);
    // The dense voice's lines over a stretch: DenseLines' arithmetic, each
    // frame's as the voice's own code computes it.
    void (*denseLines)(const DenseLines& lines, std::int32_t n);
    // Frames in one vector: a stretch of a multiple of this leaves no
    // scalar tail but where a ring wraps.
    std::int32_t lanes;
    const char* name;
};

// The alignment of the block path's rows: the widest vector of any stages.
constexpr std::size_t kRowAlignment = 32;
// The longest stretch of a smoothing: its stage keeps about thirty rows on
// the audio thread's stack.
constexpr std::int32_t kSmoothingRow = 128;

// The longest stretch for which a stage lays a diffuser's ring out
// straight, and the longest ring it lays out: the block path's longest
// stretch.
constexpr std::int32_t kStraightRing = 512;

extern const Stages kSse2Stages;
#if CORVALEN_AVX2_STAGES
extern const Stages kAvx2Stages;
#endif

// AVX2 where the processor has it, SSE2 otherwise; null where there is no
// vector path at all (the engine then runs Do frame by frame).
const Stages* BestStages();

} // namespace corvalen
