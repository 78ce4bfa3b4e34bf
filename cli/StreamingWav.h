#pragma once

// A WAV header for a stream whose length nobody knows yet. libsndfile
// writes WAV only where it can seek back to fill in the sizes, which a pipe
// cannot; streaming writers put 0xFFFFFFFF there instead, and readers
// (libsndfile's among them) then read the data to its end.

#include <string>

namespace corvalen::cli {

// Writes the header for `format` (WAV with PCM or float samples) and returns
// the raw format that the samples after it take; throws an output error
// naming the output when the descriptor does not take it.
int StartStreamingWav(int fd, const std::string& name, int format, int channels, int sampleRate);

} // namespace corvalen::cli
