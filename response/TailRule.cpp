/*
 * Decides from block peaks alone how long a tail runs. Take adds each block to rendered_ and moves
 * kept_ up to it when the block counts. Next ends the tail once the gap between the two fills the
 * hold.
 */
#include "response/TailRule.h"

#include "analysis/DecayAnalysis.h"

#include <algorithm>
#include <cmath>

namespace corvalen::response {

namespace {

double ToDbfs(float peak)
{
    // The clamp keeps silence finite, at about -200 dB.
    return 20.0 * std::log10(std::max(peak, 1e-10f));
}

} // namespace

TailRule ImpulseTail(double rangeDb)
{
    TailRule rule;
    rule.floorBelowPeakDb = -rangeDb;
    rule.leastAfterPeakSeconds = analysis::kShortestDecaySeconds;
    return rule;
}

TailGate::TailGate(const TailRule& rule, double sampleRate, float peakBefore)
    : floorBelowPeakDb_(rule.floorBelowPeakDb),
      cap_(std::llround(rule.capSeconds * sampleRate)),
      hold_(std::llround(kTailHoldSeconds * sampleRate)),
      least_(static_cast<long long>(std::ceil(rule.leastAfterPeakSeconds * sampleRate))),
      peak_(peakBefore),
      blockDb_(ToDbfs(peakBefore)),
      floorDb_(rule.floorBelowPeakDb ? ToDbfs(peakBefore) + *rule.floorBelowPeakDb : kTailFloorDb)
{
}

int TailGate::Next(int block)
{
    // At 44100 Hz the hold takes 87 quiet blocks of 512 frames, 44544 in all.
    if (Held() >= hold_)
        return 0;
    if (rendered_ >= cap_) {
        capped_ = Held() == 0;
        return 0;
    }
    return static_cast<int>(std::min<long long>(block, cap_ - rendered_));
}

TailGate::Verdict TailGate::Take(float blockPeak, int frames)
{
    rendered_ += frames;
    blockDb_ = ToDbfs(blockPeak);
    floorDb_ = floorBelowPeakDb_ ? ToDbfs(std::max(peak_, blockPeak)) + *floorBelowPeakDb_ : kTailFloorDb;
    // Taking in a quiet block that a loud one would release anyway
    // changes nothing: only a tail that ends too soon grows.
    const bool tooSoon = rendered_ - frames < loudestEnd_ + least_;
    // If nothing has sounded yet, a 100 dB range puts the floor near -300, under silence's -200,
    // so the peak must also exceed zero.
    if ((blockPeak > 0.0f && blockDb_ >= floorDb_) || tooSoon) {
        // Only a strictly louder block restarts the least length; an equal peak does not.
        if (blockPeak > peak_)
            loudestEnd_ = rendered_;
        peak_ = std::max(peak_, blockPeak);
        kept_ = rendered_;
        return Verdict::kKeep;
    }
    return Verdict::kHold;
}

} // namespace corvalen::response
