#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace corvalen::cli {

// As many threads as the process may run on, started once, that share the
// tasks of every Run under way: a Run from any thread (a worker's task
// among them) hands out its indices and works on them itself too, so no
// core waits while there is work and none is ever asked for twice.
class Workers {
public:
    // At most `threads` at once, the caller of a Run included; 0 for the
    // cores this process may use.
    explicit Workers(unsigned threads = 0);
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers();

    // task(i) for every i below count, on this thread and the workers;
    // returns when all are done.
    void Run(std::size_t count, const std::function<void(std::size_t)>& task);

    // The cores this process may use (its affinity), at least 1.
    static unsigned Cores();

private:
    struct Job {
        std::size_t count;
        const std::function<void(std::size_t)>* task;
        std::size_t next = 0;
        std::size_t finished = 0;
    };
    // Takes one index of a job with work left, under the lock; false if none.
    bool TakeOne(std::unique_lock<std::mutex>& lock, Job* only);
    void Serve();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::list<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

} // namespace corvalen::cli
