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

#ifdef _WIN32
namespace {
DWORD WINAPI ThreadEntry(void* worker);
struct Lock {
    SRWLOCK lock = SRWLOCK_INIT;
};
struct Hold {
    explicit Hold(Lock& l) : lock(l) { AcquireSRWLockExclusive(&lock.lock); }
    ~Hold() { ReleaseSRWLockExclusive(&lock.lock); }
    Lock& lock;
};
} // namespace
#endif

struct DecayWorker::Shared {
#ifdef _WIN32
    Lock lock;
    CONDITION_VARIABLE wake = CONDITION_VARIABLE_INIT;
    HANDLE thread = nullptr;
#else
    std::mutex lock;
    std::condition_variable wake;
    std::thread thread;
#endif
    bool quit = false;
    bool requested = false;
    DecaySettings next{};
    std::unique_ptr<DecayResult> done;
    // Counts requests, so a measurement can tell it has been overtaken.
    std::atomic<unsigned> generation{0};
};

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
#ifdef _WIN32
        Hold hold(shared_->lock);
#else
        std::lock_guard<std::mutex> hold(shared_->lock);
#endif
        shared_->quit = true;
        shared_->generation.fetch_add(1);
    }
#ifdef _WIN32
    WakeConditionVariable(&shared_->wake);
    if (shared_->thread) {
        WaitForSingleObject(shared_->thread, INFINITE);
        CloseHandle(shared_->thread);
    }
#else
    shared_->wake.notify_one();
    shared_->thread.join();
#endif
}

void DecayWorker::Request(const DecaySettings& settings)
{
    {
#ifdef _WIN32
        Hold hold(shared_->lock);
#else
        std::lock_guard<std::mutex> hold(shared_->lock);
#endif
        shared_->next = settings;
        shared_->requested = true;
        shared_->generation.fetch_add(1);
    }
#ifdef _WIN32
    WakeConditionVariable(&shared_->wake);
#else
    shared_->wake.notify_one();
#endif
}

std::unique_ptr<DecayResult> DecayWorker::Take()
{
#ifdef _WIN32
    Hold hold(shared_->lock);
#else
    std::lock_guard<std::mutex> hold(shared_->lock);
#endif
    return std::move(shared_->done);
}

void DecayWorker::Run()
{
    for (;;) {
        DecaySettings settings;
        unsigned generation;
        {
#ifdef _WIN32
            Hold hold(shared_->lock);
            while (!shared_->quit && !shared_->requested)
                SleepConditionVariableSRW(&shared_->wake, &shared_->lock.lock, INFINITE, 0);
#else
            std::unique_lock<std::mutex> hold(shared_->lock);
            shared_->wake.wait(hold, [this] { return shared_->quit || shared_->requested; });
#endif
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
#ifdef _WIN32
        Hold hold(shared_->lock);
#else
        std::lock_guard<std::mutex> hold(shared_->lock);
#endif
        if (shared_->generation.load() == generation)
            shared_->done = std::move(result);
    }
}

#ifdef _WIN32
namespace {
DWORD WINAPI ThreadEntry(void* worker)
{
    static_cast<DecayWorker*>(worker)->Run();
    return 0;
}
} // namespace
#endif

} // namespace corvalen::editor
