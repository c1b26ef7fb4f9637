#include "world/action.h"

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "character/organic_pose.h"
#include "engine/keywords.h"
#include "engine/math.h"
#include "engine/namemap.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/ctrlreg.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "gfx/model_draw.h"
#include "particles/pfx.h"
#include "weapons/launch.h"
#include "weapons/wpnstate.h"
#include "world/ammo_def.h"
#include "world/class_register.h"
#include "world/class_tables_local.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/soundsets.h"

void action_BuildTable(ClassState& state) {
    const AiClassFns& ai = state.ai;
    const WeaponClassFns& w = state.weapons;
    state.actionFuncs = {{
        {"null", action_Null, 0},
        {"wpn_std_null", ai.nullAction, 0},
        {"wpn_std_idle", w.stdIdle, 0},
        {"wpn_std_emptyidle", w.stdEmptyIdle, 0},
        {"wpn_std_fire", w.stdFire, 0},
        {"wpn_std_recoil", w.stdRecoil, 0},
        {"wpn_std_reload", w.stdReload, 0},
        {"wpn_std_empty", w.stdEmpty, 0},
        {"wpn_std_switchto", w.stdSwitchTo, 0},
        {"wpn_std_switchfrom", w.stdSwitchFrom, 0},
        {"wpn_std_switchrank", w.stdSwitchRank, 0},
        {"tvrk_fire", ai.gunshipFire, 0},
        {"tvrk_fireflare", ai.gunshipFireFlare, 0},
        {"powerup_pickup", w.powerupPickup, 0},
        {"powerup_respawn", w.powerupRespawn, 0},
    }};
}

std::span<const ActionFuncEntry, kActionFuncCount> action_Funcs() { return class_Tables().actionFuncs; }

ActionState action_State;

void action_Reset() { action_State = ActionState{}; }

namespace {

struct Swing {
    ActionDef* action;  // null: free
    int32_t cycles;
    int32_t value;
    int32_t step;
};

ActionDef g_actions[kActionMax];
bool g_ready = false;
ActionDef* g_current = nullptr;
Swing g_swings[kActionSwingMax];
int32_t g_actionFreeHint = 0;  // where the search for a free record starts
// Records at their defaults since the table was emptied and never handed out since: making one
// needs no second clearing.
bool g_untouched[kActionMax];

// The named records by case-blind name: linear probing over record indices (-1 empty) with the
// records' name hashes beside them, so that naming and finding a record allocate nothing. Twice as
// many slots as records keeps the probes short.
constexpr uint32_t kIndexSlots = 2 * kActionMax;
static_assert((kIndexSlots & (kIndexSlots - 1)) == 0, "a power of two");
int16_t g_index[kIndexSlots];
uint32_t g_nameHash[kActionMax];

// FNV-1a over the lower-case name; the length through `length`.
uint32_t hashName(const char* name, size_t* length) {
    uint32_t h = 2166136261u;
    size_t n = 0;
    for (; name[n]; ++n) h = (h ^ static_cast<unsigned char>(name_LowerChar(name[n]))) * 16777619u;
    *length = n;
    return h;
}

bool sameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (name_LowerChar(*a) != name_LowerChar(*b)) return false;
    return *a == *b;
}

void clearIndex() { std::memset(g_index, 0xFF, sizeof g_index); }

// The slot holding a record of that name, or the empty slot that ends its probe (then -1 - slot).
int32_t probe(const char* name, uint32_t hash) {
    for (uint32_t i = hash & (kIndexSlots - 1);; i = (i + 1) & (kIndexSlots - 1)) {
        const int32_t r = g_index[i];
        if (r < 0) return -1 - static_cast<int32_t>(i);
        if (g_nameHash[r] == hash && sameName(g_actions[r].name, name)) return static_cast<int32_t>(i);
    }
}

// Empties a slot, moving later entries of the same run back so that every probe still finds them.
void eraseSlot(uint32_t hole) {
    for (uint32_t j = (hole + 1) & (kIndexSlots - 1); g_index[j] >= 0; j = (j + 1) & (kIndexSlots - 1)) {
        const uint32_t home = g_nameHash[g_index[j]] & (kIndexSlots - 1);
        // An entry whose home lies cyclically in (hole, j] is already where its probe finds it.
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        g_index[hole] = g_index[j];
        hole = j;
    }
    g_index[hole] = -1;
}

