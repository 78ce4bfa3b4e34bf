/*
 * Adapts files, in-memory audio and a test impulse to the interleaved, block-wise FrameSource and
 * FrameSink interfaces. The file classes forward to a SoundReader or SoundWriter, while the memory
 * classes convert between interleaved frames and one vector per channel. Apart from ImpulseSource,
 * the adapters hold references, so what they wrap must outlive them. The in-memory sources keep
 * their own position and return 0 frames once they are exhausted.
 */
#pragma once

// Files and in-memory sounds as the audio loop's sources and sinks.

#include "analysis/Audio.h"
#include "cli/Render.h"
#include "cli/SoundFile.h"

#include <algorithm>

namespace corvalen::cli {

class FileSource : public FrameSource {
public:
    explicit FileSource(SoundReader& reader) : reader_(reader) {}
    int Channels() const override { return reader_.Channels(); }
    double SampleRate() const override { return reader_.SampleRate(); }
    sf_count_t Read(float* interleaved, sf_count_t frames) override { return reader_.Read(interleaved, frames); }

private:
    SoundReader& reader_;
};

// Passes blocks on but does not commit: whoever owns the writer must still call Commit after the
// last block, or a regular file never appears under its target name.
class FileSink : public FrameSink {
public:
    explicit FileSink(SoundWriter& writer) : writer_(writer) {}
    void Write(const float* interleaved, sf_count_t frames) override { writer_.Write(interleaved, frames); }

private:
    SoundWriter& writer_;
};

// Keeps what passes in memory, in room reserved before the first block.
class AudioSink : public FrameSink {
public:
    // Replaces the channels the audio held before, but leaves its sample rate for the caller to
    // set. The capacity is no limit: later frames are still appended, at the cost of a
    // reallocation.
    AudioSink(analysis::Audio& audio, int channels, sf_count_t capacityFrames) : audio_(audio)
    {
        audio_.channels.assign(static_cast<std::size_t>(channels), {});
        for (auto& channel : audio_.channels)
            channel.reserve(static_cast<std::size_t>(capacityFrames));
    }
    void Write(const float* interleaved, sf_count_t frames) override
    {
        const auto channels = static_cast<sf_count_t>(audio_.channels.size());
        for (sf_count_t n = 0; n < frames; ++n)
            for (sf_count_t c = 0; c < channels; ++c)
                audio_.channels[static_cast<std::size_t>(c)].push_back(interleaved[n * channels + c]);
    }

private:
    analysis::Audio& audio_;
};

class TeeSink : public FrameSink {
public:
    TeeSink(FrameSink& first, FrameSink& second) : first_(first), second_(second) {}
    void Write(const float* interleaved, sf_count_t frames) override
    {
        // If the first sink throws, the second never sees the block.
        first_.Write(interleaved, frames);
        second_.Write(interleaved, frames);
    }

private:
    FrameSink& first_;
    FrameSink& second_;
};

class AudioSource : public FrameSource {
public:
    explicit AudioSource(const analysis::Audio& audio) : audio_(audio) {}
    int Channels() const override { return static_cast<int>(audio_.channels.size()); }
    double SampleRate() const override { return audio_.sampleRate; }
    sf_count_t Read(float* interleaved, sf_count_t frames) override
    {
        // With 1000 frames held, 900 already read and 256 asked for, this gives 100, and the next
        // call gives 0.
        const auto count = std::min<sf_count_t>(frames, static_cast<sf_count_t>(audio_.Frames()) - position_);
        const int channels = Channels();
        for (sf_count_t n = 0; n < count; ++n)
            for (int c = 0; c < channels; ++c)
                interleaved[n * channels + c] = audio_.channels[c][position_ + n];
        position_ += count;
        return count;
    }

private:
    const analysis::Audio& audio_;
    sf_count_t position_ = 0;
};

// A unit impulse: one frame of 1, then the end.
class ImpulseSource : public FrameSource {
public:
    explicit ImpulseSource(double rate) : rate_(rate) {}
    int Channels() const override { return 1; }
    double SampleRate() const override { return rate_; }
    sf_count_t Read(float* interleaved, sf_count_t frames) override
    {
        // A call without room for a frame must not use up the impulse, so done_ is set only after
        // this test.
        if (done_ || frames < 1)
            return 0;
        done_ = true;
        interleaved[0] = 1.0f;
        return 1;
    }

private:
    double rate_;
    bool done_ = false;
};

} // namespace corvalen::cli
