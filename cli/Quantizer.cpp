#include "cli/Quantizer.h"

#include <algorithm>
#include <cmath>

namespace corvalen::cli {

namespace {

// Any fixed seed: a render is the same file every time it is made.
constexpr std::uint32_t kDitherSeed = 0x9E3779B9u;

} // namespace

Quantizer::Quantizer(int bits, bool dither)
    : shift_(32 - bits),
      scale_(std::ldexp(1.0, bits - 1)), // the scale libsndfile reads back with: full scale is 2^(bits-1) steps
      lowest_(-scale_),
      highest_(scale_ - 1.0),
      dither_(dither),
      noise_(kDitherSeed)
{
}

void Quantizer::Convert(const float* in, std::int32_t* out, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        double steps = static_cast<double>(in[i]) * scale_;
        if (dither_)
            steps += 0.5 * (noise_.Next() + noise_.Next());
        // A NaN has no nearest step; silence is the harmless one.
        const double rounded = std::isnan(steps) ? 0.0 : std::clamp(std::nearbyint(steps), lowest_, highest_);
        out[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(rounded)) << shift_);
    }
}

} // namespace corvalen::cli
