#include "platform/timer.h"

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
    std::thread thread;
};

static void timerThread(PlatTimer* t, unsigned periodMs, PlatTimerFn fn, void* user) {
    plat_CrashThreadStart();
    const auto period = std::chrono::milliseconds(periodMs);
    auto due = std::chrono::steady_clock::now() + period;
    std::unique_lock<std::mutex> hold(t->lock);
    while (!t->wake.wait_until(hold, due, [t] { return t->stop; })) {
        hold.unlock();
        fn(user);
        hold.lock();
        due += period;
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