void setDefaults(ActionDef* a) {
    *a = ActionDef{};
    a->fn = action_Null;
    a->animId = -1;
    a->ctrlRegStep = kActionDefaultStep;
}

void initOnce() {
    if (g_ready) return;
    g_ready = true;
    for (ActionDef& a : g_actions) setDefaults(&a);
    std::memset(g_untouched, 1, sizeof g_untouched);
    clearIndex();
}

void unindex(ActionDef* a) {
    if (!a->name[0]) return;
    const int32_t slot = probe(a->name, g_nameHash[a - g_actions]);
    if (slot >= 0 && g_index[slot] == a - g_actions) eraseSlot(static_cast<uint32_t>(slot));
    const int32_t index = static_cast<int32_t>(a - g_actions);
    if (index < g_actionFreeHint) g_actionFreeHint = index;
}

const char* wordAt(const TokenLine* line, int32_t i) { return i < line->count ? line->word[i] : ""; }

// A decimal integer saturated to int32; false when the text is not one.
bool readInt(const char* text, int32_t* out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    *out = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    return true;
}

void logError(const char* name, const char* what) {
    char text[192];
    std::snprintf(text, sizeof text, "Error parsing action %s: %s", name, what);
    action_State.log(text);
}

int32_t notFound(const char* key, const char* value, const char* name) {
    char text[256];
    std::snprintf(text, sizeof text, "Couldn't find %s (%s) for action (%s)", key, value, name);
    action_State.log(text);
    return 1;
}

// Parameters of a "function" line packed into one word; none or more than four leave it as it is.
void packParams(ActionDef* a, const int32_t* p, int32_t n) {
    const uint32_t u[4] = {static_cast<uint32_t>(p[0]), static_cast<uint32_t>(p[1]), static_cast<uint32_t>(p[2]),
                           static_cast<uint32_t>(p[3])};
    switch (n) {
    case 1: a->params = u[0]; break;
    case 2: a->params = (u[0] << 16) + (u[1] & 0xFFFF); break;
    case 3: a->params = (u[0] << 16) + ((u[1] & 0xFF) << 8) + (u[2] & 0xFF); break;
    case 4: a->params = (u[0] << 24) + ((u[1] & 0xFF) << 16) + ((u[2] & 0xFF) << 8) + (u[3] & 0xFF); break;
    default: break;
    }
}

int32_t parseFunction(ActionDef* a, const TokenLine* line) {
    const char* name = wordAt(line, 1);
    const ActionFuncEntry* entry = nullptr;
    for (const ActionFuncEntry& e : class_Tables().actionFuncs)
        if (strcasecmp(e.name, name) == 0) entry = &e;
    // A function whose folder has not registered it reads as one not found.
    if (!entry || !entry->fn) {
        a->fn = action_Null;
        notFound(wordAt(line, 0), name, a->name);
        return 0;
    }
    a->fn = entry->fn;
    int32_t p[4] = {};
    int32_t n = 0;
    for (int32_t i = 2; i < line->count; ++i) {
        int32_t v = 0;
        if (!readInt(line->word[i], &v)) break;
        if (n < 4) p[n] = v;
        ++n;
    }
    if (n < entry->minParams) return notFound(wordAt(line, 0), "bad function params", a->name);
    packParams(a, p, n);
    return 0;
}

void startSwing(ActionDef* action, InventorySlot* slot) {
    for (Swing& s : g_swings) {
        if (s.action) continue;
        s.action = action;
        s.cycles = 1;
        // A step wider than the register's range acts as a full one and keeps the sum in range.
        s.step = std::clamp(action->ctrlRegStep, -0x10000, 0x10000);
        s.value = slot ? 0xFFFF : 0;
        return;
    }
}

bool inTable(const ActionDef* a) { return a >= g_actions && a < g_actions + kActionMax; }

