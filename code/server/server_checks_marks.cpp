// The HUD marks a player's map shows: every 32 frames the server sends each player, alone, the marks
// of the objects it may see (0x3d {u16 object index, byte type, byte colour, byte flags}); a full
// refresh (after entering the game or a respawn) first clears the marks and resumes where a full
// send queue stopped it.
#include "ai/farp.h"
#include "gfx/model_footprint.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "weapons/powerup.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"

#include <initializer_list>

namespace {

// Turns objects into map marks and queues them for one player. Each call to server_SendHudMarks
// first finishes a pending full refresh of the decorations, then sends the spawn points, every
// fourth of the other items and, in single play, every fourth person; two flag game types add
// long-time carriers. smark_Classify picks type and colour, and smark_Send queues the result,
// where a refusal ends the call. The refresh alone keeps its place between calls, through
// playFlags and markResume.
constexpr uint32_t kSmarkNoHud = 0x20000000;
constexpr uint32_t kSmarkPowerup = 0x2;
constexpr uint32_t kSmarkArmory = 0x80000;
constexpr uint32_t kSmarkSpawnPoint = 0x40000;
constexpr uint32_t kSmarkObjective = 0x8000;
constexpr uint32_t kSmarkFollow = 0x20;
// Must not reach smark_Send: the loops below test for it first.
constexpr int32_t kSmarkNone = -1;

int32_t smark_SideColour(const DCB* o) { return o->side == 1 ? 10 : o->side == 2 ? 9 : 12; }

bool smark_IdIn(int32_t id, std::initializer_list<int32_t> ids) {
    for (int32_t v : ids)
        if (v == id) return true;
    return false;
}

// A player's dead person that a medic may still revive.
bool smark_Wounded(const DCB* o) {
    // When no player record is found the body counts as not wounded, so it gets mark 8 instead of
    // 14.
    const ServerPlayer* p = server_FindPlayerByDcb(o);
    return p && p->woundCountdown > 0;
}

// The mark of a person, vehicle or decoration rule; kSmarkNone when the object shows none.
HudMark smark_Classify(const DCB* o) {
    // The first matching rule decides, so the order matters: a destroyed objective returns no mark
    // and never reaches the spawn point rule at the end. The definition must not be null.
    const ItemDef* d = o->def;
    const bool dead = (o->flags & DCB_DESTROYED) != 0;
    HudMark m{kSmarkNone, smark_SideColour(o), dead ? 1 : 0};
    const uint32_t a = d->attributes;
    const int32_t type = d->category;
    if (a & kSmarkNoHud) return m;
    if (a & kSmarkPowerup) {  // marked in single play only: a networked map shows no pickups
        const PowerupDef* pd = server_IsNetworked() || !o->model ? nullptr : powerup_DefOf(o);
        m.type = !pd ? kSmarkNone : pd->hp != 0 ? 16 : pd->allAmmo == 1 ? 17 : kSmarkNone;
        return m;
    }
    if (d->unit_type == 11) return m.type = dead ? kSmarkNone : 9, m;
    if (a & kSmarkArmory) return m.type = 13, m;
    if (type == 5) {  // a building whose model carries a map outline
        // Room for one face is enough, since only whether the model has any matters.
        float face[1][3][3];
        m.type = o->model && model_GetFootprint(o->model, face, 1) > 0 ? 0 : kSmarkNone;
        if (o->side != 1 && o->side != 2) m.colour = 0;
        return m;
    }
    if (smark_IdIn(d->id, {4091, 4093, 4095, 4096, 4097})) {
        m.type = 2;
        // The colour follows the id here and replaces the one taken from the side.
        m.colour = d->id == 4091 ? 10 : d->id == 4093 ? 9 : 12;
        return m;
    }
    if (smark_IdIn(d->id, {4098, 4100, 4101, 4102, 4103})) {
        m.type = 6;
        m.colour = d->id == 4098 ? 10 : (d->id == 4100 || d->id == 4101) ? 9 : 12;
        return m;
    }
    if (type == 1) {
        const int32_t u = d->unit_type;
        m.type = dead ? kSmarkNone : (u >= 5 && u <= 8) ? 15 : u == 3 ? 11 : u == 4 ? 18 : 10;
        return m;
    }
    if (a & kSmarkObjective) return m.type = dead ? kSmarkNone : 0, m;
    if (a & kSmarkFollow) {
        const DCB* parent = o->parent.get();
        // An item whose parent is of category 1 shows no mark of its own.
        const bool onVehicle = parent && parent->def && parent->def->category == 1;
        m.type = dead || onVehicle ? kSmarkNone : (d->id == 1869 || d->id == 1886) ? 12 : 4;
        m.colour = 8;
        return m;
    }
    if (type == 3) return m.type = !dead ? 3 : smark_Wounded(o) ? 14 : 8, m;
    if (type == 2 && farp_IsFarpPad(o)) return m.type = 5, m.colour = 6, m;
    if (a & kSmarkSpawnPoint) return m.type = 0, m;
    return m;
}

// Sends one mark to the player alone; false when its queue refused it.
bool smark_Send(ServerPlayer* p, const DCB* o, const HudMark& m, int32_t extraFlags) {
    // A non-zero mission byte overrides the classified colour: 3 is sent as 35.
    const int32_t colour = o->mission_bytes[3] ? 32 + o->mission_bytes[3] : m.colour;
    uint8_t b[8];
    // dcb_PersonIndex counts from 1, the message from 0.
    const int n = server_PackHudMark(b, sizeof b, dcb_PersonIndex(o) - 1, m.type, colour, m.flags | extraFlags);
    server_SetRecipients(SRF_TARGET);
    server_SendBuffer()->target = p;
    return server_Broadcast(WIRE_HUD_MARK, 0, 0, b, n) != -1;
}

bool smark_Usable(const DCB* o) { return o->def_index != 0 && o->def && !(o->flags & DCB_HELD); }

}  // namespace

