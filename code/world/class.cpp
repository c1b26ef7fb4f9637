// The object class tables (object classes, vehicle classes) and the save fix-up classes, with
// their binder, and the registry of the functions that the folders above the world give the
// tables. Tables are searched in order; the first match wins.
#include <strings.h>

#include <cstring>

#include "client/gunship_net.h"
#include "server/objnet.h"
#include "terrain/noop.h"
#include "world/class_fns.h"
#include "world/class_register.h"
#include "world/class_tables_local.h"
#include "world/classes.h"
#include "world/itemdef.h"

// One record holds both the registered functions and the tables built from them, so the tables can
// be built again from it at any time.
ClassState class_State;

namespace {
// The table slot types select the overload of the shared empty function.
constexpr ObjEventFn kNoEvent = render_NoOp;
constexpr ObjQueryFn kNoQuery = render_NoOp;

// Copies the function pointers out of the registered records. A later change to a record therefore
// reaches the tables only through another build, which is why the register functions end with one.
void buildObjectTables(ClassState& state) {
    const CharacterClassFns& c = state.character;
    const AiClassFns& ai = state.ai;
    const WeaponClassFns& w = state.weapons;
    // Row 0 must stay the "null" class: class_FindObjectClass returns it for a tag that matches
    // nothing.
    state.objectClasses = {{
        {"null", class_null_event, nullptr, nullptr, nullptr},
        {"bld2", class_bld2_event, nullptr, nullptr, nullptr},
        {"cran", class_cran_event, nullptr, nullptr, nullptr},
        {"loco", class_loco_event, nullptr, nullptr, nullptr},
        {"org0", class_organic_event, c.organicSpawn, c.getTarget, objnet_GenericState},
        {"org1", class_organic_event, c.organicSpawn, c.getTarget, objnet_GenericState},
        {"plyr", class_plyr_event, c.playerSpawn, c.getTarget, objnet_PlayerState},
        {"brrl", class_brrl_event, nullptr, nullptr, nullptr},
        {"schg", class_schg_event, nullptr, nullptr, nullptr},
        {"ibom", class_ibom_event, nullptr, nullptr, nullptr},
        {"smok", class_smok_event, nullptr, nullptr, nullptr},
        {"envs", class_envs_event, nullptr, nullptr, nullptr},
        {"ewep", w.gunEvent, w.gunSpawn, kNoQuery, objnet_GenericState},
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
        {"nade", nullptr, w.grenadeSpawn, nullptr, nullptr},
        {"schl", w.satchelEvent, w.satchelSpawn, nullptr, nullptr},
        {"clym", w.claymoreEvent, w.claymoreSpawn, nullptr, nullptr},
        {"lndm", w.landmineEvent, w.landmineSpawn, nullptr, w.minefieldState},
    }};
    // These rows are searched before the object classes. Several rows share an event function and
    // differ in the spawn function, as "rokt" and "stng" do, so a change to the shared event
    // reaches all rows that name it.
    state.vehicleClasses = {{
        {"tvrk", ai.gunshipEvent, ai.gunshipSpawn, ai.gunshipQuery, gunship_NetState},
        {"CHel", ai.heloEvent, ai.heloInit, ai.vehicleTarget, aiveh_PackState},
        {"tgrp", class_tgrp_event, class_tgrp_spawn, nullptr, nullptr},
        {"rokt", w.missileEvent, w.missileSpawn, nullptr, w.missileState},
        {"stng", w.missileEvent, w.stingerSpawn, nullptr, w.missileState},
        {"hlfr", w.missileEvent, w.missileSpawn, nullptr, w.missileState},
        {"arty", w.missileEvent, w.artillerySpawn, nullptr, w.missileState},
        {"cveh", ai.groundEvent, ai.groundInit, ai.vehicleTarget, aiveh_PackState},
        {"cbot", ai.boatEvent, ai.boatInit, ai.vehicleTarget, aiveh_PackState},
        {"cpln", ai.planeEvent, ai.planeInit, ai.vehicleTarget, aiveh_PackState},
        {"ctrn", ai.boatEvent, ai.boatInit, ai.vehicleTarget, aiveh_PackState},
        {"aflr", kNoEvent, w.airFlareSpawn, nullptr, nullptr},
        {"gflr", kNoEvent, w.groundFlareSpawn, nullptr, nullptr},
    }};
    state.diskClasses = {{
        {"GENERIC", save_GenericFixup},
        {"POWERUP", w.powerupFixup},
        {"ORGANIC", dcb_SaveFixOrganic},
        {"PLAYER", dcb_SaveFixPlayer},
        {"HELO", dcb_SaveFixHelo},
        {"EMPLACE", dcb_SaveFixEmplace},
        {"LANDMINE", w.landmineFixup},
        {"EXPLOSV", w.explosiveFixup},
        {"MARKER", dcb_SaveFixMarker},
    }};
}

// A record is complete when none of its function slots is empty (every member is a function).
template <class Fns>
bool complete(const Fns& fns) {
    using AnyFn = void (*)();
    // The slots are read as raw pointers, so a member that is not a function would be taken for
    // one. This check catches such a member only when it changes the record's size to something
    // other than a whole number of pointers.
    static_assert(sizeof(Fns) % sizeof(AnyFn) == 0, "a record of functions only");
    AnyFn slots[sizeof(Fns) / sizeof(AnyFn)];
    std::memcpy(slots, &fns, sizeof fns);
    for (AnyFn slot : slots)
        if (!slot) return false;
    return true;
}

// The flag is set last. Until the first build ends, a call to class_Tables from inside one of
// these builders would start the build again without end, so the builders have to work on the
// state they are handed.
void buildTables() {
    buildObjectTables(class_State);
    think_BuildTables(class_State);
    objdraw_BuildTables(class_State);
    itemdef_BuildInputTables(class_State);
    action_BuildTable(class_State);
    class_State.built = true;
}
}  // namespace

