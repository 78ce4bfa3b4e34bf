#include "engine/WetBus.h"

#include "engine/FpMode.h"
#include "engine/FrameMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace corvalen {
namespace {

bool SameTuning(const WetTuning& a, const WetTuning& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A cut fading in or out: the signal and its cut crossfaded, the cut
// itself where it is fully on.
inline float Cut(CutFilter& filter, float x, float g, float on, bool lowPass)
{
    if (on == 0.0f) {
        filter.Zero();
        return x;
    }
    const float y = filter.Process(x, g, lowPass);
    return on == 1.0f ? y : x + on * (y - x);
}

// The right input the engine gets with the balanced feed.
constexpr float kSilentRow[WetBus::kChunk] = {};

// The feed at balance b: the design's, or crossfaded with both inputs
// alike at 3/4 each, so that a centred source feeds the room as before.
void BalancedFeed(float b, const float* left, const float* right, float* feed, std::int32_t n)
{
    if (b == 0.0f) {
        for (std::int32_t k = 0; k < n; ++k)
            feed[k] = MonoFeed(left[k], right[k]);
        return;
    }
    for (std::int32_t k = 0; k < n; ++k)
        feed[k] = Mix(MonoFeed(left[k], right[k]), 0.75f * (left[k] + right[k]), b);
}

// Width by mid and side, then the dry mixed in: four frames to a vector
// while they last, each lane with Frame's operations in its order.
template <class T>
inline void WidenAndMix(T width, T dryGain, T wetL, T wetR, T dryL, T dryR, T& outL, T& outR, bool widen)
{
    if (widen) {
        const T mid = 0.5f * (wetL + wetR);
        const T side = 0.5f * (wetL - wetR) * width;
        wetL = mid + side;
        wetR = mid - side;
    }
    outL = dryGain * dryL + wetL;
    outR = dryGain * dryR + wetR;
}

template <bool kWiden>
void WidthAndDry(float width, float dryGain, const float* wetL, const float* wetR, const float* dryL, const float* dryR,
                 float* outL, float* outR, std::int32_t n)
{
    typedef float Lanes __attribute__((vector_size(16)));
    const auto load = [](const float* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const Lanes w = {width, width, width, width}, g = {dryGain, dryGain, dryGain, dryGain};
    std::int32_t k = 0;
    for (; k + 4 <= n; k += 4) {
        Lanes l, r;
        WidenAndMix(w, g, load(wetL + k), load(wetR + k), load(dryL + k), load(dryR + k), l, r, kWiden);
        std::memcpy(outL + k, &l, sizeof l);
        std::memcpy(outR + k, &r, sizeof r);
    }
    for (; k < n; ++k)
        WidenAndMix(width, dryGain, wetL[k], wetR[k], dryL[k], dryR[k], outL[k], outR[k], kWiden);
}

// A cutoff stays well below half the rate, where tan() runs away.
double Cutoff(double hz, std::int32_t rate) { return std::min(hz, 0.45 * rate); }

} // namespace

WetBus::WetBus(std::int32_t sampleRate, std::int32_t smoothingFrames)
    : sampleRate(sampleRate), smoothingFrames(smoothingFrames)
{
    const std::int32_t longest = static_cast<std::int32_t>(std::lround(kMaxPredelayMs * 0.001 * sampleRate));
    for (auto& line : lines)
        line = std::make_unique<PredelayLine>(longest, kChunk);
    smoothedTo = smoothedFrom = {0.0f, 0.0f, 0, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
}

// Made when the settings change, never per block: a level's gain and a
// cutoff's tangent are costly.
void WetBus::Tune(const Settings& next)
{
    const TuningFpMode mode;
    const float* v = next.values;
    WetTuning& t = target;
    t.dryGain = LevelGainFor(v[kDryLevel]);
    t.balance = SwitchFor(v[kBalancedInput]);
    t.predelay = static_cast<std::int32_t>(std::lround(PredelayMsFor(v[kPredelay]) * 0.001 * sampleRate));
    t.width = WidthPercentFor(v[kWidth]) / 100.0f;
    // An off cut keeps the cutoff it had, so that it fades out where it was.
    t.lowCutOn = UnitFraction(v[kLowCut]) == 0.0f ? 0.0f : 1.0f;
    if (t.lowCutOn != 0.0f)
        t.lowCutGain = CutFilter::CutoffGain(Cutoff(LowCutHzFor(v[kLowCut]), sampleRate), sampleRate);
    t.highCutOn = UnitFraction(v[kHighCut]) == 1.0f ? 0.0f : 1.0f;
    if (t.highCutOn != 0.0f)
        t.highCutGain = CutFilter::CutoffGain(Cutoff(HighCutHzFor(v[kHighCut]), sampleRate), sampleRate);
}

void WetBus::Flush(Corvalen& engine)
{
    engine.Flush();
    engine.SetDryApart(false);
    running = false;
    playing = false;
    handoverDone = 0;
    smoothedFrames = 0;
}

void WetBus::Start(Corvalen& engine)
{
    running = true;
    for (int c = 0; c < 2; ++c) {
        lines[c]->Zero();
        lowCut[c].Zero();
        highCut[c].Zero();
    }
    WetTuning neutral = target;
    neutral.balance = 0.0f;
    neutral.predelay = 0;
    neutral.width = 1.0f;
    neutral.lowCutOn = neutral.highCutOn = 0.0f;
    // Before the first block everything is in force at once, as in the engine.
    smoothedTo = smoothedFrom = playing ? neutral : target;
    smoothedFrames = 0;
    engine.SetDryApart(true);
    engineDry = target.dryGain;
    handingBack = false;
    handoverDone = playing && smoothingFrames > 0 ? 1 : 0;
}

void WetBus::Process(Corvalen& engine, const float* inL, const float* inR, float* outL, float* outR, std::int32_t count)
{
    if (!running) {
        // The engine's dry can only be told from its fade while none other
        // runs: the bus waits for that.
        if (target.Neutral() || (playing && engine.Smoothing())) {
            engine.PerformDSPLoop(inL, inR, outL, outR, count);
            playing = playing || count > 0;
            return;
        }
        Start(engine);
    }
    const EngineFpMode mode;
    std::int32_t k = 0;
    while (k < count && KeepRunning(engine)) {
        // A stretch holds at most one fade, ending at its last frame at the
        // latest: its frames all read the same two tunings.
        std::int32_t n = std::min(count - k, kChunk);
        if (smoothedFrames > 0)
            n = std::min(n, smoothingFrames - smoothedFrames);
        else if (playing && smoothingFrames > 0 && !SameTuning(smoothedTo, target))
            n = std::min(n, smoothingFrames);
        Chunk(engine, inL + k, inR + k, outL + k, outR + k, n);
        k += n;
        if (!running)
            break;
    }
    if (k < count)
        engine.PerformDSPLoop(inL + k, inR + k, outL + k, outR + k, count - k);
    playing = playing || count > 0;
}

// Back to the engine alone once every control is neutral and settled:
// the engine takes its dry back, fading it in as the bus lets go. False
// when the bus is out of the way at once.
bool WetBus::KeepRunning(Corvalen& engine)
{
    if (handingBack || handoverDone != 0 || smoothedFrames != 0 || !smoothedTo.Neutral() || !target.Neutral() ||
        (playing && engine.Smoothing()))
        return true;
    engine.SetDryApart(false);
    engineDry = smoothedTo.dryGain;
    if (!playing || smoothingFrames == 0) {
        running = false;
        return false;
    }
    handingBack = true;
    handoverDone = 1;
    return true;
}

void WetBus::Chunk(Corvalen& engine, const float* inL, const float* inR, float* outL, float* outR, std::int32_t n)
{
    float wetL[kChunk], wetR[kChunk];
    float weights[kChunk], engineDryGains[kChunk];
    // Every pass reads a frame's inputs before it writes that frame's
    // outputs, and the outputs are written last, so the host's buffers may
    // be the same (in place, either way round) with no copy of the dry.
    const float* dryL = inL;
    const float* dryR = inR;

    // The weights of the bus's fades and the engine's dry, frame by frame;
    // a stretch where nothing moves takes the block path.
    bool settled = handoverDone == 0 && !handingBack && smoothedFrames == 0 && SameTuning(smoothedTo, target);
    bool balanced = smoothedFrom.balance != 0.0f || smoothedTo.balance != 0.0f || target.balance != 0.0f;
    if (!settled) {
        for (std::int32_t k = 0; k < n; ++k) {
            if (smoothedFrames == 0 && !SameTuning(smoothedTo, target)) {
                smoothedFrom = smoothedTo;
                smoothedTo = target;
                if (smoothingFrames == 0 || !playing)
                    smoothedFrom = smoothedTo;
                else
                    smoothedFrames = 1;
            } else if (smoothedFrames > 0) {
                ++smoothedFrames;
            }
            weights[k] = smoothedFrames > 0 ? static_cast<float>(smoothedFrames) / static_cast<float>(smoothingFrames) : 1.0f;
            // The frame at exactly 1 is the fade's last.
            if (smoothedFrames == smoothingFrames)
                smoothedFrames = 0;

            float engineGain = 0.0f;
            if (handoverDone > 0) {
                const float w = static_cast<float>(handoverDone) / static_cast<float>(smoothingFrames);
                engineGain = handingBack ? Mix(0.0f, engineDry, w) : Mix(engineDry, 0.0f, w);
                if (++handoverDone > smoothingFrames)
                    handoverDone = 0;
            } else if (handingBack) {
                engineGain = engineDry;
            }
            engineDryGains[k] = engineGain;
        }
    }

    // The feed the engine gets: the inputs as they are, or the balanced
    // feed on the left and silence on the right, which the engine's own
    // feed takes whole.
    const float* engineL = dryL;
    const float* engineR = dryR;
    if (balanced) {
        if (settled)
            BalancedFeed(smoothedTo.balance, dryL, dryR, balancedFeed, n);
        for (std::int32_t k = 0; k < n && !settled; ++k) {
            const float b = weights[k] >= 1.0f ? smoothedTo.balance : Mix(smoothedFrom.balance, smoothedTo.balance, weights[k]);
            BalancedFeed(b, dryL + k, dryR + k, balancedFeed + k, 1);
        }
        engineL = balancedFeed;
        engineR = kSilentRow;
    }
    engine.PerformDSPLoop(engineL, engineR, wetL, wetR, n);

    if (settled) {
        lines[0]->Write(wetL, n);
        lines[1]->Write(wetR, n);
        Settled(dryL, dryR, outL, outR, n);
    } else {
        for (std::int32_t k = 0; k < n; ++k) {
            wetL[k] -= engineDryGains[k] * engineL[k];
            wetR[k] -= engineDryGains[k] * engineR[k];
        }
        lines[0]->Write(wetL, n);
        lines[1]->Write(wetR, n);
        for (std::int32_t k = 0; k < n; ++k)
            Frame(k, dryL[k], dryR[k], weights[k], &outL[k], &outR[k]);
    }
    if (handingBack && handoverDone == 0) {
        handingBack = false;
        running = false;
    }
}

// The block path, nothing moving: each stage over the whole stretch.
void WetBus::Settled(const float* dryL, const float* dryR, float* outL, float* outR, std::int32_t n)
{
    const WetTuning& t = smoothedTo;
    float wetL[kChunk], wetR[kChunk];
    lines[0]->Read(t.predelay, wetL, n);
    lines[1]->Read(t.predelay, wetR, n);
    const bool lowOn = t.lowCutOn != 0.0f, highOn = t.highCutOn != 0.0f;
    if (lowOn || highOn) {
        if (!cascade.MadeFor(lowOn, t.lowCutGain, highOn, t.highCutGain))
            CutFilter::MakeCascade(cascade, lowOn, t.lowCutGain, highOn, t.highCutGain);
        CutFilter::RunCascade(cascade, lowCut, highCut, wetL, wetR, n);
    }
    if (t.width != 1.0f)
        WidthAndDry<true>(t.width, t.dryGain, wetL, wetR, dryL, dryR, outL, outR, n);
    else
        WidthAndDry<false>(t.width, t.dryGain, wetL, wetR, dryL, dryR, outL, outR, n);
}

void WetBus::Frame(std::int32_t k, float left, float right, float weight, float* outL, float* outR)
{
    const WetTuning& a = smoothedFrom;
    const WetTuning& b = smoothedTo;
    const bool settled = weight >= 1.0f;
    const auto at = [&](float x, float y) { return settled ? y : Mix(x, y, weight); };

    // Two reads of a tone crossfaded beat against each other; a crossfade
    // whose slope starts and ends at 0 leaves no corner in that beat when
    // one fade follows another, as a host's automation makes them.
    const float eased = weight * weight * (3.0f - 2.0f * weight);
    float wet[2];
    const float lowGain = at(a.lowCutGain, b.lowCutGain), lowOn = at(a.lowCutOn, b.lowCutOn);
    const float highGain = at(a.highCutGain, b.highCutGain), highOn = at(a.highCutOn, b.highCutOn);
    for (int c = 0; c < 2; ++c) {
        const PredelayLine& line = *lines[c];
        float x = settled || a.predelay == b.predelay
                      ? line.Behind(k, b.predelay)
                      : (1.0f - eased) * line.Behind(k, a.predelay) + eased * line.Behind(k, b.predelay);
        x = Cut(lowCut[c], x, lowGain, lowOn, false);
        wet[c] = Cut(highCut[c], x, highGain, highOn, true);
    }
    const float width = at(a.width, b.width);
    WidenAndMix(width, at(a.dryGain, b.dryGain), wet[0], wet[1], left, right, *outL, *outR, width != 1.0f);
}

} // namespace corvalen
