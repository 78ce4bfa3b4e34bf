#pragma once

#include "core/Parameters.h"

namespace corvalen::test {

// The eight values a program applies, in index order: the table's defaults,
// as every program starts.
static_assert(kNumParameters == 8, "one value below for each parameter");
inline const float kProgramValues[kNumParameters] = {
    Parameter(0).defaultValue, Parameter(1).defaultValue, Parameter(2).defaultValue, Parameter(3).defaultValue,
    Parameter(4).defaultValue, Parameter(5).defaultValue, Parameter(6).defaultValue, Parameter(7).defaultValue,
};

} // namespace corvalen::test
