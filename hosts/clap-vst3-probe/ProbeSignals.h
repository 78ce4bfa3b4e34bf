#pragma once

// The inputs of the format probes and the way they are cut into blocks:
// the same numbers on every target, so that the outputs can be compared
// byte for byte.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace probe {

class Signal {
public:
    void Impulse(std::size_t frames)
    {
        left_.assign(frames, 0.0f);
        right_.assign(frames, 0.0f);
        left_[0] = 1.0f;
        right_[0] = 0.5f;
    }

    // White noise from a fixed linear congruential sequence, -1..1.
    void Noise(std::size_t frames)
    {
        left_.resize(frames);
        right_.resize(frames);
        for (std::size_t i = 0; i < frames; ++i) {
            left_[i] = Next();
            right_[i] = Next();
        }
    }

    // Runs the input through process(inL, inR, outL, outR, n) in blocks of
    // the given sizes, repeated (a 0 is a call without frames), and appends
    // both output channels to the file.
    template <class Process>
    void Render(std::FILE* audio, const std::vector<std::uint32_t>& blocks, Process process)
    {
        const std::size_t frames = left_.size();
        std::vector<float> outL(frames, 1.0f), outR(frames, 1.0f);
        std::size_t done = 0;
        for (std::size_t k = 0; done < frames; ++k) {
            std::uint32_t n = blocks[k % blocks.size()];
            if (n > frames - done)
                n = static_cast<std::uint32_t>(frames - done);
            process(left_.data() + done, right_.data() + done, outL.data() + done, outR.data() + done, n);
            done += n;
        }
        std::fwrite(outL.data(), sizeof(float), frames, audio);
        std::fwrite(outR.data(), sizeof(float), frames, audio);
    }

private:
    float Next()
    {
        seed_ = seed_ * 1664525u + 1013904223u;
        return static_cast<float>(seed_ >> 8) / 8388608.0f - 1.0f;
    }

    std::vector<float> left_, right_;
    std::uint32_t seed_ = 12345;
};

} // namespace probe
