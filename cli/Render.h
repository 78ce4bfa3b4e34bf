#pragma once

// The audio loop: frames from a source through the effect, block by block,
// into a sink, then the reverb tail. Every buffer is allocated before the
// first block; the loop itself allocates nothing.

#include "response/TailRule.h"

#include <sndfile.h>

#include <optional>

namespace vst2 {
class Effect;
}

namespace corvalen::cli {

class Progress;

class FrameSource {
public:
    virtual ~FrameSource() = default;
    virtual int Channels() const = 0;
    virtual double SampleRate() const = 0;
    // Interleaved frames; 0 at the end.
    virtual sf_count_t Read(float* interleaved, sf_count_t frames) = 0;
};

class FrameSink {
public:
    virtual ~FrameSink() = default;
    virtual void Write(const float* interleaved, sf_count_t frames) = 0;
};

// The tail's rule, and a fixed length that replaces it.
struct TailPolicy : response::TailRule {
    std::optional<double> seconds; // fixed length; none: until the rule ends it
};

struct RenderStats {
    sf_count_t inputFrames = 0;
    sf_count_t tailFrames = 0;
    bool capped = false; // the tail was still above the floor at the cap
    float peak = 0.0f;
};

// Two output channels when the module has them, else one.
int OutputChannels(const vst2::Effect& effect);

RenderStats RenderThrough(vst2::Effect& effect, FrameSource& source, FrameSink& sink, const TailPolicy& tail, Progress& progress);

} // namespace corvalen::cli
