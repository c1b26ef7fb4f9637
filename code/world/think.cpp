// The think tables (move classes, searched first, and think classes) and their binder.
#include <strings.h>

#include "ai/ai.h"
#include "character/organic.h"
#include "render/noop.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "world/class_fns.h"
#include "world/classes.h"
#include "world/itemdef.h"

namespace {
constexpr ThinkFn kNoThink = render_NoOp;

const ThinkClass kMoveClasses[] = {
    {"tvrk", gunship_Move, gunship_Move}, {"CHel", aiveh_HeloMove, nullptr},      {"rokt", ord_RocketMove, nullptr},
    {"stng", ord_StingerMove, nullptr},   {"hlfr", ord_HellfireMove, nullptr},    {"arty", ord_ArtilleryMove, nullptr},
    {"cveh", aiveh_GroundMove, nullptr},  {"cbot", aiveh_BoatMove, nullptr},      {"cbbt", aiveh_CbbtMove, nullptr},
    {"cjbt", aiveh_CjbtMove, nullptr},    {"cpln", aiveh_PlaneMove, nullptr},     {"ctrn", aiveh_TrainMove, nullptr},
    {"aflr", ord_FlareMove, nullptr},     {"gflr", ord_GroundFlareMove, nullptr}, {"chld", kNoThink, nullptr},
};

const ThinkClass kThinkClasses[] = {
    {"null", kNoThink, nullptr},
    {"envs", class_envs_think, nullptr},
    {"ewep", ord_GunThink, nullptr},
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
    {"org0", organic_ThinkTuned, nullptr},
    {"org1", organic_Think, nullptr},
    {"org2", organic_PlayerThink, nullptr},
    {"upfx", class_upfx_think, nullptr},
    {"nade", ord_GrenadeThink, nullptr},
    {"rock", ord_RockThink, nullptr},
    {"schl", ord_SatchelThink, nullptr},
    {"clym", ord_ClaymoreThink, nullptr},
    {"squib", class_squib_think, nullptr},
};
}  // namespace

std::span<const ThinkClass> think_MoveClasses() { return kMoveClasses; }
std::span<const ThinkClass> think_ThinkClasses() { return kThinkClasses; }

const ThinkClass* think_FindClass(const char* tag) {
    if (!tag) tag = "";
    for (const ThinkClass& row : kMoveClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    for (const ThinkClass& row : kThinkClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    return &kThinkClasses[0];
}

void think_BindItemDef(const char* tag, ItemDef* def) {
    if (!def) return;
    const ThinkClass* row = think_FindClass(tag);
    def->think = row->think;
    def->think2 = row->think2;
}
