// The think tables (move classes, searched first, and think classes) and their binder.
#include <strings.h>

#include "terrain/noop.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/class_tables_local.h"
#include "world/classes.h"
#include "world/itemdef.h"

namespace {
// A real function, not null, so a row that carries it still binds something callable.
constexpr ThinkFn kNoThink = render_NoOp;

}  // namespace

// Copies the handlers out of the character, ai and weapon groups of the same state, so those
// groups must be filled before this runs; a handler changed later reaches the rows only through
// another build.
void think_BuildTables(ClassState& state) {
    const CharacterClassFns& c = state.character;
    const AiClassFns& ai = state.ai;
    const WeaponClassFns& w = state.weapons;
    state.moveClasses = {{
        {"tvrk", ai.gunshipMove, ai.gunshipMove},
        {"CHel", ai.heloMove, nullptr},
        {"rokt", w.rocketMove, nullptr},
        {"stng", w.stingerMove, nullptr},
        {"hlfr", w.hellfireMove, nullptr},
        {"arty", w.artilleryMove, nullptr},
        {"cveh", ai.groundMove, nullptr},
        {"cbot", ai.boatMove, nullptr},
        {"cbbt", ai.cbbtMove, nullptr},
        {"cjbt", ai.cjbtMove, nullptr},
        {"cpln", ai.planeMove, nullptr},
        {"ctrn", ai.trainMove, nullptr},
        {"aflr", w.flareMove, nullptr},
        {"gflr", w.groundFlareMove, nullptr},
        {"chld", kNoThink, nullptr},
    }};
    // Row 0 must stay the "null" row, because think_FindClass falls back to it by position.
    state.thinkClasses = {{
        {"null", kNoThink, nullptr},
        {"envs", class_envs_think, nullptr},
        {"ewep", w.gunThink, nullptr},
        {"carg", class_carg_think, nullptr},
        {"loco", class_loco_think, nullptr},
        {"slgt", class_slgt_think, nullptr},
        {"ele0", class_ele0_think, nullptr},
        {"sgul", class_sgul_think, nullptr},
        {"prnh", class_prnh_think, nullptr},
        {"para", class_para_think, nullptr},
        {"peng", class_peng_think, nullptr},
        {"door", class_door_think, nullptr},
        {"towr", class_TowerPieceFall, nullptr},
        {"genx", class_genx_think, nullptr},
        {"org0", c.thinkTuned, nullptr},
        {"org1", c.think, nullptr},
        {"org2", c.playerThink, nullptr},
        {"upfx", class_upfx_think, nullptr},
        {"nade", w.grenadeThink, nullptr},
        {"rock", w.rockThink, nullptr},
        {"schl", w.satchelThink, nullptr},
        {"clym", w.claymoreThink, nullptr},
        {"squib", class_squib_think, nullptr},
    }};
}

// The spans are views of the shared tables, not copies.
std::span<const ThinkClass> think_MoveClasses() { return class_Tables().moveClasses; }
std::span<const ThinkClass> think_ThinkClasses() { return class_Tables().thinkClasses; }

// Compares without regard to case, up to the size of the tag field. The first match wins, so a tag
// present in both tables resolves to its move class.
const ThinkClass* think_FindClass(const char* tag) {
    // strncasecmp must not be given a null pointer.
    if (!tag) tag = "";
    const ClassState& tables = class_Tables();
    for (const ThinkClass& row : tables.moveClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    for (const ThinkClass& row : tables.thinkClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    // An unknown tag gets the no-op think and a null think2, so callers can use the result without
    // a null test.
    return &tables.thinkClasses[0];
}

// Writes both pointers even when the row's think2 is null, so rebinding a definition to another
// tag leaves no second think behind from the earlier one.
void think_BindItemDef(const char* tag, ItemDef* def) {
    if (!def) return;
    const ThinkClass* row = think_FindClass(tag);
    def->think = row->think;
    def->think2 = row->think2;
}
