// Powerups: the "powerup.def" reader, binding items to definitions, pickup, respawn and the save hook.
//
// File form (read by util_ReadTextFile with the definition-file seed; keywords in any case):
//   powerup <name>            opens a definition (name cut to 16 characters)
//     respawn_time <seconds>  0 = removed when taken
//     max_respawns <n>        times it can be taken, 0 = without limit
//     hp <n>                  -1 restore to the maximum, above 0 add
//     mana <n>                -1 fill the second meter, other values add
//     weapon <name|all>       "all" gives no weapon
//     allammo                 restock all the toucher's ammunition
//     ammo <class> <count>    -1 fills to the maximum carry; classes 3..29 are given
//     action pickup|respawn   opens an action block (its lines go to the action parser) ...
//     end                     ... closed by its own "end"
//   end                       closes the definition
// Lines other than "powerup" and "end" outside a definition are ignored.
#include "weapons/powerup.h"

#include <strings.h>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "character/refill.h"
#include "engine/mission_clock.h"
#include "engine/scramble.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "gfx/light.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/soundsets.h"

namespace {

// How often the "PUP_EMPTY" refusal sound was started (it has a cooldown of 186 ticks).
int32_t g_emptySounds = 0;

constexpr uint32_t kDefSeed = kScrambleDefinitionSeed;  // shared with "ammo.def" and "weapon.def"

struct PowerupReader {
    PowerupDef table[kPowerupMaxDefs];
    int32_t count = 0;  // records counted ("powerup" lines, at most 64)
    int32_t stored = 0;
    const char* fileName = "powerup.def";
    int32_t line = 0;
    PowerupDef scratch{};
    bool inDef = false;
    bool inAction = false;
    bool actionIsPickup = false;
};
PowerupReader g_reader;

constexpr int32_t kPowerupMaxMessages = 64;
char g_powerupMessages[kPowerupMaxMessages][256];
int32_t g_messageCount = 0;

void powerupLogLine(const char* text) {
    util_ErrLog(text);
    if (g_messageCount < kPowerupMaxMessages)
        std::snprintf(g_powerupMessages[g_messageCount++], sizeof g_powerupMessages[0], "%s", text);
}

void lineMessage(const char* word, const char* param, const char* message) {
    char text[256];
    std::snprintf(text, sizeof text, "%s(%i): %s at %s%s%s: %s", g_reader.fileName, g_reader.line,
                  g_reader.scratch.name, word ? word : "", param ? " with param " : "", param ? param : "", message);
    powerupLogLine(text);
}

const char* arg(const TokenLine* line, int32_t i) { return i < line->count && line->word[i] ? line->word[i] : ""; }

// A whole number. Any other text is logged against the line and reads as the C
// library's conversion reads it: the leading digits' number ("12x" reads 12), 0 (unset) without a
// digit; a number beyond 32 bits is logged and kept to the nearest limit.
int32_t intArg(const TokenLine* line, int32_t i) {
    const char* s = arg(line, i);
    const UtilInt n = util_ReadInt(s);
    if (n.form == UtilIntForm::Whole) return n.value;
    lineMessage(line->word[0], s, util_IntProblem(n.form));
    return n.value;
}

// The counting pass; after its last line the table is sized for the parsing pass.
void sizeTable();
int32_t countLine(const TokenLine* line, int32_t) {
    if (!line) sizeTable();
    else if (line->count > 0 && strcasecmp(line->word[0], "powerup") == 0) ++g_reader.count;
    return 0;
}

// The named default action, made with the function when the table has none of that name.
ActionDef* defaultAction(const char* name, ActionFn fn) {
    if (ActionDef* a = action_FindByName(name)) return a;
    ActionDef* a = action_FindFree();
    if (!a) return nullptr;
    action_Clear(a);
    action_SetName(a, name);
    a->fn = fn;
    return a;
}

void storeDef() {
    if (g_reader.stored >= g_reader.count) return;  // beyond the table: dropped
    if (!g_reader.scratch.pickup) g_reader.scratch.pickup = defaultAction("powerup_pickup", powerup_pickup);
    if (!g_reader.scratch.respawn) g_reader.scratch.respawn = defaultAction("powerup_respawn", powerup_respawn);
    g_reader.table[g_reader.stored++] = g_reader.scratch;
}

int32_t parseLine(const TokenLine* line, int32_t lineNumber) {
    if (!line || line->count <= 0) return 0;
    g_reader.line = lineNumber;
    const char* key = line->word[0];
    if (strcasecmp(key, "end") == 0) {
        if (g_reader.inAction) {
            ActionDef* a = action_GetCurrent();
            lineMessage(a ? a->name : "", nullptr, "loaded action");
            action_ParseKeyword(line, lineNumber, g_reader.scratch.name);
            g_reader.inAction = false;
        } else if (g_reader.inDef) {
            lineMessage("", nullptr, "loaded");
            storeDef();
            g_reader.scratch = PowerupDef{};
            g_reader.inDef = false;
        } else {
            lineMessage("end", nullptr, "definition missing start");
        }
        return 0;
    }
    if (strcasecmp(key, "powerup") == 0) {
        if (g_reader.inDef) {
            lineMessage("powerup", nullptr, "definition missing end");
            return 0;
        }
        g_reader.scratch = PowerupDef{};
        std::snprintf(g_reader.scratch.name, 17, "%s", arg(line, 1));
        g_reader.inDef = true;
        return 0;
    }
    if (!g_reader.inDef) return 0;
    if (g_reader.inAction) {
        action_ParseKeyword(line, lineNumber, g_reader.scratch.name);
        return 0;
    }
    if (strcasecmp(key, "action") == 0) {
        const char* which = arg(line, 1);
        const bool pickup = strcasecmp(which, "pickup") == 0;
        if (!pickup && strcasecmp(which, "respawn") != 0) {
            lineMessage("action", which, "Invalid for powerup");
            return 0;
        }
        action_ParseKeyword(line, lineNumber, g_reader.scratch.name);
        (pickup ? g_reader.scratch.pickup : g_reader.scratch.respawn) = action_GetCurrent();
        g_reader.inAction = true;
        g_reader.actionIsPickup = pickup;
    } else if (strcasecmp(key, "respawn_time") == 0) {
        g_reader.scratch.respawnTime = intArg(line, 1);
    } else if (strcasecmp(key, "max_respawns") == 0) {
        g_reader.scratch.appearances = intArg(line, 1);
    } else if (strcasecmp(key, "hp") == 0) {
        g_reader.scratch.hp = intArg(line, 1);
    } else if (strcasecmp(key, "mana") == 0) {
        g_reader.scratch.mana = intArg(line, 1);
    } else if (strcasecmp(key, "weapon") == 0) {
        const char* name = arg(line, 1);
        if (strcasecmp(name, "all") == 0) {
            g_reader.scratch.weapon = -1;
        } else {
            const int32_t index = wpn_GetIndexOfDef(wpn_FindDefByName(name));
            if (index < 0) lineMessage("weapon", name, "Weapon not found");
            else g_reader.scratch.weapon = index;
        }
    } else if (strcasecmp(key, "allammo") == 0) {
        g_reader.scratch.allAmmo = 1;
    } else if (strcasecmp(key, "ammo") == 0) {
        const int32_t cls = wpn_FindAmmoClass(arg(line, 1));
        if (cls <= 0 || cls >= kPowerupAmmoClasses) lineMessage("ammo", nullptr, "ammo class error");
        else g_reader.scratch.ammo[cls] = intArg(line, 2);
    } else {
        lineMessage(key, nullptr, "unrecognized token");
    }
    return 0;
}

// Every load starts afresh: the count of an earlier file never sizes this one's table.
void powerupResetReader() {
    g_messageCount = 0;
    g_reader.count = 0;
    g_reader.line = 0;
    g_reader.stored = 0;
    g_reader.inDef = g_reader.inAction = false;
    g_reader.scratch = PowerupDef{};
}

// Sizes the table from the counting pass.
void sizeTable() {
    if (g_reader.count > kPowerupMaxDefs) {
        powerupLogLine("powerup: Attempted to allocate too many PowerUp Defs");
        g_reader.count = kPowerupMaxDefs;
    }
    std::memset(g_reader.table, 0, sizeof g_reader.table);
}

DCB* localCharacter() { return localperson_State.object; }

}  // namespace