void writeRegister(int32_t index, int32_t value) {
    if (index > 0) model_SetCtrlReg(index, value);
}

void playSet(SndTrigSet* set, DCB* object, const int32_t* point) {
    if (!set || !object) return;
    const int32_t* at = (object == localperson_State.object || !point) ? object->pos : point;
    wsnd_PlayFrom(set, at, object);
}

}  // namespace

int32_t action_Null(ActionDef* action, InventorySlot* slot, DCB* object) {
    if (!action) return 0;
    if (action->ctrlReg) startSwing(action, slot);
    if (!object) return 0;
    playSet(action->startSound, object, object->pos);
    // A replayed slot (driven by network events) has no later step to play the end sound in.
    if (!slot || (slot->phase & ~kPhaseReloadSent) == kPhaseReplay) playSet(action->endSound, object, object->pos);
    if (action->particle) action_SpawnParticle(action, slot, object, nullptr);
    if (slot && slot->state == kStateFire) wpn_WarmSlot(slot, object);
    return 0;
}

ActionDef* action_FindByName(const char* name) {
    initOnce();
    if (!name || !name[0]) return nullptr;
    size_t length = 0;
    const uint32_t hash = hashName(name, &length);
    if (length >= sizeof(ActionDef::name)) return nullptr;  // longer than any record's name
    const int32_t slot = probe(name, hash);
    if (slot < 0) return nullptr;
    g_untouched[g_index[slot]] = false;
    return &g_actions[g_index[slot]];
}

namespace {
// The first record with an empty name, or -1.
int32_t firstFreeAction() {
    for (int32_t i = g_actionFreeHint; i < kActionMax; ++i)
        if (!g_actions[i].name[0]) {
            g_actionFreeHint = i;
            return i;
        }
    return -1;
}
}  // namespace

ActionDef* action_FindFree() {
    initOnce();
    const int32_t i = firstFreeAction();
    if (i < 0) return nullptr;
    g_untouched[i] = false;
    return &g_actions[i];
}

void action_Clear(ActionDef* action) {
    if (!action) return;
    if (inTable(action)) unindex(action);
    setDefaults(action);
}

void action_SetName(ActionDef* action, const char* name) {
    if (!action) return;
    if (inTable(action)) unindex(action);
    const size_t n = name ? strnlen(name, sizeof action->name - 1) : 0;
    if (n) std::memcpy(action->name, name, n);
    action->name[n] = 0;
    if (!n || !inTable(action)) return;
    // The first record of a name keeps it; a later one of the same name is not found by it.
    size_t length = 0;
    const int32_t index = static_cast<int32_t>(action - g_actions);
    g_nameHash[index] = hashName(action->name, &length);
    const int32_t slot = probe(action->name, g_nameHash[index]);
    if (slot < 0) g_index[-1 - slot] = static_cast<int16_t>(index);
}

ActionDef* action_Claim(const char* name, bool clearFound) {
    initOnce();
    size_t length = 0;
    const uint32_t hash = name ? hashName(name, &length) : 0;
    if (length == 0 || length >= sizeof(ActionDef::name)) {
        // No name to index, or one that no record can hold whole: the separate steps.
        ActionDef* a = action_FindByName(name);
        if (a && !clearFound) return a;
        if (!a) a = action_FindFree();
        action_Clear(a);
        action_SetName(a, name);
        return a;
    }
    const int32_t slot = probe(name, hash);
    if (slot >= 0) {
        // Cleared in place: the name, its hash and its slot stay as they were.
        ActionDef* a = &g_actions[g_index[slot]];
        g_untouched[g_index[slot]] = false;
        if (clearFound) {
            char kept[sizeof a->name];
            std::memcpy(kept, a->name, sizeof kept);
            setDefaults(a);
            std::memcpy(a->name, kept, sizeof kept);
        }
        return a;
    }
    const int32_t index = firstFreeAction();
    if (index < 0) return nullptr;
    ActionDef* a = &g_actions[index];
    if (!g_untouched[index]) setDefaults(a);
    g_untouched[index] = false;
    std::memcpy(a->name, name, length + 1);
    g_nameHash[index] = hash;
    g_index[-1 - slot] = static_cast<int16_t>(index);
    return a;
}

