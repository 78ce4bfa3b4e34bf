/*
 * Yields the waiting thread's turn through the system's scheduler, per platform.
 */
#include "core/ControlLock.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace corvalen {

void ControlLock::GiveWay()
{
#ifdef _WIN32
    SwitchToThread();
#else
    sched_yield();
#endif
}

} // namespace corvalen
