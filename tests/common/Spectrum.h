#pragma once

// The power spectrum of a signal, for tests that measure sound by band: the
// analysis's own, so that a test reads a response as `corvalen analyze` does.

#include "analysis/Spectrum.h"

#include <vector>

namespace corvalen::test {

// |X(k)|^2 for k from 0 to half the length, the signal zero-padded to the
// next power of two.
inline std::vector<double> PowerSpectrum(const std::vector<float>& x)
{
    return analysis::MeasurePowerSpectrum(x, 1.0).power;
}

} // namespace corvalen::test
