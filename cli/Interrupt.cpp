/*
 * Deletes unfinished output files when a terminating signal ends the process. Paths are registered
 * in a small table of atomic pointers, which the handler walks, unlinking each before it exits. A
 * path is to be forgotten once its file should stay, and HeldSignals puts the signals off while it
 * lives.
 */
#include "cli/Interrupt.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace corvalen::cli {

namespace {

constexpr int kSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGPIPE};

// Lock-free pointers, so the handler reads a whole one or none.
constexpr int kSlots = 4;
// Holds the caller's pointer, not a copy: the string must outlive its registration.
std::atomic<const char*> partial[kSlots];
static_assert(std::atomic<const char*>::is_always_lock_free);

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGHUP: return "SIGHUP";
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGPIPE: return "SIGPIPE";
    default: return "a signal";
    }
}

// Only async-signal-safe calls: unlink, write, _exit.
extern "C" void OnTerminatingSignal(int signal)
{
    for (auto& slot : partial)
        if (const char* path = slot.load())
            unlink(path);
    const char* name = SignalName(signal);
    const char head[] = "corvalen: stopped by ";
    const char tail[] = "; no partial output is left\n";
    [[maybe_unused]] ssize_t ignored = write(STDERR_FILENO, head, sizeof head - 1);
    ignored = write(STDERR_FILENO, name, std::strlen(name));
    ignored = write(STDERR_FILENO, tail, sizeof tail - 1);
    // The shell's convention for death by a signal: SIGINT, number 2, gives 130.
    _exit(128 + signal);
}

sigset_t TerminatingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void CatchSignals()
{
    struct sigaction action {};
    action.sa_handler = OnTerminatingSignal;
    action.sa_mask = TerminatingSignals(); // one handler at a time
    for (const int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void RemoveOnSignal(const char* path)
{
    for (auto& slot : partial) {
        // Reset on each turn, because a failed exchange overwrites it with the slot's content.
        const char* empty = nullptr;
        if (slot.compare_exchange_strong(empty, path))
            return;
    }
}

// Compares addresses, not text, so it needs the very pointer that was registered.
void ForgetOnSignal(const char* path)
{
    for (auto& slot : partial) {
        const char* expected = path;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

// A signal arriving meanwhile stays pending and is delivered once unblocked. Restoring the saved
// mask, rather than unblocking, lets these objects nest.
HeldSignals::HeldSignals()
{
    const sigset_t set = TerminatingSignals();
    sigprocmask(SIG_BLOCK, &set, &saved_);
}

HeldSignals::~HeldSignals()
{
    sigprocmask(SIG_SETMASK, &saved_, nullptr);
}

} // namespace corvalen::cli
