// A fixed workload for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='corvalen::Corvalen::PerformDSPLoop*'
//            corvalen_callgrind_driver [block] [blocks] [noise|tail] [best|sse2|none] [exact|smooth]
// Counted calls then divide into instructions per frame. Loud noise by
// default; "tail" measures silence after a second of noise; "sse2" keeps
// the stages to the baseline instruction set, "none" runs Do's steps frame
// by frame; "smooth" builds the engine in the smooth mode.

#include "engine/Corvalen.h"
#include "engine/Stages.h"
#include "bench/Workload.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    const int block = argc > 1 ? std::atoi(argv[1]) : 512;
    const int blocks = argc > 2 ? std::atoi(argv[2]) : 200;
    const bool tail = argc > 3 && std::strcmp(argv[3], "tail") == 0;
    const char* stages = argc > 4 ? argv[4] : "best";
    const bool smooth = argc > 5 && std::strcmp(argv[5], "smooth") == 0;

    corvalen::Corvalen e(corvalen::bench::kRate, smooth ? corvalen::Motion::kSmooth : corvalen::Motion::kExact);
    if (std::strcmp(stages, "sse2") == 0)
        e.UseStages(&corvalen::kSse2Stages);
    else if (std::strcmp(stages, "none") == 0)
        e.UseStages(nullptr);
    corvalen::bench::ApplySettings(e);

    std::vector<float> inL(block), inR(block), outL(block), outR(block);
    if (tail) {
        corvalen::bench::StartTail(e);
    } else {
        inL = corvalen::bench::LoudNoise(block, 1);
        inR = corvalen::bench::LoudNoise(block, 2);
    }
    double check = 0.0;
    for (int b = 0; b < blocks; ++b) {
        e.PerformDSPLoop(inL.data(), inR.data(), outL.data(), outR.data(), block);
        check += outL[0] + outR[block - 1];
    }
    const long frames = static_cast<long>(blocks) * block + (tail ? corvalen::bench::kRate : 0);
    std::printf("%d blocks of %d frames, %s, %s stages, %s; %ld frames through PerformDSPLoop in all; check %g\n", blocks,
                block, tail ? "tail" : "noise", e.BlockStages() ? e.BlockStages()->name : "no", smooth ? "smooth" : "exact",
                frames, check);
    return 0;
}
