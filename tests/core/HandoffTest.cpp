// The settings a host changes on its own threads reach the audio thread
// whole: a program, or a loaded state, is taken all at once or not yet,
// never half of it, and the last change is never lost.

#include "core/ControlLock.h"
#include "core/Parameters.h"
#include "core/SettingsHandoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace corvalen {
namespace {

Settings Filled(float value, float tapDecay)
{
    Settings settings{};
    for (float& v : settings.values)
        v = value;
    settings.values[2] = value > 1.0f ? 1.0f : value; // damping and bandwidth are held clamped
    settings.values[3] = settings.values[2];
    settings.tapDecayTime = tapDecay;
    return settings;
}

bool Same(const Settings& a, const Settings& b)
{
    for (int i = 0; i < kNumSettings; ++i)
        if (!SameValue(a.values[i], b.values[i]))
            return false;
    return SameValue(a.tapDecayTime, b.tapDecayTime);
}

TEST(Handoff, SetsFollowTheEngineAndRepeatsChangeNothing)
{
    SettingsHandoff handoff(DefaultSettings());
    Settings taken;
    EXPECT_FALSE(handoff.Take(taken)) << "nothing changed yet";

    SettingsHandoff::Change(handoff).Set(0, 0.5f); // program 0's room again
    SettingsHandoff::Change(handoff).Set(1, 0.1f);
    EXPECT_FALSE(handoff.Take(taken)) << "values equal to the ones in force";

    SettingsHandoff::Change(handoff).Set(1, 0.4f);
    SettingsHandoff::Change(handoff).Set(0, 0.6f); // the room takes the decay in force: 0.4
    SettingsHandoff::Change(handoff).Set(1, 0.2f);
    SettingsHandoff::Change(handoff).Set(2, 1.5f); // held clamped
    SettingsHandoff::Change(handoff).Set(3, std::nanf("")); // ignored
    SettingsHandoff::Change(handoff).Set(8, 0.9f); // no such parameter
    ASSERT_TRUE(handoff.Take(taken));
    EXPECT_EQ(taken.values[0], 0.6f);
    EXPECT_EQ(taken.values[1], 0.2f);
    EXPECT_EQ(taken.values[2], 1.0f);
    EXPECT_EQ(taken.values[3], 0.7f);
    EXPECT_EQ(taken.tapDecayTime, 0.4f);
    EXPECT_FALSE(handoff.Take(taken)) << "taken once";

    SettingsHandoff::Change(handoff).Set(0, 0.6f);
    EXPECT_FALSE(handoff.Take(taken)) << "the same room again keeps the decay it took";
}

TEST(Handoff, WholeGroupsOnlyAndTheLastOneArrives)
{
    const Settings a = Filled(0.25f, 0.5f);
    const Settings b = Filled(0.75f, Settings::kBuiltDecay);
    SettingsHandoff handoff(a);
    ControlLock groups;
    std::atomic<bool> stop{false};
    std::atomic<long> writes{0};

    // Two control threads, as a host's editor and its automation.
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&, w] {
            for (long n = 0; !stop.load(std::memory_order_relaxed); ++n) {
                {
                    // Groups take turns, as the core's bank lock makes them.
                    const ControlLock::Hold hold(groups);
                    SettingsHandoff::Change change(handoff);
                    change.Restore((n + w) % 2 ? b : a);
                }
                writes.fetch_add(1, std::memory_order_relaxed);
                // Hosts change settings now and then, not in a closed loop
                // that would leave the audio side no moment to take them.
                std::this_thread::yield();
            }
        });
    }
    long taken = 0;
    long torn = 0;
    for (long block = 0; block < 5000000 && (taken < 1000 || writes.load() < 1000); ++block) {
        Settings next;
        if (handoff.Take(next)) {
            ++taken;
            torn += !Same(next, a) && !Same(next, b);
        }
    }
    stop = true;
    for (std::thread& t : writers)
        t.join();

    EXPECT_EQ(torn, 0) << "of " << taken << " taken";
    EXPECT_GT(taken, 0);
    Settings last;
    EXPECT_TRUE(Same(handoff.Read(), a) || Same(handoff.Read(), b));
    SettingsHandoff::Change(handoff).Restore(a);
    SettingsHandoff::Change(handoff).Restore(b);
    ASSERT_TRUE(handoff.Take(last));
    EXPECT_TRUE(Same(last, b)) << "the last change arrives";
}

} // namespace
} // namespace corvalen
