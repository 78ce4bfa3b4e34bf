#include "formats/editor/DecayWorker.h"

#include <chrono>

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
#endif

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

std::unique_ptr<DecayResult> DecayWorker::Take()
{
    Hold hold(shared_->lock);
    return std::move(shared_->done);
}

void DecayWorker::Run()
{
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
        std::optional<analysis::DecayReport> report =
            MeasureDecay(settings, [&] { return shared_->generation.load(std::memory_order_relaxed) != generation; });
        if (!report)
            continue;
        auto result = std::make_unique<DecayResult>();
        result->report = std::move(*report);
        result->settings = settings;
        result->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Hold hold(shared_->lock);
        if (shared_->generation.load() == generation)
            shared_->done = std::move(result);
    }
}

} // namespace corvalen::editor
