/*
 * Feeds one unit impulse and then silence through a newly built engine and its WetBus, and returns
 * the stereo output cut where its tail ends. A TailGate steers the loop: Next gives each block's
 * length, and Take must hear that block's peak before Next is asked again. A failed allocation of
 * the engine or bus, or a stale request, ends the render with no result.
 */
#include "response/RoomResponse.h"

#include "engine/Corvalen.h"
#include "engine/WetBus.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace corvalen::response {

namespace {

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

std::optional<analysis::Audio> RenderRoomResponse(const Settings& settings, double sampleRate, const TailRule& rule,
                                                  const std::function<bool()>& stale)
{
    // The mix controls through the bus the formats run them on; at their
    // neutral values the engine runs alone.
    std::unique_ptr<Corvalen> engine;
    std::unique_ptr<WetBus> bus;
    try {
        engine = std::make_unique<Corvalen>(static_cast<std::int32_t>(sampleRate));
        bus = std::make_unique<WetBus>(static_cast<std::int32_t>(sampleRate), 0);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    Tune(*engine, settings);
    bus->Tune(settings);

    analysis::Audio response;
    response.sampleRate = sampleRate;
    response.channels.assign(2, {});
    std::vector<float> in(kBlockFrames, 0.0f);
    std::vector<float> left(kBlockFrames);
    std::vector<float> right(kBlockFrames);

    // The impulse has a block of its own, so its peak can seed the gate. The sample is cleared
    // afterwards, or each later block would fire it again.
    in[0] = 1.0f;
    bus->Process(*engine, in.data(), in.data(), left.data(), right.data(), 1);
    in[0] = 0.0f;
    Append(response, left.data(), right.data(), 1);

    // Held blocks are appended too and cut off again if the tail ends in them.
    TailGate tail(rule, sampleRate, Peak(left.data(), right.data(), 1));
    while (const int frames = tail.Next(kBlockFrames)) {
        if (stale())
            return std::nullopt;
        bus->Process(*engine, in.data(), in.data(), left.data(), right.data(), frames);
        tail.Take(Peak(left.data(), right.data(), frames), frames);
        Append(response, left.data(), right.data(), frames);
    }
    // The gate counts from after the impulse's frame, hence the 1: with 1024 frames kept and 44544
    // held, 45569 are cut to 1025.
    for (std::vector<float>& channel : response.channels)
        channel.resize(static_cast<std::size_t>(1 + tail.Kept()));
    return response;
}

} // namespace corvalen::response
