// The object class tables (object classes, vehicle classes) and the save fix-up classes, with
// their binder. Tables are constant and searched in order; the first match wins.
#include <strings.h>

#include "ai/ai.h"
#include "character/organic.h"
#include "mission/mission.h"
#include "multiplayer/objnet.h"
#include "render/noop.h"
#include "weapons/emplaced.h"
#include "weapons/ord.h"
#include "weapons/powerup.h"
#include "world/class_fns.h"
#include "world/classes.h"
#include "world/itemdef.h"

namespace {
// The table slot types select the overload of the shared empty function.
constexpr ObjEventFn kNoEvent = render_NoOp;
constexpr ObjQueryFn kNoQuery = render_NoOp;

const ObjectClass kObjectClasses[] = {
    {"null", class_null_event, nullptr, nullptr, nullptr},
    {"bld2", class_bld2_event, nullptr, nullptr, nullptr},
    {"cran", class_cran_event, nullptr, nullptr, nullptr},
    {"loco", class_loco_event, nullptr, nullptr, nullptr},
    {"org0", class_organic_event, organic_Spawn, organic_GetTarget, objnet_GenericState},
    {"org1", class_organic_event, organic_Spawn, organic_GetTarget, objnet_GenericState},
    {"plyr", class_plyr_event, organic_PlayerSpawn, organic_GetTarget, objnet_PlayerState},
    {"brrl", class_brrl_event, nullptr, nullptr, nullptr},
    {"schg", class_schg_event, nullptr, nullptr, nullptr},
    {"ibom", class_ibom_event, nullptr, nullptr, nullptr},
    {"smok", class_smok_event, nullptr, nullptr, nullptr},
    {"envs", class_envs_event, nullptr, nullptr, nullptr},
    {"ewep", ord_GunEvent, ord_GunSpawn, kNoQuery, objnet_GenericState},
    {"slgt", class_slgt_event, nullptr, nullptr, objnet_SlgtState},
    {"tree", class_tree_event, nullptr, nullptr, nullptr},
    {"ele0", class_ele0_event, nullptr, nullptr, objnet_GenericState},
    {"sgul", class_sgul_event, nullptr, nullptr, objnet_SgulState},
    {"prnh", class_prnh_event, nullptr, nullptr, objnet_PrnhState},
    {"gnrc", class_gnrc_event, class_AttachToBelow, nullptr, nullptr},
    {"gnrl", class_gnrl_event, class_AttachToBelow, nullptr, nullptr},
    {"gnl2", class_gnl2_event, class_AttachToBelow, nullptr, nullptr},
    {"bldg", class_bldg_event, nullptr, nullptr, nullptr},
    {"peng", class_peng_event, nullptr, nullptr, objnet_PengState},
    {"flag", class_flag_event, nullptr, nullptr, objnet_GenericState},
    {"door", class_door_event, nullptr, nullptr, nullptr},
    {"towr", class_towr_event, nullptr, nullptr, nullptr},
    {"target", class_target_event, nullptr, nullptr, nullptr},
    {"squib", class_squib_event, class_squib_spawn, nullptr, nullptr},
    {"nade", nullptr, ord_GrenadeSpawn, nullptr, nullptr},
    {"schl", ord_SatchelEvent, ord_SatchelSpawn, nullptr, nullptr},
    {"clym", ord_ClaymoreEvent, ord_ClaymoreSpawn, nullptr, nullptr},
    {"lndm", ord_LandmineEvent, ord_LandmineSpawn, nullptr, ord_MinefieldState},
};

const ObjectClass kVehicleClasses[] = {
    {"tvrk", gunship_Event, gunship_Spawn, gunship_Query, gunship_NetState},
    {"CHel", aiveh_HeloThink, aiveh_HeloInit, aiveh_GetTarget, aiveh_PackState},
    {"tgrp", class_tgrp_event, class_tgrp_spawn, nullptr, nullptr},
    {"rokt", ord_MissileEvent, ord_MissileSpawn, nullptr, ord_MissileState},
    {"stng", ord_MissileEvent, ord_StingerSpawn, nullptr, ord_MissileState},
    {"hlfr", ord_MissileEvent, ord_MissileSpawn, nullptr, ord_MissileState},
    {"arty", ord_MissileEvent, ord_ArtillerySpawn, nullptr, ord_MissileState},
    {"cveh", aiveh_GroundThink, aiveh_GroundInit, aiveh_GetTarget, aiveh_PackState},
    {"cbot", aiveh_BoatThink, aiveh_BoatInit, aiveh_GetTarget, aiveh_PackState},
    {"cpln", aiveh_PlaneThink, aiveh_PlaneInit, aiveh_GetTarget, aiveh_PackState},
    {"ctrn", aiveh_BoatThink, aiveh_BoatInit, aiveh_GetTarget, aiveh_PackState},
    {"aflr", kNoEvent, ord_AirFlareSpawn, nullptr, nullptr},
    {"gflr", kNoEvent, ord_GroundFlareSpawn, nullptr, nullptr},
};

const DiskClass kDiskClasses[] = {
    {"GENERIC", save_GenericFixup},      {"POWERUP", powerup_SaveHook},       {"ORGANIC", dcb_SaveFixOrganic},
    {"PLAYER", dcb_SaveFixPlayer},       {"HELO", dcb_SaveFixHelo},           {"EMPLACE", dcb_SaveFixEmplace},
    {"LANDMINE", ord_LandmineSaveFixup}, {"EXPLOSV", ord_ExplosiveSaveFixup}, {"MARKER", dcb_SaveFixMarker},
};
}  // namespace

std::span<const ObjectClass> class_ObjectClasses() { return kObjectClasses; }
std::span<const ObjectClass> class_VehicleClasses() { return kVehicleClasses; }
std::span<const DiskClass> class_DiskClasses() { return kDiskClasses; }

const ObjectClass* class_FindObjectClass(const char* tag) {
    if (!tag) tag = "";
    for (const ObjectClass& row : kVehicleClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    for (const ObjectClass& row : kObjectClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    return &kObjectClasses[0];
}

void class_BindItemDef(const char* tag, ItemDef* def) {
    if (!def) return;
    const ObjectClass* row = class_FindObjectClass(tag);
    def->event = row->event;
    def->spawn = row->spawn;
    def->query = row->query;
    def->netstate = row->netstate;
}

const DiskClass* class_FindDiskClass(const char* name) {
    if (!name || !name[0]) return nullptr;
    for (const DiskClass& row : kDiskClasses)
        if (strncasecmp(row.name, name, sizeof row.name) == 0) return &row;
    return nullptr;
}

bool class_IsNoOp(ThinkFn fn) { return fn == static_cast<ThinkFn>(render_NoOp); }
bool class_IsNoOp(ObjEventFn fn) { return fn == static_cast<ObjEventFn>(render_NoOp); }
bool class_IsNoOp(ObjQueryFn fn) { return fn == static_cast<ObjQueryFn>(render_NoOp); }
