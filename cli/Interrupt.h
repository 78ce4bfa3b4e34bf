#pragma once

// A terminating signal (HUP, INT, TERM, PIPE) ends the program at once with
// status 128 + the signal, as a shell reports a job killed by it. Waiting for
// the audio loop to notice would not do: a read from a silent pipe or a
// write into a stalled one can block for ever. Partial output files are
// removed on the way out, so nothing half-written is left beside OUT.

#include <signal.h>

namespace corvalen::cli {

void CatchSignals();

// Paths the handler removes; at most a few are registered at any time. The
// string must stay alive and unchanged until ForgetOnSignal.
void RemoveOnSignal(const char* path);
void ForgetOnSignal(const char* path);

// Holds the terminating signals off while alive: a file created inside is
// registered before any handler can run.
class HeldSignals {
public:
    HeldSignals();
    ~HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;

private:
    sigset_t saved_;
};

} // namespace corvalen::cli
