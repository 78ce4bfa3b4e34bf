#pragma once

// Sample formats as libsndfile numbers them (SF_FORMAT_PCM_16...): their size
// and their name in messages.

#include <string>

namespace corvalen::cli {

// Bits of an integer PCM sample format; 0 for any other.
int IntegerBits(int format);
// The container and the encoding: "wav, Signed 16 bit PCM".
std::string DescribeFormat(int format);

} // namespace corvalen::cli
