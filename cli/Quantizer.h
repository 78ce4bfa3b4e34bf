#pragma once

// Float samples to integer ones of a given size, as libsndfile's int calls
// take them (left-aligned in 32 bits): rounded to the nearest step and
// clipped at full scale, with TPDF dither on request. libsndfile's own
// clipping conversion truncates toward minus infinity, which biases every
// sample by half a step and leaves a fading tail toggling between -1 and 0.

#include "cli/WhiteNoise.h"

#include <cstddef>
#include <cstdint>

namespace corvalen::cli {

class Quantizer {
public:
    // bits: 8 to 32. Dither: triangular noise of two steps peak to peak, the
    // least that makes the rounding error independent of the signal.
    Quantizer(int bits, bool dither);

    void Convert(const float* in, std::int32_t* out, std::size_t count);

private:
    int shift_;
    double scale_;
    double lowest_;
    double highest_;
    bool dither_;
    WhiteNoise noise_;
};

} // namespace corvalen::cli