int32_t powerup_AllocDefs(const char* fileName) {
    powerupResetReader();
    g_reader.fileName = "powerup.def";
    static const LineCallback passes[2] = {countLine, parseLine};
    const int32_t result = util_ReadTextFilePasses(fileName, passes, 2, kDefSeed);
    // A missing file or no memory fails the load; the parse pass itself never does.
    return result;
}

int32_t powerup_AllocDefsFromText(char* text, int32_t length) {
    if (!text || length < 0) return 1;
    powerupResetReader();
    // The counting pass must not see the line ends the parsing pass cuts.
    char* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (!copy) return 2;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = 0;
    util_ReadTextBuffer(copy, length, countLine);
    std::free(copy);
    util_ReadTextBuffer(text, length, parseLine);
    return 0;
}

void powerup_FreeDefs() {
    g_reader.count = 0;
    g_reader.stored = 0;
}

int32_t powerup_MessageCount() { return g_messageCount; }
const char* powerup_Message(int32_t i) { return i >= 0 && i < g_messageCount ? g_powerupMessages[i] : ""; }

int32_t powerup_DefCount() { return g_reader.stored; }

const PowerupDef* powerup_GetDef(int32_t index) {
    return index >= 0 && index < g_reader.stored ? &g_reader.table[index] : nullptr;
}

