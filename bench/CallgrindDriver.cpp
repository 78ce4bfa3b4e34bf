// A fixed workload for instruction counts:
//   valgrind --tool=callgrind --toggle-collect='corvalen::Corvalen::PerformDSPLoop*'
//            [--toggle-collect='corvalen::Corvalen::SetParameterValue*']
//            corvalen_callgrind_driver [block] [blocks] [noise|tail] [best|sse2|none] [exact|smooth]
//            [steady|size|every10ms] [metres|- [small|- [design|design-modulated|dense|modulated]]]
// Counted calls then divide into instructions per frame. Loud noise by
// default; "tail" measures silence after a second of noise; "sse2" keeps
// the stages to the baseline instruction set, "none" runs Do's steps frame
// by frame; "smooth" builds the engine in the smooth mode. "size" moves
// Size at every block, 0.4 and 0.6 by turns; "every10ms" changes one
// parameter every 441 frames, the next of the eight each time, to one of
// two values by turns, the host splitting its blocks there (count the
// setter too, with the second toggle, for what a move costs in all).
// A room of that many metres ("-": the workload's), with "small" its
// diffusers following it. "dense" runs the dense voice, "modulated" with
// modulation at 50 % (its first block flushes the voice: take the
// difference of two runs of different lengths); "design-modulated" the
// design's voice with modulation at 50 %.

#include "engine/Corvalen.h"
#include "engine/Stages.h"
#include "bench/Workload.h"

#include <algorithm>
#include <cmath>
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
    const char* moves = argc > 6 ? argv[6] : "steady";
    const bool size = std::strcmp(moves, "size") == 0;
    const bool every10ms = std::strcmp(moves, "every10ms") == 0;

    corvalen::Corvalen e(corvalen::bench::kRate, smooth ? corvalen::Motion::kSmooth : corvalen::Motion::kExact);
    if (std::strcmp(stages, "sse2") == 0)
        e.UseStages(&corvalen::kSse2Stages);
    else if (std::strcmp(stages, "none") == 0)
        e.UseStages(nullptr);
    corvalen::bench::ApplySettings(e);
    if (argc > 7 && std::strcmp(argv[7], "-") != 0)
        e.SetRoomSize(std::sqrt(std::atof(argv[7]) / corvalen::kMaxRoomSize));
    e.SetSmallRooms(argc > 8 && std::strcmp(argv[8], "small") == 0);
    const char* voice = argc > 9 ? argv[9] : "design";
    const bool design = std::strncmp(voice, "design", 6) == 0;
    e.SetDense(!design);
    e.SetModulation(std::strcmp(voice, "modulated") == 0 || std::strcmp(voice, "design-modulated") == 0 ? 0.5 : 0.0);

    std::vector<float> inL(block), inR(block), outL(block), outR(block);
    if (tail) {
        corvalen::bench::StartTail(e);
    } else {
        inL = corvalen::bench::LoudNoise(block, 1);
        inR = corvalen::bench::LoudNoise(block, 2);
    }
    double check = 0.0;
    const float values[8] = {0.5f, 0.05f, 0.6f, 0.7f, 0.9f, 0.8f, 0.6f, 1.0f};
    constexpr int kEvery = corvalen::bench::kRate / 100;
    int untilChange = kEvery, changes = 0;
    for (int b = 0; b < blocks; ++b) {
        if (size)
            e.SetParameterValue(0, b % 2 ? 0.6f : 0.4f);
        for (int k = 0; k < block;) {
            const int n = every10ms ? std::min(block - k, untilChange) : block;
            e.PerformDSPLoop(inL.data() + k, inR.data() + k, outL.data() + k, outR.data() + k, n);
            k += n;
            if (every10ms && (untilChange -= n) == 0) {
                const int parameter = changes % 8;
                e.SetParameterValue(parameter, values[parameter] + (changes / 8 % 2 ? 0.05f : -0.05f));
                ++changes;
                untilChange = kEvery;
            }
        }
        check += outL[0] + outR[block - 1];
    }
    const long frames = static_cast<long>(blocks) * block + (tail ? corvalen::bench::kRate : 0);
    std::printf("%d blocks of %d frames, %s, %s stages, %s, %s, %s voice; %ld frames through PerformDSPLoop in all; check %g\n",
                blocks, block, tail ? "tail" : "noise", e.BlockStages() ? e.BlockStages()->name : "no",
                smooth ? "smooth" : "exact", moves, voice, frames, check);
    return 0;
}