// Builds on first use, so a lookup made before any registration still finds the rows, with
// whatever the function records hold at that time.
const ClassState& class_Tables() {
    if (!class_State.built) buildTables();
    return class_State;
}

// Rebuilds all the tables at once. Item definitions that class_BindItemDef has already filled hold
// copies of the old functions and are not touched, so registration has to come before binding.
void class_RegisterCharacter(const CharacterClassFns& fns) {
    class_State.character = fns;
    buildTables();
}

void class_RegisterAi(const AiClassFns& fns) {
    class_State.ai = fns;
    buildTables();
}

void class_RegisterWeapons(const WeaponClassFns& fns) {
    class_State.weapons = fns;
    buildTables();
}

// No rebuild here: the readers are fetched from class_State when they are needed, as
// class_prnh_Chase does for its ammo lookup.
void class_RegisterWeaponReaders(const WeaponDefReaders& readers) { class_State.readers = readers; }

// Drops the registered functions along with the tables. The rebuild leaves rows without those
// functions until the folders register again.
void class_ResetRegistry() {
    class_State = ClassState{};
    buildTables();
}

// Names the first registration that is still incomplete, in the order character, AI, weapons, or
// returns null when all are complete. The weapon functions and the weapon readers are registered
// separately but are reported under one name.
const char* class_MissingRegistration() {
    if (!complete(class_State.character)) return "character_RegisterClasses";
    if (!complete(class_State.ai)) return "ai_RegisterClasses";
    if (!complete(class_State.weapons) || !complete(class_State.readers)) return "weapons_RegisterClasses";
    return nullptr;
}

std::span<const ObjectClass> class_ObjectClasses() { return class_Tables().objectClasses; }
std::span<const ObjectClass> class_VehicleClasses() { return class_Tables().vehicleClasses; }
std::span<const DiskClass> class_DiskClasses() { return class_Tables().diskClasses; }

// The result is not null: a tag without a row gets the null class. Case is ignored, and a tag
// present in both tables would resolve to the vehicle row.
const ObjectClass* class_FindObjectClass(const char* tag) {
    if (!tag) tag = "";
    const ClassState& tables = class_Tables();
    for (const ObjectClass& row : tables.vehicleClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    for (const ObjectClass& row : tables.objectClasses)
        if (strncasecmp(row.tag, tag, sizeof row.tag) == 0) return &row;
    return &tables.objectClasses[0];
}

// Overwrites all four functions, including with null. A definition with an unknown tag thus ends
// up with class_null_event and no spawn, query or net state function.
void class_BindItemDef(const char* tag, ItemDef* def) {
    if (!def) return;
    const ObjectClass* row = class_FindObjectClass(tag);
    def->event = row->event;
    def->spawn = row->spawn;
    def->query = row->query;
    def->netstate = row->netstate;
}

// Unlike the object class lookup there is no fallback row, so callers have to handle null.
const DiskClass* class_FindDiskClass(const char* name) {
    if (!name || !name[0]) return nullptr;
    for (const DiskClass& row : class_Tables().diskClasses)
        if (strncasecmp(row.name, name, sizeof row.name) == 0) return &row;
    return nullptr;
}

// The cast picks the overload of the shared empty function that has this slot's type. A null slot
// is not counted as a no-op.
bool class_IsNoOp(ThinkFn fn) { return fn == static_cast<ThinkFn>(render_NoOp); }
bool class_IsNoOp(ObjEventFn fn) { return fn == static_cast<ObjEventFn>(render_NoOp); }
bool class_IsNoOp(ObjQueryFn fn) { return fn == static_cast<ObjQueryFn>(render_NoOp); }
