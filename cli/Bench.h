#pragma once

// corvalen bench: how fast modules run at 44.1 kHz, side by side in one run.

#include <string>
#include <vector>

namespace corvalen::cli {

struct BenchRequest {
    std::vector<std::string> plugins; // beside the built-in module
    double seconds = 30.0;            // audio per timed run
    // Empty: one instance of each module, on loud noise and on its tail.
    // Otherwise the cost per instance when this many instances of a module
    // run round-robin in one process, one instance always measured too.
    std::vector<int> instances;
};

void RunBench(const BenchRequest& request);

} // namespace corvalen::cli