const PowerupDef* powerup_FindDef(const char* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < g_reader.stored; ++i)
        if (strcasecmp(g_reader.table[i].name, name) == 0) return &g_reader.table[i];
    return nullptr;
}

const PowerupDef* powerup_DefOf(const DCB* object) {
    return object ? powerup_GetDef(object->class_state.words[kPupWordDef] - 1) : nullptr;
}

void powerup_BindAll() {
    DCB* items = dcb_Arrays.items;
    if (!items) return;
    for (int32_t i = 0; i < dcb_Arrays.itemCount && i < DCB_ITEMS; ++i) {
        DCB* o = &items[i];
        if (o->def_index && o->def && (o->def->attributes & ITEMATTR_POWERUP)) powerup_Bind(o);
    }
}

void powerup_Bind(DCB* object) {
    if (!object || !object->def) return;
    int32_t index = -1;
    for (int32_t i = 0; i < g_reader.stored && index < 0; ++i)
        if (strcasecmp(g_reader.table[i].name, object->def->kind.powerup.name) == 0) index = i;
    if (index < 0) {
        dcb_Delete(object);
        return;
    }
    int32_t* w = object->class_state.words;
    const PowerupDef& d = g_reader.table[index];
    object->think = powerup_Think;
    w[kPupWordDef] = index + 1;
    w[kPupWordLeft] = d.appearances ? d.appearances - 1 : -1;
    w[kPupWordCountdown] = -1;
    w[kPupWordEffect] = -1;
    w[kPupWordPoint] = 0;
    if (object->def->particlefx[0]) {
        w[kPupWordEffect] = pfx_FindEffect(object->def->particlefx);
        const ModelPoint* p = object->model ? model_FindPoint(object->model, object->def->particlefx2) : nullptr;
        w[kPupWordPoint] = p ? 1 : 0;
        powerup_StartEffect(object);
    }
}

namespace {

// The action being run for a powerup: the action table calls its functions with (action, slot,
// object), so the other object of the call (toucher or respawn point) is kept here meanwhile.
PowerupActionArgs g_running{};

void runAction(const PowerupActionArgs& args) {
    g_running = args;
    args.action->fn(args.action, nullptr, args.powerup);
    g_running = PowerupActionArgs{};
}

PowerupActionArgs argsFor(ActionDef* action, DCB* object) {
    if (g_running.powerup == object) return g_running;
    return PowerupActionArgs{action, object, nullptr};
}

}  // namespace

void powerup_StartEffect(DCB* object) {
    if (!object || object->effect) return;
    const int32_t handle = object->class_state.words[kPupWordEffect];
    if (handle < 0) return;
    // The effect runs at the object (the model point only moves it by the model's offset).
    object->effect = pfx_SpawnAt(object, nullptr, object->pos, handle);
}

void powerup_Touch(DCB* powerup, DCB* toucher) {
    const PowerupDef* d = powerup_DefOf(powerup);
    if (!d || !d->pickup || !d->pickup->fn) return;
    runAction({d->pickup, powerup, toucher});
}

