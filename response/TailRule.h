#pragma once

// When a reverb's tail is over: the one rule by which `corvalen render`
// ends its output, `corvalen ir` its response, and the editor, `fit` and
// the presets' figures the responses they measure. The tail is followed in
// blocks; a block that falls below the floor is held back, and the tail is
// over once the blocks held last the hold. A loud block releases those
// held before it, so a tail that ends is cut right after its last loud
// block, and a gap of quiet (late first reflections after a short input)
// does not end it.

#include <optional>

namespace corvalen::response {

// The blocks a tail is rendered in, also by the command line's hosts, so
// that every caller cuts a response at the same frame.
inline constexpr int kBlockFrames = 512;

inline constexpr double kTailFloorDb = -90.0;
inline constexpr double kTailCapSeconds = 60.0;
// Quiet this long before the tail counts as over: a reverb's first
// reflections can come late after a short input.
inline constexpr double kTailHoldSeconds = 1.0;
// How far below its peak an impulse response is followed: deep enough for a
// T30 with room to spare, and for the plot's 100 dB.
inline constexpr double kImpulseRangeDb = 100.0;

struct TailRule {
    // None: the floor is kTailFloorDb in dBFS. Given: this many dB below the
    // loudest output so far, for impulse responses, whose level says
    // nothing about how far down their decay is worth following.
    std::optional<double> floorBelowPeakDb;
    double capSeconds = kTailCapSeconds;
    // A tail that falls below the floor sooner still runs this long past
    // the block its loudest output came in, so that a short room's
    // response is long enough to be measured.
    double leastAfterPeakSeconds = 0.0;
};

// An impulse response's: followed `rangeDb` below its peak, and at least
// the shortest decay the analysis measures past it.
TailRule ImpulseTail(double rangeDb = kImpulseRangeDb);

// Follows one tail block by block: asks for each block's length and is
// told each block's peak.
class TailGate {
public:
    // `peakBefore`: the loudest output before the tail (the input's).
    TailGate(const TailRule& rule, double sampleRate, float peakBefore);

    // The frames of the next block, at most `block`; 0 once the tail is
    // over, or at the cap.
    int Next(int block);

    enum class Verdict {
        kKeep, // the block is the tail's, and so are the blocks held before it
        kHold, // held back until a loud block releases it or the tail ends
    };
    Verdict Take(float blockPeak, int frames);

    // Frames rendered, and of them the tail's: up to its last loud block.
    long long Rendered() const { return rendered_; }
    long long Kept() const { return kept_; }
    long long Held() const { return rendered_ - kept_; }
    // The loudest block kept, the output before the tail included.
    float Peak() const { return peak_; }
    // The last block's peak, and the floor it was held to, in dBFS.
    double BlockDb() const { return blockDb_; }
    double FloorDb() const { return floorDb_; }
    // Still above the floor at the cap.
    bool Capped() const { return capped_; }

private:
    std::optional<double> floorBelowPeakDb_;
    long long cap_;
    long long hold_;
    long long least_;
    long long rendered_ = 0;
    long long kept_ = 0;
    long long loudestEnd_ = 0; // the end of the block the peak came in, 0 for the output before
    float peak_;
    double blockDb_;
    double floorDb_;
    bool capped_ = false;
};

} // namespace corvalen::response
