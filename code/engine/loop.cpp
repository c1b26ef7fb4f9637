// The loop states' history, the next state and the runner's clock (engine/loop.h).
#include "engine/loop.h"

#include <strings.h>

#include "engine/bytes.h"
#include "engine/sys.h"

LoopTiming loop_Timing;

static const LoopState* g_loopCurrent = nullptr;
static const LoopState* g_loopPending = nullptr;
static LoopState g_loopHistory[kLoopHistorySize];
static int g_loopHistoryIndex = 0;

// A history copy: every field but the tick callback.
static LoopState loopHistoryCopy(const LoopState& s) {
    LoopState c = s;
    c.tick = nullptr;
    return c;
}

static void loopHistoryAppend(const LoopState& s) {
    if (g_loopHistoryIndex < kLoopHistorySize - 1) ++g_loopHistoryIndex;
    g_loopHistory[g_loopHistoryIndex] = loopHistoryCopy(s);
}

void loop_BeginHistory(const LoopState* state) {
    g_loopHistoryIndex = 0;
    g_loopPending = nullptr;
    g_loopCurrent = state;
    if (state) g_loopHistory[0] = loopHistoryCopy(*state);
}

const LoopState* loop_TakeNextState() {
    g_loopCurrent = g_loopPending;
    g_loopPending = nullptr;
    return g_loopCurrent;
}

void loop_ScaleFrameTime(float factor) {
    const double scaled = double(loop_Timing.accumulated) * double(factor);
    loop_Timing.accumulated = scaled <= 0 ? 0u : scaled >= kLoopMaxUnits ? kLoopMaxUnits : uint32_t(scaled);
}

void loop_SetNextState(const LoopState* state) {
    input_FlushKeys();
    g_loopPending = state;
    if (state) loopHistoryAppend(*state);
}

const LoopState* loop_GetNextState() { return g_loopPending; }

const LoopState* loop_BackTo(const char* menu) {
    if (menu) {
        int k = g_loopHistoryIndex;
        for (int i = 0; i <= g_loopHistoryIndex; ++i) {
            if (strcasecmp(g_loopHistory[i].menu, menu) == 0) {
                k = i;
                break;
            }
        }
        g_loopHistoryIndex = k > 0 ? k - 1 : 0;
        g_loopPending = nullptr;
    } else if (g_loopHistoryIndex > 0) {
        --g_loopHistoryIndex;
        g_loopPending = nullptr;
    }
    return nullptr;
}

void loop_EnterMenu(const char* menu) {
    LoopState copy = g_loopCurrent ? *g_loopCurrent : LoopState{};
    str_Copy(copy.menu, sizeof copy.menu, menu ? menu : "");
    input_FlushKeys();
    loopHistoryAppend(copy);
    g_loopPending = nullptr;
}

int32_t loop_TakeTotalTime() {
    const int32_t total = loop_Timing.totalTime;
    loop_Timing.totalTime = 0;
    return total;
}

void loop_SetHistoryLength(int index) {
    if (index >= 0 && index < kLoopHistorySize) g_loopHistoryIndex = index;
}

const LoopState* loop_HistoryEntry(int index) {
    return index >= 0 && index < kLoopHistorySize ? &g_loopHistory[index] : nullptr;
}
int loop_HistoryIndex() { return g_loopHistoryIndex; }
const LoopState* loop_CurrentState() { return g_loopCurrent; }
