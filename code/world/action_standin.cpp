/*
 * Holds a fixed table of action records and finds them by name, in any case, through a map of
 * pointers into that table. An empty name marks a record as free, so names must change through
 * action_SetName and action_Clear, which keep the map and the free-search hint in step. An
 * "action" line takes a free record, clears it, names it from owner, "_" and the second word, and
 * leaves it as the current one.
 */
#include "world/action.h"

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

#include "engine/namemap.h"
#include "engine/util.h"

namespace {

ActionDef g_actions[kActionMax];
ActionDef* g_current = nullptr;
// Named records by lower-case name, and where the search for a free record starts. No name
// longer than a record's can match one.
NameMap<ActionDef*> g_byName;
// Each record below this index has a name, so the search may skip them; unnaming a record lowers
// the hint again.
int32_t g_freeHint = 0;
using ActionName = LowerName<sizeof(ActionDef::name)>;

void unindex(ActionDef* a) {
    if (!a->name[0]) return;
    const ActionName k(a->name);
    auto it = g_byName.find(k.view());
    // When two records share a name, emplace keeps the first in the map, so clearing the second
    // must not erase the first one's entry.
    if (it != g_byName.end() && it->second == a) g_byName.erase(it);
    const int32_t index = static_cast<int32_t>(a - g_actions);
    if (index < g_freeHint) g_freeHint = index;
}

}  // namespace

int32_t action_Null(void*) { return 0; }

ActionDef* action_FindByName(const char* name) {
    if (!name || !name[0]) return nullptr;
    const ActionName k(name);
    if (!k.fits) return nullptr;
    auto it = g_byName.find(k.view());
    return it == g_byName.end() ? nullptr : it->second;
}

ActionDef* action_FindFree() {
    for (int32_t i = g_freeHint; i < kActionMax; ++i)
        if (!g_actions[i].name[0]) {
            g_freeHint = i;
            return &g_actions[i];
        }
    return nullptr;
}

void action_Clear(ActionDef* action) {
    if (!action) return;
    unindex(action);
    *action = ActionDef{};
    action->startDelay = -1;
    action->endDelay = -1;
}

void action_SetName(ActionDef* action, const char* name) {
    if (!action) return;
    unindex(action);
    const size_t n = name ? strnlen(name, sizeof action->name - 1) : 0;
    if (n) std::memcpy(action->name, name, n);
    action->name[n] = 0;
    if (n) g_byName.emplace(ActionName(action->name).view(), action);
}

int32_t action_ParseKeyword(const TokenLine* line, int32_t, const char* owner) {
    if (!line || line->count <= 0) return 0;
    if (strcasecmp(line->word[0], "end") == 0) return 1;
    if (strcasecmp(line->word[0], "action") == 0) {
        g_current = action_FindFree();
        if (g_current) {
            action_Clear(g_current);
            action_SetName(g_current, (std::string(owner ? owner : "") + "_" + line->word[1]).c_str());
        }
    }
    return 0;
}

ActionDef* action_GetCurrent() { return g_current; }

void action_ClearAll() {
    for (ActionDef& a : g_actions) {
        a = ActionDef{};
        a.startDelay = -1;
        a.endDelay = -1;
    }
    g_byName.clear();
    g_freeHint = 0;
    g_current = nullptr;
}
