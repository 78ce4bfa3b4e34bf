#include "formats/editor/DecayWorker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#ifdef _WIN32
// MinGW's win32 thread model has no std::thread: Windows' own threads,
// slim locks and condition variables instead.
#include <windows.h>
#else
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace corvalen::editor {

namespace {

// One lock and one wake-up, on either system.
#ifdef _WIN32
struct Lock {
    SRWLOCK lock = SRWLOCK_INIT;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
};
class Hold {
public:
    explicit Hold(Lock& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_.lock); }
    ~Hold() { ReleaseSRWLockExclusive(&lock_.lock); }
    template <class Ready>
    void WaitFor(Ready ready)
    {
        while (!ready())
            SleepConditionVariableSRW(&lock_.wake, &lock_.lock, INFINITE, 0);
    }

private:
    Lock& lock_;
};
void Wake(Lock& lock) { WakeConditionVariable(&lock.wake); }
void WakeAll(Lock& lock) { WakeAllConditionVariable(&lock.wake); }

// A thread that runs a body of its own.
class Thread {
public:
    explicit Thread(std::function<void()> body) : body_(std::move(body))
    {
        handle_ = CreateThread(nullptr, 0, Entry, this, 0, nullptr);
    }
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread()
    {
        if (handle_) {
            WaitForSingleObject(handle_, INFINITE);
            CloseHandle(handle_);
        }
    }

private:
    static DWORD WINAPI Entry(void* self)
    {
        static_cast<Thread*>(self)->body_();
        return 0;
    }
    std::function<void()> body_;
    HANDLE handle_ = nullptr;
};

unsigned Cores()
{
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}
#else
struct Lock {
    std::mutex lock;
    std::condition_variable wake;
};
class Hold {
public:
    explicit Hold(Lock& lock) : lock_(lock), hold_(lock.lock) {}
    template <class Ready>
    void WaitFor(Ready ready) { lock_.wake.wait(hold_, ready); }

private:
    Lock& lock_;
    std::unique_lock<std::mutex> hold_;
};
void Wake(Lock& lock) { lock.wake.notify_one(); }
void WakeAll(Lock& lock) { lock.wake.notify_all(); }

// A thread that runs a body of its own, joined when it goes.
class Thread {
public:
    explicit Thread(std::function<void()> body) : thread_(std::move(body)) {}
    ~Thread() { thread_.join(); }

private:
    std::thread thread_;
};

unsigned Cores() { return std::max(1u, std::thread::hardware_concurrency()); }
#endif

// Threads that help the worker measure the octave bands side by side, idle
// (waiting, at no cost) between measurements. The worker hands out a batch
// and takes its share of it too.
class Helpers {
public:
    Helpers()
    {
        // The octave bands, the broadband figures and the envelope: as
        // many threads as tasks, where the cores allow, measure them in
        // one round.
        const unsigned tasks = static_cast<unsigned>(std::size(analysis::kOctaveCentres)) + 2;
        const unsigned helpers = std::min(Cores(), tasks) - 1;
        for (unsigned h = 0; h < helpers; ++h)
            threads_.push_back(std::make_unique<Thread>([this] { Serve(); }));
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;
    ~Helpers()
    {
        {
            Hold hold(lock_);
            quit_ = true;
        }
        WakeAll(lock_);
        WakeAll(doneLock_);
        threads_.clear();
    }

    void ForEach(std::size_t count, const std::function<void(std::size_t)>& task)
    {
        {
            Hold hold(lock_);
            task_ = &task;
            count_ = count;
            next_ = 0;
            finished_ = 0;
        }
        WakeAll(lock_);
        while (RunOne()) {
        }
        Hold hold(doneLock_);
        hold.WaitFor([this] { return finished_.load() == count_; });
        Hold clear(lock_);
        task_ = nullptr;
    }

private:
    // One task of the batch, if one is left.
    bool RunOne()
    {
        const std::function<void(std::size_t)>* task;
        std::size_t index;
        {
            Hold hold(lock_);
            if (!task_ || next_ == count_)
                return false;
            task = task_;
            index = next_++;
        }
        (*task)(index);
        if (finished_.fetch_add(1) + 1 == count_) {
            Hold hold(doneLock_);
            WakeAll(doneLock_);
        }
        return true;
    }

    void Serve()
    {
        for (;;) {
            if (RunOne())
                continue;
            Hold hold(lock_);
            hold.WaitFor([this] { return quit_ || (task_ && next_ < count_); });
            if (quit_)
                return;
        }
    }

    Lock lock_;
    Lock doneLock_;
    const std::function<void(std::size_t)>* task_ = nullptr;
    std::size_t count_ = 0;
    std::size_t next_ = 0;
    std::atomic<std::size_t> finished_{0};
    bool quit_ = false;
    std::vector<std::unique_ptr<Thread>> threads_;
};

} // namespace

struct DecayWorker::Shared {
    Lock lock;
#ifdef _WIN32
    HANDLE thread = nullptr;
#else
    std::thread thread;
#endif
    bool quit = false;
    bool requested = false;
    DecaySettings next{};
    std::unique_ptr<DecayResult> done;
    // Counts requests, so a measurement can tell it has been overtaken.
    std::atomic<unsigned> generation{0};
    // The request last answered, or given up.
    unsigned settled = 0;
};

#ifdef _WIN32
namespace {
DWORD WINAPI ThreadEntry(void* worker)
{
    static_cast<DecayWorker*>(worker)->Run();
    return 0;
}
} // namespace
#endif

DecayWorker::DecayWorker() : shared_(std::make_unique<Shared>())
{
#ifdef _WIN32
    shared_->thread = CreateThread(nullptr, 0, ThreadEntry, this, 0, nullptr);
#else
    shared_->thread = std::thread([this] { Run(); });
#endif
}

DecayWorker::~DecayWorker()
{
    {
        Hold hold(shared_->lock);
        shared_->quit = true;
        shared_->generation.fetch_add(1);
    }
    Wake(shared_->lock);
#ifdef _WIN32
    if (shared_->thread) {
        WaitForSingleObject(shared_->thread, INFINITE);
        CloseHandle(shared_->thread);
    }
#else
    shared_->thread.join();
#endif
}

void DecayWorker::Request(const DecaySettings& settings)
{
    {
        Hold hold(shared_->lock);
        shared_->next = settings;
        shared_->requested = true;
        shared_->generation.fetch_add(1);
    }
    Wake(shared_->lock);
}

std::unique_ptr<DecayResult> DecayWorker::Take(bool* awaited)
{
    Hold hold(shared_->lock);
    if (awaited)
        *awaited = shared_->settled != shared_->generation.load();
    return std::move(shared_->done);
}

void DecayWorker::Run()
{
    Helpers helpers;
    // The last few answers, newest first: a control moved back to where it
    // was, or an A/B of two settings, is answered at once.
    constexpr std::size_t kRemembered = 4;
    std::deque<DecayResult> recent;
    for (;;) {
        DecaySettings settings;
        unsigned generation;
        {
            Hold hold(shared_->lock);
            hold.WaitFor([this] { return shared_->quit || shared_->requested; });
            if (shared_->quit)
                return;
            settings = shared_->next;
            shared_->requested = false;
            generation = shared_->generation.load();
        }
        const auto start = std::chrono::steady_clock::now();
        // The answer (none where the measurement failed), unless a newer
        // request has come meanwhile.
        const auto answer = [&](std::unique_ptr<DecayResult> result) {
            if (result)
                result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Hold hold(shared_->lock);
            if (shared_->generation.load() != generation)
                return;
            shared_->settled = generation;
            if (result)
                shared_->done = std::move(result);
        };
        const auto known = std::find_if(recent.begin(), recent.end(), [&](const DecayResult& r) {
            return SameDecaySettings(r.settings, settings);
        });
        if (known != recent.end()) {
            answer(std::make_unique<DecayResult>(*known));
            continue;
        }
        std::optional<analysis::DecayReport> report = MeasureDecay(
            settings, [&] { return shared_->generation.load(std::memory_order_relaxed) != generation; },
            [&](std::size_t count, const std::function<void(std::size_t)>& task) { helpers.ForEach(count, task); });
        if (!report) {
            answer(nullptr);
            continue;
        }
        auto result = std::make_unique<DecayResult>();
        result->report = std::move(*report);
        result->settings = settings;
        recent.push_front(*result);
        if (recent.size() > kRemembered)
            recent.pop_back();
        answer(std::move(result));
    }
}

} // namespace corvalen::editor
