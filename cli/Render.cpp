/*
 * Drives audio through the effect in blocks of at most kBlockFrames: interleaved frames are spread
 * into planar inputs, processed, and gathered into interleaved frames for the sink. RenderThrough
 * first drains the source, then feeds silence for a tail that is either of fixed length or ended
 * by a TailGate. Both phases share one effect, one Buffers and one RenderStats, so the reverb
 * carries over from the last input block and the input's peak reaches the gate.
 */
#include "cli/Render.h"

#include "cli/EffectHost.h"
#include "cli/Progress.h"

#include "hosts/vst2/Host.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace corvalen::cli {

namespace {

// Planar buffers in the shape the module asks for, and the interleaved ones
// that the files use.
class Buffers {
public:
    // The pointer tables point into inStore_ and outStore_, so neither may be resized later, and a
    // copied Buffers would still point into the original. Every output the module declares gets
    // room, even those past the second that Gather does not read.
    Buffers(const vst2::AEffect& record, int sourceChannels)
        : sourceChannels_(sourceChannels),
          outChannels_(std::min(record.numOutputs, 2)),
          inStore_(static_cast<std::size_t>(record.numInputs) * kBlockFrames, 0.0f),
          outStore_(static_cast<std::size_t>(record.numOutputs) * kBlockFrames, 0.0f),
          sourceFrames_(static_cast<std::size_t>(std::max(sourceChannels, 1)) * kBlockFrames, 0.0f),
          outFrames_(static_cast<std::size_t>(outChannels_) * kBlockFrames, 0.0f)
    {
        for (int c = 0; c < record.numInputs; ++c)
            inputs_.push_back(inStore_.data() + static_cast<std::size_t>(c) * kBlockFrames);
        for (int c = 0; c < record.numOutputs; ++c)
            outputs_.push_back(outStore_.data() + static_cast<std::size_t>(c) * kBlockFrames);
    }

    float* SourceFrames() { return sourceFrames_.data(); }
    const float* OutFrames() const { return outFrames_.data(); }
    int OutChannels() const { return outChannels_; }
    float** Inputs() { return inputs_.data(); }
    float** Outputs() { return outputs_.data(); }

    // A mono file feeds every input; a stereo file feeds a mono-input
    // module its average; inputs past the second get silence.
    void Spread(int frames)
    {
        const int inputs = static_cast<int>(inputs_.size());
        for (int c = 0; c < inputs; ++c) {
            float* in = inputs_[c];
            // This case comes first so that the ones below can rely on a source with samples and
            // on c being 0 or 1.
            if (c >= 2 || sourceChannels_ == 0) {
                std::fill(in, in + frames, 0.0f);
            } else if (sourceChannels_ == 1) {
                std::copy(sourceFrames_.begin(), sourceFrames_.begin() + frames, in);
            } else if (inputs == 1) {
                for (int n = 0; n < frames; ++n)
                    in[n] = 0.5f * (sourceFrames_[2 * n] + sourceFrames_[2 * n + 1]);
            } else {
                // Stereo frames lie as L0 R0 L1 R1, so input 1 takes its sample 1 from index 3.
                // The stride of two holds only for sources of at most two channels, which
                // RenderFile checks beforehand.
                for (int n = 0; n < frames; ++n)
                    in[n] = sourceFrames_[2 * n + c];
            }
        }
    }

    void Silence()
    {
        // Clears the whole store, not just the last block's frames: the final input block may be
        // short while the first tail block is full, and old samples beyond the short block would
        // sound again.
        std::fill(inStore_.begin(), inStore_.end(), 0.0f);
    }

    // Interleaves the outputs and returns their peak.
    float Gather(int frames)
    {
        float peak = 0.0f;
        for (int c = 0; c < outChannels_; ++c)
            for (int n = 0; n < frames; ++n) {
                const float y = outputs_[c][n];
                outFrames_[static_cast<std::size_t>(n) * outChannels_ + c] = y;
                // With the running peak as first argument, a NaN sample compares false and leaves
                // the peak as it was.
                peak = std::max(peak, std::fabs(y));
            }
        return peak;
    }

private:
    int sourceChannels_;
    // Has to stay declared before outFrames_, whose size is computed from it during construction.
    int outChannels_;
    std::vector<float> inStore_;
    std::vector<float> outStore_;
    std::vector<float> sourceFrames_;
    std::vector<float> outFrames_;
    std::vector<float*> inputs_;
    std::vector<float*> outputs_;
};

// Quiet blocks are held back until the tail is loud again or the hold runs
// out.
class QuietHold {
public:
    QuietHold(sf_count_t capacityFrames, int channels)
        : channels_(channels), store_(static_cast<std::size_t>(capacityFrames) * channels) {}

