/*
 * Compares two renders in two passes: sample by sample for bit differences, then window by window
 * for level. The first pass also finds the expected render's peak, which scales the largest
 * difference and sets the second pass's floor, so it has to finish first. Describe turns the
 * figures into one line.
 */
#include "tests/ardour/SoundDifference.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace corvalen::hosts {

namespace {

// Unlike ==, this tells 0.0 from -0.0 and matches two NaNs of the same bits.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Root mean square; frames must be above zero and the stretch must lie within the channel.
double Level(const std::vector<float>& channel, std::size_t start, std::size_t frames)
{
    double sum = 0.0;
    for (std::size_t n = start; n < start + frames; ++n)
        sum += static_cast<double>(channel[n]) * channel[n];
    return std::sqrt(sum / static_cast<double>(frames));
}

} // namespace

SoundDifference Compare(const Audio& expected, const Audio& actual)
{
    SoundDifference d;
    if (expected.channels.size() != actual.channels.size() || expected.Frames() != actual.Frames()) {
        d.sameShape = false;
        return d;
    }
    const std::size_t frames = expected.Frames();
    // One past the last frame means no difference yet, so min can take the earliest over the
    // channels.
    d.firstFrame = frames;
    double peak = 0.0;
    double largest = 0.0;
    for (std::size_t c = 0; c < expected.channels.size(); ++c) {
        const auto& a = expected.channels[c];
        const auto& b = actual.channels[c];
        for (std::size_t n = 0; n < frames; ++n) {
            peak = std::max(peak, std::fabs(static_cast<double>(a[n])));
            if (SameBits(a[n], b[n]))
                continue;
            ++d.differing;
            d.firstFrame = std::min(d.firstFrame, n);
            largest = std::max(largest, std::fabs(static_cast<double>(a[n]) - b[n]));
        }
        d.samples += frames;
    }
    // A silent expected render has no peak to divide by, so the difference stays absolute.
    d.largestOfPeak = peak > 0.0 ? largest / peak : largest;

    // 441 frames at 44100 Hz; at least 1, or the loop below would never advance.
    const auto window = std::max<std::size_t>(1, static_cast<std::size_t>(expected.sampleRate / 100.0));
    const double floor = peak * std::pow(10.0, -60.0 / 20.0);
    for (std::size_t c = 0; c < expected.channels.size(); ++c) {
        for (std::size_t start = 0; start + window <= frames; start += window) {
            const double a = Level(expected.channels[c], start, window);
            const double b = Level(actual.channels[c], start, window);
            // Also keeps zero out of the division and the logarithm.
            if (a <= floor || b <= 0.0)
                continue;
            // Half and double the level both give about 6.02 dB.
            d.largestLevelDb = std::max(d.largestLevelDb, std::fabs(20.0 * std::log10(b / a)));
        }
    }
    return d;
}

std::string Describe(const SoundDifference& d)
{
    if (!d.sameShape)
        return "the renders differ in length or channels";
    if (d.differing == 0)
        return "identical";
    char text[256];
    std::snprintf(text, sizeof text,
        "%zu of %zu samples differ, from frame %zu on; largest difference %.3g %% of the peak; "
        "level differs by up to %.2f dB over 10 ms",
        d.differing, d.samples, d.firstFrame, 100.0 * d.largestOfPeak, d.largestLevelDb);
    return text;
}

} // namespace corvalen::hosts
