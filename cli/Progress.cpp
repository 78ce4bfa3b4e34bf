/*
 * Draws a single status line on stderr during a long render and wipes it at the end. The three
 * reporting calls share one gate, Due, which drops updates that come too early or too close
 * together and records that something was drawn, so Finish erases only a line that exists.
 */
#include "cli/Progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace corvalen::cli {

namespace {

constexpr auto kMoment = std::chrono::milliseconds(300);
constexpr auto kRedraw = std::chrono::milliseconds(100);

} // namespace

Progress::Progress(bool wanted, double inputSeconds)
    : enabled_(wanted && isatty(STDERR_FILENO)), inputSeconds_(inputSeconds), start_(Clock::now()), last_(start_)
{
}

Progress::~Progress()
{
    Finish();
}

bool Progress::Due()
{
    if (!enabled_)
        return false;
    // Calls at 310, 350 and 420 ms draw at 310 and 420: last_ moves only when a line is drawn, so
    // refused calls do not put off the next one.
    const auto now = Clock::now();
    if (now - start_ < kMoment || now - last_ < kRedraw)
        return false;
    last_ = now;
    shown_ = true;
    return true;
}

void Progress::Input(double seconds)
{
    if (!Due())
        return;
    // The cap holds the figure at 100 % should more frames arrive than the stated length. The
    // escape clears the old line, so a shorter text leaves no remains.
    if (inputSeconds_ > 0.0)
        std::fprintf(stderr, "\r\033[Krendering %3.0f %%  %.1f of %.1f s", std::min(100.0, 100.0 * seconds / inputSeconds_), seconds,
                     inputSeconds_);
    else
        std::fprintf(stderr, "\r\033[Krendering %.1f s", seconds);
    std::fflush(stderr);
}

void Progress::Tail(double seconds, double levelDb, double floorDb)
{
    if (!Due())
        return;
    std::fprintf(stderr, "\r\033[Kreverb tail %.1f s, %.0f dBFS (stops below %.0f dBFS)", seconds, levelDb, floorDb);
    std::fflush(stderr);
}

void Progress::FixedTail(double seconds, double totalSeconds)
{
    if (!Due())
        return;
    std::fprintf(stderr, "\r\033[Kreverb tail %.1f of %.1f s", seconds, totalSeconds);
    std::fflush(stderr);
}

void Progress::Finish()
{
    // Clearing shown_ makes a second call do nothing, as when the destructor follows an explicit
    // Finish.
    if (shown_) {
        std::fprintf(stderr, "\r\033[K");
        std::fflush(stderr);
        shown_ = false;
    }
}

} // namespace corvalen::cli
