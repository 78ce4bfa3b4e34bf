/*
 * Runs indexed tasks on a pool of threads, with the calling thread working alongside. Run queues a
 * job, and it and the Serve loops claim indices through TakeOne; one mutex guards the job list,
 * its counters and the stop flag.
 */
#include "cli/Workers.h"

#include <algorithm>

#if defined(__linux__)
#include <sched.h>
#endif

namespace corvalen::cli {

unsigned Workers::Cores()
{
#if defined(__linux__)
    // Counts the cores this process may run on, which can be fewer than the machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

Workers::Workers(unsigned threads)
{
    const unsigned total = threads == 0 ? Cores() : threads;
    // The caller of a Run is the first of them.
    for (unsigned t = 1; t < total; ++t)
        threads_.emplace_back([this] { Serve(); });
}

Workers::~Workers()
{
    {
        // Set under the mutex, so a worker cannot miss the wake-up between testing the flag and
        // waiting.
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& thread : threads_)
        thread.join();
}

// Enter with the lock held; it is held again on return, but released while the task runs, so the
// job list may change meanwhile.
bool Workers::TakeOne(std::unique_lock<std::mutex>& lock, Job* only)
{
    for (Job& job : jobs_) {
        if ((only && &job != only) || job.next == job.count)
            continue;
        const std::size_t index = job.next++;
        lock.unlock();
        (*job.task)(index);
        lock.lock();
        if (++job.finished == job.count)
            done_.notify_all();
        return true;
    }
    return false;
}

void Workers::Serve()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        if (TakeOne(lock, nullptr))
            continue;
        if (stopping_)
            return;
        work_.wait(lock);
    }
}

void Workers::Run(std::size_t count, const std::function<void(std::size_t)>& task)
{
    if (count == 0)
        return;
    std::unique_lock<std::mutex> lock(mutex_);
    Job& job = jobs_.emplace_back(Job{count, &task});
    work_.notify_all();
    // Its own indices first, then, while others finish theirs, nothing
    // else: a task of another job could take far longer than this one's.
    while (TakeOne(lock, &job)) {
    }
    // Indices claimed by other threads may still be running, and they use the job and the caller's
    // task.
    done_.wait(lock, [&] { return job.finished == job.count; });
    jobs_.remove_if([&](const Job& j) { return &j == &job; });
}

} // namespace corvalen::cli