HudMark server_ClassifyHudMark(const DCB* object) {
    // smark_Classify reads the definition unchecked, so outside callers are guarded here.
    if (!object || !object->def) return HudMark{kSmarkNone, 0, 0};
    return smark_Classify(object);
}

void server_SendHudMarks(int32_t slot) {
    ServerPlayer* p = server_GetPlayer(slot);
    ServerCheckRecord* c = server_CheckRecord(p);
    if (!p || !p->inUse || !c) return;
    if (p->playFlags & 1) {
        // Only a refresh at its start clears. Clearing on a resumed one would wipe the marks
        // already sent.
        if (c->markResume == 0) {
            server_SetRecipients(SRF_TARGET);
            server_SendBuffer()->target = p;
            const uint8_t none[1] = {};
            if (server_Broadcast(WIRE_HUD_CLEAR_MARKS, 1, -1, none, 0) == -1) return;
        }
        for (int32_t i = c->markResume; i < dcb_Arrays.decorationCount; ++i) {
            const DCB* o = &dcb_Arrays.decorations[i];
            if (!smark_Usable(o)) continue;
            const HudMark m = smark_Classify(o);
            if (m.type == kSmarkNone) continue;
            if (!smark_Send(p, o, m, 0x10)) {
                // The refresh bit stays set, so the next call starts with the refused object:
                // after a refusal at 40, objects 0 to 39 are not sent again.
                c->markResume = i;
                return;
            }
        }
        p->playFlags &= static_cast<uint8_t>(~1u);
        c->markResume = 0;
    }
    // Spawn points ignore the phase and go out on every call. A destroyed one carries flags 0x11,
    // the destroyed bit 1 plus 0x10.
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        const DCB* o = &dcb_Arrays.items[i];
        if (!smark_Usable(o) || !(o->def->attributes & kSmarkSpawnPoint)) continue;
        const HudMark m = smark_Classify(o);
        if (m.type != kSmarkNone && !smark_Send(p, o, m, 0x10)) return;
    }
    const bool single = !server_IsNetworked();
    const DCB* local = single ? p->person : nullptr;
    // With markPhase 1 this visits items 1, 5, 9 and so on; four calls with phases 0 to 3 cover
    // the table.
    for (int32_t i = c->markPhase; i < dcb_Arrays.itemCount; i += 4) {
        const DCB* o = &dcb_Arrays.items[i];
        if (!smark_Usable(o) || (o->def->attributes & kSmarkSpawnPoint)) continue;
        // In single play side 0 is shown to the player regardless, another side only when it is
        // the player's own. Networked games skip this test.
        if (single && o->side != 0 && (!local || o->side != local->side)) continue;
        const HudMark m = smark_Classify(o);
        if (m.type != kSmarkNone && !smark_Send(p, o, m, 0)) return;
    }
    for (int32_t i = c->markPhase; single && i < dcb_Arrays.peopleCount; i += 4) {
        const DCB* o = &dcb_Arrays.people[i];
        if (o->def_index == 0 || !o->def || (o->flags & (DCB_PLAYER_SLOT | DCB_HELD))) continue;
        // A person of another side still shows if its mission byte is set, which also gives its
        // colour.
        if (!(local && o->side == local->side) && !o->mission_bytes[3]) continue;
        const HudMark m = smark_Classify(o);
        if (m.type != kSmarkNone && !smark_Send(p, o, m, 0)) return;
    }
    const int32_t type = server_State.settings.gameType;
    if (type != GAMETYPE_FLAGBALL && type != GAMETYPE_FLAGMATCH) return;
    for (ServerPlayer* q = server_Table()->inUse.first; q; q = q->next) {
        ServerCheckRecord* qc = server_CheckRecord(q);
        // server_CheckCarryAndKills raises this count while a flag is held: at 60 the carrier is
        // still hidden, at 61 it is marked, whatever its side.
        if (!qc || !q->person || qc->carryCount <= 60) continue;
        if (!smark_Send(p, q->person, HudMark{2, 12, 0}, 0)) return;
    }
}
