#pragma once

#include <cstdint>

namespace corvalen {

// The block path's stages, each run over a stretch of frames of one array.
// They see plain buffers, sizes and slots, never the engine, so each
// instruction set gets its own copy without sharing any inline code with
// the rest of the engine. Slots follow DelayLine and Diffuser: the slot a
// line reads at distance d is index - d, wrapped once.
//
// Every stage computes exactly the operations of Do, in Do's order, one
// lane per frame; they must run under EngineFpMode.
struct Stages {
    // Dry copies of both inputs (none if dryL is null), the guarded mono
    // feed x, and the input damper's share of it, (1 - c) * x.
    void (*feed)(const float* inL, const float* inR, std::int32_t n, float inputShare,
                 float* dryL, float* dryR, float* x, float* damperIn);
    // out[k] = gain * line at slot + k.
    void (*read)(const float* buffer, std::int32_t size, std::int32_t slot, float gain, float* out, std::int32_t n);
    // The five one-pole dampers, the only stage that is serial in time.
    // The feedback dampers take share * (gain * line at slot + k), as Do
    // feeds them, and leave their states in late; the input damper
    // replaces its inputs by its states, in place.
    void (*dampers)(const float* const line[4], const std::int32_t size[4], const std::int32_t slot[4],
                    const float gain[4], const float share[4], const float coefficient[4], float state[4],
                    float* const late[4], float* input, float inputCoefficient, float* inputState,
                    std::int32_t n);
    // The input allpass, its outputs sanitized into the tap line; advances
    // both slots.
    void (*diffuseToLine)(float* buffer, std::int32_t size, std::int32_t* slot, float coefficient,
                          const float* in, float* line, std::int32_t lineSize, std::int32_t* lineSlot,
                          std::int32_t n);
    // An output chain of three allpasses with the dry/wet mix of its
    // channel folded in; advances the three slots.
    void (*chain)(float* const buffer[3], const std::int32_t size[3], std::int32_t slot[3],
                  const float coefficient[3], const float* in, float dryGain, const float* dry, float wetGain,
                  float* out, std::int32_t n);
    // The signed sum of late and early terms plus early * x, and into each
    // feedback line its matrix row plus its own tap; advances the slots of
    // both. The early terms are read here, tapGain * tap line at slot + k,
    // as Do reads them.
    void (*mixLate)(const float* const late[4], const float* const tapLine[4], const std::int32_t tapSize[4],
                    std::int32_t tapSlot[4], const float tapGain[4], const float* x, float tailGain, float earlyGain,
                    float* sum, float* const line[4], const std::int32_t size[4], std::int32_t slot[4],
                    std::int32_t n);
    const char* name;
};

extern const Stages kSse2Stages;
#if CORVALEN_AVX2_STAGES
extern const Stages kAvx2Stages;
#endif

// AVX2 where the processor has it, SSE2 otherwise; null where there is no
// vector path at all (the engine then runs Do frame by frame).
const Stages* BestStages();

} // namespace corvalen
