// A fixed workload for instruction counts of the formats' engine, the core
// in the smooth mode as the LV2, VST3 and CLAP modules run it:
//   valgrind --tool=callgrind --toggle-collect='corvalen::PluginCore::Process*'
//            corvalen_core_callgrind_driver [neutral|mix] [block] [blocks]
// Loud noise through program 0's settings; "mix" puts every mix control in
// use (pre-delay 50 ms, width 120 %, low cut 150 Hz, high cut 8 kHz,
// balanced input). Counted calls divide into instructions per frame.

#include "bench/Workload.h"
#include "core/Parameters.h"
#include "core/PluginCore.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    using namespace corvalen;
    const bool mix = argc > 1 && std::strcmp(argv[1], "mix") == 0;
    const int block = argc > 2 ? std::atoi(argv[2]) : 512;
    const int blocks = argc > 3 ? std::atoi(argv[3]) : 200;

    PluginCore core(bench::kRate, Motion::kSmooth, PluginCore::Programs::kFactoryPresets);
    if (mix) {
        core.SetParameter(kPredelay, NormalizedValue(kPredelay, 50.0));
        core.SetParameter(kWidth, NormalizedValue(kWidth, 120.0));
        core.SetParameter(kLowCut, NormalizedValue(kLowCut, 150.0));
        core.SetParameter(kHighCut, NormalizedValue(kHighCut, 8000.0));
        core.SetParameter(kBalancedInput, 1.0f);
    }
    const std::vector<float> inL = bench::LoudNoise(block, 1), inR = bench::LoudNoise(block, 2);
    std::vector<float> outL(block), outR(block);
    double check = 0.0;
    for (int b = 0; b < blocks; ++b) {
        core.Process(inL.data(), inR.data(), outL.data(), outR.data(), block);
        check += outL[0] + outR[block - 1];
    }
    std::printf("%d blocks of %d frames, the core in the smooth mode, mix controls %s; check %g\n", blocks, block,
                mix ? "in use" : "neutral", check);
    return 0;
}
