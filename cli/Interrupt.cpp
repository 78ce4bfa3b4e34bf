#include "Interrupt.h"

#include "CliError.h"

#include <csignal>

namespace corvalen::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

extern "C" void OnInterrupt(int)
{
    interrupted = 1;
}

} // namespace

void CatchInterrupts()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
}

void StopIfInterrupted()
{
    if (interrupted)
        throw CliError(ExitStatus::kInterrupted, "interrupted; no output written");
}

} // namespace corvalen::cli