int32_t powerup_pickup(ActionDef* action, InventorySlot*, DCB* object) {
    const PowerupActionArgs args = argsFor(action, object);
    const PowerupActionArgs* a = &args;
    if (!a->powerup || !a->other) return 0;
    DCB* p = a->powerup;
    DCB* t = a->other;
    const PowerupDef* d = powerup_DefOf(p);
    int32_t* w = p->class_state.words;
    if (!d || w[kPupWordCountdown] > 0) return 0;
    // Health decides first: a refused pickup gives nothing at all.
    bool refused = false;
    if (d->hp == -1) {
        const int16_t before = t->hit_points;
        dcb_RestoreHitPoints(t);
        refused = t->hit_points == before;
    } else if (d->hp > 0) {
        const int32_t max = dcb_GetMaxHitPoints(t);
        if (t->hit_points >= max) {
            refused = true;
        } else {
            const int64_t sum = int64_t(t->hit_points) + d->hp;  // may pass the maximum
            t->hit_points = static_cast<int16_t>(sum > INT16_MAX ? INT16_MAX : sum);
        }
    }
    if (refused) {
        if (t == localCharacter()) {
            SndTrigSet* set = wpnsnd_Find("PUP_EMPTY");
            if (wsnd_AddCooldown(set, kPowerupEmptyCooldown)) {
                wsnd_PlayAt(set, t->pos);
                ++g_emptySounds;
            }
        }
        return 0;
    }
    if (d->weapon != 0 && d->weapon != -1) {
        p->weapon_index = d->weapon;
        if (t == localCharacter()) wpnslots_AddWeapon(&wpn_State.localBlock, t, p);
        events_WeaponPickup(t, p);
    }
    if (d->allAmmo == 1) player_RefillAmmo(t);
    if (d->mana != 0 && t->meter2 >= 0) {
        if (d->mana == -1) {
            t->meter2 = 0;
            wpn_AddAmmo(0x7FFF, 1, t);
        } else {
            wpn_AddAmmo(d->mana, 1, t);
        }
    }
    for (int32_t c = 3; c < kPowerupAmmoClasses; ++c) {
        if (d->ammo[c] == -1) wpn_AddAmmo(0x7FFF, c, t);
        else if (d->ammo[c] != 0) wpn_AddAmmo(d->ammo[c], c, t);
    }
    if (a->action) {
        if (a->action->startSound) wsnd_PlayAt(a->action->startSound, t->pos);
    }
    if (d->respawnTime > 0 && w[kPupWordLeft] != 0) {
        w[kPupWordCountdown] =
            static_cast<int32_t>(std::min<int64_t>(int64_t(d->respawnTime) * kMissionTicksPerSecond, INT32_MAX));
        p->model = nullptr;
        if (p->effect) {
            pfx_Stop(p->effect);
            p->effect = nullptr;
        }
        if (p->light_handle) {
            light_Free(p->light_handle);
            p->light_handle = 0;
        }
    } else {
        dcb_Delete(p);
    }
    return 0;
}

void powerup_Think(DCB* object) {
    if (!object || !server_IsHost()) return;
    int32_t* w = object->class_state.words;
    if (w[kPupWordLeft] == 0) return;
    if (w[kPupWordCountdown] > 0) {
        --w[kPupWordCountdown];
        return;
    }
    if (w[kPupWordCountdown] != 0) return;
    w[kPupWordCountdown] = -1;
    const PowerupDef* d = powerup_DefOf(object);
    if (d && d->respawn && d->respawn->fn) {
        runAction({d->respawn, object, object});
    }
    if (w[kPupWordEffect] >= 0) powerup_StartEffect(object);
    if (w[kPupWordLeft] > 0) --w[kPupWordLeft];
}

int32_t powerup_respawn(ActionDef* action, InventorySlot*, DCB* object) {
    const PowerupActionArgs args = argsFor(action, object);
    const PowerupActionArgs* a = &args;
    if (!a->powerup) return 0;
    DCB* p = a->powerup;
    if (p->def) p->model = p->def->models[0];
    DCB* at = a->other ? a->other : p;
    if (a->action && a->action->startSound) wsnd_PlayAt(a->action->startSound, at->pos);
    if (p->def_index && p->model) light_AttachModelLights(p);
    return 0;
}

void powerup_SetupPickupItem(ItemDef* def) {
    if (!def) return;
    def->attributes |= ITEMATTR_MOVECB | ITEMATTR_POWERUP;
    def->category = 6;
    def->think = powerup_Think;
    def->spawn = powerup_PickupSpawn;
    const int16_t halfwords[4] = {-1, -1, 0, 0};
    const int32_t words[3] = {-1, 0, 0};
    std::memcpy(def->pickupHalfwords, halfwords, sizeof halfwords);
    std::memcpy(def->pickupWords, words, sizeof words);
}

void powerup_PickupSpawn(DCB* object) {
    if (!object || !powerup_DefOf(object)) return;
    const PowerupDef* d = powerup_DefOf(object);
    int32_t* w = object->class_state.words;
    if (object->def) object->think = object->def->think;
    w[kPupWordCountdown] = -1;
    w[kPupWordLeft] = d->appearances ? d->appearances - 1 : -1;
}

int32_t powerup_SaveHook(DCB* object, uint8_t*, int32_t mode) {
    if (!object || mode != 0) return 0;
    int32_t* w = object->class_state.words;
    const int32_t left = w[kPupWordLeft];
    const int32_t countdown = w[kPupWordCountdown];
    powerup_Bind(object);
    if (!object->def_index) return 0;  // its definition is gone: deleted
    w[kPupWordLeft] = left;
    w[kPupWordCountdown] = countdown;
    if (countdown > 0) object->model = nullptr;
    return 0;
}
