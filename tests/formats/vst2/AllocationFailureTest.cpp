// Running out of memory: the host gets null rather than an exception, and a
// failed rebuild in resume leaves the running engine in place. The global
// allocator is replaced to fail on demand, so this file is a test program of
// its own.

#include "formats/vst2/ACorvalen.h"
#include "hosts/vst2/Host.h"
#include "formats/vst2/PluginEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace {

long allocationsLeft = -1; // -1: never fail
long live = 0;

void* Allocate(std::size_t size)
{
    if (allocationsLeft == 0)
        throw std::bad_alloc();
    if (allocationsLeft > 0)
        --allocationsLeft;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    ++live;
    return p;
}

void Release(void* p)
{
    if (p) {
        --live;
        std::free(p);
    }
}

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }

namespace {

// Lets the next `count` allocations succeed and fails the one after.
struct FailAfter {
    explicit FailAfter(long count) { allocationsLeft = count; }
    ~FailAfter() { allocationsLeft = -1; }
};

// The module's entry, and the one whose engine has the dense voice too.
TEST(AllocationFailure, EveryFailedConstructionGivesNullAndLeaksNothing)
{
    for (const vst2::EntryProc entry : {CorvalenPluginMain, CorvalenPluginMainWithDense}) {
        SCOPED_TRACE(entry == CorvalenPluginMain ? "module's entry" : "with the dense voice");
        long needed = 0;
        {
            const long before = live;
            FailAfter never(1L << 40);
            vst2::AEffect* effect = entry(vst2::hostCallback);
            ASSERT_NE(effect, nullptr);
            needed = (1L << 40) - allocationsLeft;
            effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
            EXPECT_EQ(live, before);
        }
        ASSERT_GT(needed, 2);
        for (long k = 0; k < needed; ++k) {
            const long before = live;
            vst2::AEffect* effect;
            {
                FailAfter fail(k);
                effect = entry(vst2::hostCallback);
            }
            EXPECT_EQ(effect, nullptr) << "allocation " << k << " failed";
            EXPECT_EQ(live, before) << "allocation " << k << " failed";
        }
    }
}

TEST(AllocationFailure, FailedRebuildKeepsTheRunningEngine)
{
    corvalen::ACorvalen fx(vst2::hostCallback);
    fx.setParameter(0, 0.2f);
    const corvalen::Corvalen* engine = &fx.core.Engine();
    fx.setSampleRate(96000.0f);
    const long before = live;
    for (long k = 0; k < 4; ++k) {
        {
            FailAfter fail(k);
            fx.resume();
        }
        EXPECT_EQ(&fx.core.Engine(), engine) << k;
        EXPECT_EQ(fx.core.SampleRate(), 44100) << k;
        EXPECT_EQ(fx.getParameter(0), 0.2f) << k;
        EXPECT_EQ(live, before) << k;
    }
    // The engine still runs, and the next resume with memory to spare rebuilds.
    std::vector<float> in(256, 0.1f), outL(256), outR(256);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    fx.processReplacing(inputs, outputs, 256);
    EXPECT_NE(outL[255], 0.0f);
    fx.resume();
    EXPECT_EQ(fx.core.SampleRate(), 96000);
    EXPECT_EQ(fx.getParameter(0), 0.2f);
}

// Once built, nothing a host does allocates: not the audio, not a program
// change, not the chunks. With every allocation failing, any that happened
// would throw out of the call.
TEST(AllocationFailure, NothingAllocatesOnceBuilt)
{
    corvalen::ACorvalen fx(vst2::hostCallback);
    fx.resume();
    std::vector<float> inL(4096, 0.25f), inR(4096, -0.1f), outL(4096), outR(4096);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    char text[64];
    const FailAfter fail(0);
    EXPECT_NO_THROW({
        for (int round = 0; round < 3; ++round) {
            for (int i = -1; i <= 8; ++i) {
                fx.setParameter(i, 0.31f * round);
                fx.getParameter(i);
                fx.getParameterDisplay(i, text);
                fx.getParameterName(i, text);
            }
            fx.processReplacing(inputs, outputs, 4096);
            fx.setProgram(round + 2);
            fx.getProgramName(text);
            fx.getProgramNameIndexed(0, round, text);
            void* chunk = nullptr;
            const vst2::VstInt32 size = fx.getChunk(&chunk, round % 2 != 0);
            fx.setChunk(chunk, size, round % 2 != 0);
            fx.processReplacing(inputs, outputs, 777);
            fx.resume(); // at the rate it runs at
        }
    });
}

} // namespace