namespace {

enum ActionKey : int32_t {
    AK_action,
    AK_end,
    AK_particle,
    AK_particleuserpoint,
    AK_soundset,
    AK_soundsetend,
    AK_delaystart,
    AK_delay,
    AK_delayend,
    AK_ctrlreginc,
    AK_ctrlreg,
    AK_anim,
    AK_function,
    AK_count
};
constexpr std::string_view kActionKeys[AK_count] = {
    "action", "end",      "particle",   "particleuserpoint", "soundset", "soundsetend", "delaystart",
    "delay",  "delayend", "ctrlreginc", "ctrlreg",           "anim",     "function"};

// The line's key, looked up once without regard to case; -1 for a word that is none of them.
int32_t actionKey(const char* word) {
    static const KeywordTable table(kActionKeys, AK_count);
    return table.Find(word);
}

}  // namespace

int32_t action_ParseKeyword(const TokenLine* line, int32_t, const char* owner) {
    if (!line || line->count <= 0) return 0;
    const char* key = line->word[0];
    const int32_t id = actionKey(key);
    if (id == AK_action) {
        const char* name = wordAt(line, 1);
        if (g_current) {
            logError(name, "forgot an end");
            return 1;
        }
        // "<owner>_<name>", or the name alone, cut to fit.
        char full[sizeof(ActionDef::name)];
        size_t n = 0;
        for (const char* part : {owner && owner[0] ? owner : "", owner && owner[0] ? "_" : "", name})
            for (; *part && n + 1 < sizeof full; ++part) full[n++] = *part;
        full[n] = 0;
        ActionDef* a = action_Claim(full, true);
        if (!a) {
            logError(full, "ran out of action table space");
            return 1;
        }
        g_current = a;
        return 0;
    }
    if (id == AK_end) {
        g_current = nullptr;
        return 0;
    }
    ActionDef* a = g_current;
    if (!a || id < 0) return 0;
    const char* value = wordAt(line, 1);
    switch (id) {
    case AK_particle: {
        const int32_t handle = pfx_FindEffect(value);
        // With particles switched off no handle is ever found: the action simply has none.
        if (handle == 0 && !pfx_State.disabled) return notFound(key, value, a->name);
        a->particle = static_cast<int16_t>(handle > INT16_MAX || handle < 0 ? 0 : handle);
        break;
    }
    case AK_particleuserpoint: std::snprintf(a->particlePoint, sizeof a->particlePoint, "%s", value); break;
    case AK_soundset:
    case AK_soundsetend: {
        SndTrigSet* set = wpnsnd_Find(value);
        // With no sound bank loaded (the mission runs silent) no set can be found: the action
        // simply has none, as with particles switched off.
        if (!set && !wpnsnd_AnyBank()) break;
        if (!set) return notFound(key, value, a->name);
        (id == AK_soundsetend ? a->endSound : a->startSound) = set;
        break;
    }
    case AK_delaystart:
    case AK_delay:
    case AK_delayend: {
        int32_t v = -1;
        if (strcasecmp(value, "auto") != 0 && !readInt(value, &v)) v = 0;
        (id == AK_delaystart ? a->startDelay : a->endDelay) = v;
        break;
    }
    case AK_ctrlreginc: {
        int32_t v = 0;
        if (readInt(value, &v)) a->ctrlRegStep = v;
        break;
    }
    case AK_ctrlreg: {
        const int32_t index = model_CtrlRegIndex(value);
        if (index == 0) return notFound(key, value, a->name);
        a->ctrlReg = index;
        break;
    }
    case AK_anim: std::snprintf(a->animName, sizeof a->animName, "%s", value); break;
    case AK_function: return parseFunction(a, line);
    }
    return 0;
}

ActionDef* action_GetCurrent() { return g_current; }

void action_ClearAll() {
    g_ready = false;
    initOnce();
    g_actionFreeHint = 0;
    g_current = nullptr;
    action_EndSwings();
}

void action_EndSwings() {
    for (Swing& s : g_swings) s = Swing{};
}

