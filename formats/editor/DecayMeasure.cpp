#include "formats/editor/DecayMeasure.h"

#include "engine/Corvalen.h"
#include "analysis/Audio.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace corvalen::editor {

namespace {

// The command line's rendering of a response: its block, its floor below
// the peak, its hold and its cap.
constexpr int kBlockFrames = 512;
constexpr double kFloorBelowPeakDb = -100.0;
constexpr double kHoldSeconds = 1.0;
constexpr double kCapSeconds = 60.0;

double ToDbfs(float peak)
{
    return 20.0 * std::log10(std::max(peak, 1e-10f));
}

float Peak(const float* left, const float* right, int frames)
{
    float peak = 0.0f;
    for (int n = 0; n < frames; ++n)
        peak = std::max({peak, std::fabs(left[n]), std::fabs(right[n])});
    return peak;
}

void Append(analysis::Audio& audio, const float* left, const float* right, int frames)
{
    audio.channels[0].insert(audio.channels[0].end(), left, left + frames);
    audio.channels[1].insert(audio.channels[1].end(), right, right + frames);
}

} // namespace

std::optional<analysis::Audio> RenderImpulseResponse(const DecaySettings& settings, const std::function<bool()>& stale)
{
    std::unique_ptr<Corvalen> engine;
    try {
        engine = std::make_unique<Corvalen>(static_cast<std::int32_t>(settings.sampleRate));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Tuned as the core tunes a new engine to the settings it holds.
    Tune(*engine, settings.settings);

    analysis::Audio response;
    response.sampleRate = settings.sampleRate;
    response.channels.assign(2, {});
    std::vector<float> in(kBlockFrames, 0.0f);
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);

    // The impulse, a block of one frame.
    in[0] = 1.0f;
    engine->PerformDSPLoop(in.data(), in.data(), left.data(), right.data(), 1);
    in[0] = 0.0f;
    float peak = Peak(left.data(), right.data(), 1);
    Append(response, left.data(), right.data(), 1);

    // Then the tail. Quiet blocks are held back until it is loud again or
    // the hold runs out, so a tail that ends is cut after its last loud block.
    const auto cap = static_cast<long long>(std::llround(kCapSeconds * settings.sampleRate));
    const auto hold = static_cast<long long>(std::llround(kHoldSeconds * settings.sampleRate));
    // However soon it falls silent, long enough past its loudest block to be measured.
    const auto least = static_cast<long long>(std::ceil(analysis::kShortestDecaySeconds * settings.sampleRate));
    analysis::Audio held;
    held.channels.assign(2, {});
    long long rendered = 0;
    long long loudestEnd = 0; // the end of the block the peak came in, 0 for the impulse's
    while (static_cast<long long>(held.Frames()) < hold && rendered < cap) {
        if (stale())
            return std::nullopt;
        const int frames = static_cast<int>(std::min<long long>(kBlockFrames, cap - rendered));
        engine->PerformDSPLoop(in.data(), in.data(), left.data(), right.data(), frames);
        const float blockPeak = Peak(left.data(), right.data(), frames);
        rendered += frames;
        const double floorDb = ToDbfs(std::max(peak, blockPeak)) + kFloorBelowPeakDb;
        const bool tooSoon = rendered - frames < loudestEnd + least;
        if ((blockPeak > 0.0f && ToDbfs(blockPeak) >= floorDb) || tooSoon) {
            if (blockPeak > peak)
                loudestEnd = rendered;
            peak = std::max(peak, blockPeak);
            Append(response, held.channels[0].data(), held.channels[1].data(), static_cast<int>(held.Frames()));
            held.channels[0].clear();
            held.channels[1].clear();
            Append(response, left.data(), right.data(), frames);
        } else {
            Append(held, left.data(), right.data(), frames);
        }
    }
    return response;
}

std::optional<analysis::DecayReport> MeasureDecay(const DecaySettings& settings, const std::function<bool()>& stale,
                                                  const analysis::ForEach& forEach)
{
    std::optional<analysis::Audio> response = RenderImpulseResponse(settings, stale);
    if (!response || stale())
        return std::nullopt;
    if (forEach)
        return analysis::AnalyzeDecay(*response, analysis::DecayDetail::kFull, forEach);
    return analysis::AnalyzeDecay(*response);
}

} // namespace corvalen::editor
