// A periodic timer on a thread of its own (the program's 33 ms multimedia timer).
#pragma once

struct PlatTimer;

using PlatTimerFn = void (*)(void* user);

// Calls fn(user) every periodMs milliseconds on a new thread, on a fixed schedule (a late call
// does not shift the following ones). Null when the thread cannot start.
PlatTimer* plat_TimerStart(unsigned periodMs, PlatTimerFn fn, void* user);
// Stops the timer and joins its thread: when this returns, fn runs nowhere and never again.
// A null timer is ignored. Called from the timer's own callback, it only stops the schedule.
void plat_TimerStop(PlatTimer* timer);
