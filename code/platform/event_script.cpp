// Scripted events: a queue that plat_PollEvent empties before the system's own events, so that
// headless runs and tests press keys and buttons through the same path a user's input takes.
#include <deque>
#include <mutex>

#include "platform/window.h"

namespace {

std::mutex g_scriptLock;
std::deque<PlatEvent> g_scriptEvents;
std::deque<PlatEvent> g_scriptAnswers;  // held until the program asks for input

}  // namespace

void plat_ScriptEvent(const PlatEvent& ev) {
    std::lock_guard<std::mutex> hold(g_scriptLock);
    g_scriptEvents.push_back(ev);
}

// A press of `vk`: its key-down event, then its key-up.
static void scriptKeyPress(std::deque<PlatEvent>& queue, int vk) {
    PlatEvent down;
    down.type = PLAT_EV_KEYDOWN;
    down.vk = vk;
    PlatEvent up = down;
    up.type = PLAT_EV_KEYUP;
    std::lock_guard<std::mutex> hold(g_scriptLock);
    queue.push_back(down);
    queue.push_back(up);
}

void plat_ScriptKey(int vk) { scriptKeyPress(g_scriptEvents, vk); }

void plat_ScriptAnswerKey(int vk) { scriptKeyPress(g_scriptAnswers, vk); }

// The held answers are pressed on the keyboard, through the window system's queue, when its events
// run; else they join the scripted events.
void plat_InputPrompt() {
    std::deque<PlatEvent> answers;
    {
        std::lock_guard<std::mutex> hold(g_scriptLock);
        answers.swap(g_scriptAnswers);
    }
    for (const PlatEvent& a : answers) {
        if (plat_PushKey(a.vk, a.type == PLAT_EV_KEYDOWN)) continue;
        std::lock_guard<std::mutex> hold(g_scriptLock);
        g_scriptEvents.push_back(a);
    }
}

bool plat_TakeScriptedEvent(PlatEvent* ev) {
    std::lock_guard<std::mutex> hold(g_scriptLock);
    if (g_scriptEvents.empty()) return false;
    *ev = g_scriptEvents.front();
    g_scriptEvents.pop_front();
    return true;
}

void plat_ClearScriptedEvents() {
    std::lock_guard<std::mutex> hold(g_scriptLock);
    g_scriptEvents.clear();
    g_scriptAnswers.clear();
}
