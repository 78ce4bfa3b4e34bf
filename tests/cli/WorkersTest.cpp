// The fit's and the presets' workers: every index of every Run done once,
// by at most as many threads as asked for, also when tasks run Runs of
// their own (the fit's searches side by side, each measuring on the same
// workers), and with a single thread.

#include "cli/Workers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using corvalen::cli::Workers;

namespace {

class WorkersTest : public testing::TestWithParam<unsigned> {};

TEST_P(WorkersTest, EveryIndexOnceWithinTheThreadsAskedFor)
{
    const unsigned threads = GetParam();
    Workers workers(threads);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    std::atomic<int> busy{0}, mostBusy{0};
    // Outer tasks that each run an inner Run on the same workers.
    std::vector<std::vector<int>> counts(5, std::vector<int>(37, 0));
    workers.Run(counts.size(), [&](std::size_t outer) {
        workers.Run(counts[outer].size(), [&](std::size_t inner) {
            const int now = ++busy;
            int most = mostBusy.load();
            while (now > most && !mostBusy.compare_exchange_weak(most, now)) {
            }
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++counts[outer][inner];
                seen.insert(std::this_thread::get_id());
            }
            std::this_thread::yield();
            --busy;
        });
    });
    for (const auto& row : counts)
        EXPECT_TRUE(std::all_of(row.begin(), row.end(), [](int c) { return c == 1; }));
    EXPECT_LE(seen.size(), threads);
    EXPECT_LE(mostBusy.load(), static_cast<int>(threads));
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkersTest, testing::Values(1u, 2u, 4u, 16u));

TEST(Workers, NothingToDoReturnsAndCoresAreAtLeastOne)
{
    Workers workers;
    bool ran = false;
    workers.Run(0, [&](std::size_t) { ran = true; });
    EXPECT_FALSE(ran);
    EXPECT_GE(Workers::Cores(), 1u);
}

} // namespace
