// A periodic timer on a thread of its own (the program's 33 ms multimedia timer).
#pragma once

struct PlatTimer;

using PlatTimerFn = void (*)(void* user);

// Calls fn(user) every periodMs milliseconds on a new thread, on a fixed schedule (a late call
// does not shift the following ones). Null when the thread cannot start.
PlatTimer* plat_TimerStart(unsigned periodMs, PlatTimerFn fn, void* user);
// Lets the timer's thread sleep through `periods` periods (1 or more) before it makes the calls
// that fell due meanwhile, one after another: the same calls on the same schedule, fewer
// wake-ups, each call at most `periods` - 1 periods late. Takes effect at the thread's next wait.
void plat_TimerSetStride(PlatTimer* timer, unsigned periods);
// Stops the timer and joins its thread: when this returns, fn runs nowhere and never again.
// A null timer is ignored. Called from the timer's own callback, it only stops the schedule.
void plat_TimerStop(PlatTimer* timer);
