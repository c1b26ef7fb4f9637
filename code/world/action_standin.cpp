#include "world/action.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/util.h"

namespace {
ActionDef g_actions[kActionMax];
ActionDef* g_current = nullptr;
}  // namespace

int32_t action_Null(void*) { return 0; }

ActionDef* action_FindByName(const char* name) {
    if (!name || !name[0]) return nullptr;
    for (ActionDef& a : g_actions)
        if (a.name[0] && strcasecmp(a.name, name) == 0) return &a;
    return nullptr;
}

ActionDef* action_FindFree() {
    for (ActionDef& a : g_actions)
        if (!a.name[0]) return &a;
    return nullptr;
}

void action_Clear(ActionDef* action) {
    if (!action) return;
    *action = ActionDef{};
    action->startDelay = -1;
    action->endDelay = -1;
}

int32_t action_ParseKeyword(const TokenLine* line, int32_t, const char* owner) {
    if (!line || line->count <= 0) return 0;
    if (strcasecmp(line->word[0], "end") == 0) return 1;
    if (strcasecmp(line->word[0], "action") == 0) {
        g_current = action_FindFree();
        if (g_current) {
            action_Clear(g_current);
            std::snprintf(g_current->name, sizeof g_current->name, "%s_%s", owner ? owner : "", line->word[1]);
        }
    }
    return 0;
}

ActionDef* action_GetCurrent() { return g_current; }

void action_ClearAll() {
    for (ActionDef& a : g_actions) action_Clear(&a);
    g_current = nullptr;
}
