#include "platform/timer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/crash.h"

struct PlatTimer {
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;
    unsigned stride = 1;  // periods slept through before the calls due are made
    std::thread thread;
};

static void timerThread(PlatTimer* t, unsigned periodMs, PlatTimerFn fn, void* user) {
    plat_CrashThreadStart();
    const auto period = std::chrono::milliseconds(periodMs);
    auto due = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> hold(t->lock);
    for (;;) {
        // A new stride ends the wait, so that a shorter one is kept from its own first period.
        const unsigned stride = t->stride;
        const auto until = due + period * (stride - 1);
        if (t->wake.wait_until(hold, until, [t, stride] { return t->stop || t->stride != stride; })) {
            if (t->stop) return;
            if (std::chrono::steady_clock::now() < due) continue;
        }
        // Every call that is due by now, in order; a stop between them ends the run.
        const auto now = std::chrono::steady_clock::now();
        do {
            hold.unlock();
            fn(user);
            hold.lock();
            due += period;
        } while (!t->stop && due <= now);
        if (t->stop) return;
    }
}

PlatTimer* plat_TimerStart(unsigned periodMs, PlatTimerFn fn, void* user) {
    PlatTimer* t = new PlatTimer;
    try {
        t->thread = std::thread(timerThread, t, periodMs ? periodMs : 1u, fn, user);
    } catch (const std::system_error&) {
        delete t;
        return nullptr;
    }
    return t;
}

void plat_TimerSetStride(PlatTimer* t, unsigned periods) {
    if (!t) return;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        if (t->stride == std::max(periods, 1u)) return;
        t->stride = std::max(periods, 1u);
    }
    t->wake.notify_all();
}

void plat_TimerStop(PlatTimer* t) {
    if (!t) return;
    {
        std::lock_guard<std::mutex> hold(t->lock);
        t->stop = true;
    }
    t->wake.notify_all();
    if (t->thread.get_id() == std::this_thread::get_id()) {
        t->thread.detach();  // stopped from its own callback (a crash in it): the thread ends itself
        return;
    }
    t->thread.join();
    delete t;
}