    void Keep(const float* interleaved, sf_count_t frames)
    {
        // There is no check for room, so the capacity given at construction must cover the longest
        // quiet run plus the block that ends it.
        std::copy(interleaved, interleaved + frames * channels_, store_.begin() + frames_ * channels_);
        frames_ += frames;
    }

    void Release(FrameSink& sink)
    {
        // Held frames are written ahead of the loud block that released them, which keeps the tail
        // in time order. Resetting the count reuses the store without allocating.
        if (frames_ > 0)
            sink.Write(store_.data(), frames_);
        frames_ = 0;
    }

private:
    int channels_;
    std::vector<float> store_;
    sf_count_t frames_ = 0;
};

void RenderInput(vst2::Effect& effect, FrameSource& source, FrameSink& sink, Buffers& buffers, RenderStats& stats, Progress& progress)
{
    const double rate = source.SampleRate();
    // A read may return fewer frames than asked for; that count is then used for the whole block,
    // and only 0 ends the loop.
    while (const sf_count_t got = source.Read(buffers.SourceFrames(), kBlockFrames)) {
        const int frames = static_cast<int>(got);
        buffers.Spread(frames);
        effect.processReplacing(buffers.Inputs(), buffers.Outputs(), frames);
        stats.peak = std::max(stats.peak, buffers.Gather(frames));
        sink.Write(buffers.OutFrames(), frames);
        stats.inputFrames += got;
        progress.Input(static_cast<double>(stats.inputFrames) / rate);
    }
}

void RenderFixedTail(vst2::Effect& effect, FrameSink& sink, Buffers& buffers, sf_count_t length, RenderStats& stats, Progress& progress, double rate)
{
    buffers.Silence();
    while (stats.tailFrames < length) {
        // The last block is cut to fit, so the tail has exactly the length asked for: with blocks
        // of 512, a length of 1200 runs as 512, 512 and 176. A length of 0 renders nothing.
        const int frames = static_cast<int>(std::min<sf_count_t>(kBlockFrames, length - stats.tailFrames));
        effect.processReplacing(buffers.Inputs(), buffers.Outputs(), frames);
        stats.peak = std::max(stats.peak, buffers.Gather(frames));
        sink.Write(buffers.OutFrames(), frames);
        stats.tailFrames += frames;
        progress.FixedTail(static_cast<double>(stats.tailFrames) / rate, static_cast<double>(length) / rate);
    }
}

void RenderDecayingTail(vst2::Effect& effect, FrameSink& sink, Buffers& buffers, const TailPolicy& tail, RenderStats& stats, Progress& progress, double rate)
{
    // The gate starts from the peak of the input phase, so RenderInput has to run first.
    response::TailGate gate(tail, rate, stats.peak);
    // Keep takes whole blocks, so the store has one block of room beyond the hold time.
    QuietHold quiet(static_cast<sf_count_t>(std::llround(response::kTailHoldSeconds * rate)) + kBlockFrames, buffers.OutChannels());
    buffers.Silence();
    // Quiet blocks still held when the gate returns 0 are never released, which trims the silent
    // end off the file.
    while (const int frames = gate.Next(kBlockFrames)) {
        effect.processReplacing(buffers.Inputs(), buffers.Outputs(), frames);
        const float peak = buffers.Gather(frames);
        if (gate.Take(peak, frames) == response::TailGate::Verdict::kKeep) {
            quiet.Release(sink);
            sink.Write(buffers.OutFrames(), frames);
        } else {
            quiet.Keep(buffers.OutFrames(), frames);
        }
        progress.Tail(static_cast<double>(gate.Rendered()) / rate, gate.BlockDb(), gate.FloorDb());
    }
    stats.peak = gate.Peak();
    // Only kept frames count here, to match what the sink received; the progress line above shows
    // all that was rendered.
    stats.tailFrames = gate.Kept();
    stats.capped = gate.Capped();
}

} // namespace

int OutputChannels(const vst2::Effect& effect)
{
    // Must agree with outChannels_ in Buffers: the sink is opened with this count and gets frames
    // interleaved by the other.
    return std::min(effect.record()->numOutputs, 2);
}

RenderStats RenderThrough(vst2::Effect& effect, FrameSource& source, FrameSink& sink, const TailPolicy& tail, Progress& progress)
{
    Buffers buffers(*effect.record(), source.Channels());
    RenderStats stats;
    RenderInput(effect, source, sink, buffers, stats, progress);
    const double rate = source.SampleRate();
    // Tests whether a length was given, not its value: 0 s is a fixed tail of no frames, while no
    // value selects the decaying tail.
    if (tail.seconds)
        RenderFixedTail(effect, sink, buffers, static_cast<sf_count_t>(std::llround(*tail.seconds * rate)), stats, progress, rate);
    else
        RenderDecayingTail(effect, sink, buffers, tail, stats, progress, rate);
    // Wipes the status line before the caller prints its summary.
    progress.Finish();
    return stats;
}

} // namespace corvalen::cli