int32_t action_Queue(ActionDef* action, InventorySlot* slot, DCB*) {
    // An action without a control register has nothing to swing and takes no swing record.
    if (action && action->ctrlReg) startSwing(action, slot);
    return 0;
}

void action_PlaySoundSet(ActionDef* action, InventorySlot*, DCB* object, const int32_t* point) {
    if (action) playSet(action->startSound, object, point);
}

void action_PlaySoundSetEnd(ActionDef* action, InventorySlot*, DCB* object, const int32_t* point) {
    if (action) playSet(action->endSound, object, point);
}

const ModelPoint* action_GetParticlePoint(EffectSpawn* request, DCB* object, const ActionDef* action,
                                          const WeaponDef* weapon) {
    if (!request || !object) return nullptr;
    const bool firstPerson = object == localperson_State.object && localperson_State.viewObject == nullptr;
    const ModelNode* model = weapon ? (firstPerson ? weapon->viewModel : weapon->worldModel) : nullptr;
    const int32_t number = action ? (firstPerson ? action->viewPoint : action->worldPoint) : 0;
    const ModelPoint* point = model && number ? model_GetPoint(model, number) : nullptr;
    if (!point) {
        std::memcpy(request->pos, object->pos, sizeof request->pos);
        return nullptr;
    }
    PosRecord pose{};
    if (!object->riding || firstPerson) {
        FixMatrix frame{};
        organic_GetWeaponFrame(object, point, &frame, &pose, firstPerson ? 1 : 0);
        FixVec pos{}, dir{};
        model_GetPointPos(&pos, &pose, &dir, point, model);
        request->pos[0] = pos.x, request->pos[1] = pos.y, request->pos[2] = pos.z;
        request->dir[0] = dir.x, request->dir[1] = dir.y, request->dir[2] = dir.z;
    } else {
        FixMatrix m{};
        wpn_GetLaunchPoint(&pose, 0, &m, object, nullptr, point);
        request->pos[0] = pose.x, request->pos[1] = pose.y, request->pos[2] = pose.z;
        FixVec forward{};
        math_ColumnToVector(&m, &forward);
        request->dir[0] = forward.x, request->dir[1] = forward.y, request->dir[2] = forward.z;
    }
    return point;
}

void action_SpawnParticle(ActionDef* action, InventorySlot* slot, DCB* object, ActionParticleCallback callback) {
    if (!action || !action->particle || !object) return;
    const WeaponDef* weapon = slot ? slot->def : class_State.readers.weaponGet(object->weapon_index);
    EffectSpawn request{};
    if (action_GetParticlePoint(&request, object, action, weapon)) request.flags = 2;
    request.handle = action->particle;
    request.owner = object;
    request.release_callback = callback;
    request.release_value = slot;
    ParticleSystem* effect = pfx_Spawn(&request, nullptr);
    if (slot && slot->state == kStateFire && slot->def && slot->def->roundType >= 0) {
        const AmmoDef* ammo = class_State.readers.ammoGet(slot->def->roundType);
        if (ammo && ammo->muzzleLightOn) light_FlashAtObject(object, request.pos);
    }
    if (callback && slot) {
        slot->effect = effect ? action->particle : 0;
        slot->effectState = slot->state;
        slot->liveEffect = effect;
    }
}

void action_UpdateActive() {
    for (Swing& s : g_swings) {
        if (!s.action || !inTable(s.action)) continue;
        s.value += s.step;
        if (s.value < 0) {
            s.step = -s.step;
            if (--s.cycles <= 0) {
                s = Swing{};
                continue;
            }
            s.value = 0;
            writeRegister(s.action->ctrlReg, 0);
        } else if (s.value > 0xFFFF) {
            s.value = 0xFFFF;
            s.step = -s.step;
            writeRegister(s.action->ctrlReg, s.value);
        } else {
            writeRegister(s.action->ctrlReg, s.value);
        }
    }
}

int32_t action_ActiveCount() {
    int32_t n = 0;
    for (const Swing& s : g_swings) n += s.action != nullptr;
    return n;
}
