#pragma once

#include <atomic>

namespace corvalen {

// Mutual exclusion among the host's control threads (editor, automation,
// session saving) over what the audio thread never touches. Held for a
// copy of a kilobyte at most, so a waiter spins and yields; std::mutex is
// not there in every toolchain the module is built with.
class ControlLock {
public:
    class Hold {
    public:
        explicit Hold(ControlLock& lock) : lock_(lock) { lock_.lock(); }
        ~Hold() { lock_.unlock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ControlLock& lock_;
    };

    void lock()
    {
        while (held_.test_and_set(std::memory_order_acquire))
            GiveWay();
    }
    void unlock() { held_.clear(std::memory_order_release); }

    // Lets another thread run: the one that holds what we wait for.
    static void GiveWay();

private:
    std::atomic_flag held_ = ATOMIC_FLAG_INIT;
};

} // namespace corvalen
