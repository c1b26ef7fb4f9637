// Teams, spawn places and respawn. Message 0x10 (respawn, server_PackRespawn) goes to every
// in-game player but the host's own, reliably.
#include "server/server_spawn.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "character/local_player.h"
#include "character/player.h"
#include "engine/containers.h"
#include "engine/math.h"
#include "engine/text.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/host_link.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "server/server_kill.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "terrain/trn.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/debris.h"
#include "world/game_type.h"
#include "world/ground.h"
#include "world/itemdef.h"
#include "world/services.h"
#include "world/volume.h"

SrvspawnState srvspawn_State;

// The scratch list is freed before the state is overwritten, or its pointer would be lost. The
// hooks are carried over, so they need not be installed again.
void srvspawn_Reset() {
    util_RankedListFree(&srvspawn_State.scratch);
    const ServerSpawnHooks hooks = srvspawn_State.hooks;
    srvspawn_State = SrvspawnState{};
    srvspawn_State.hooks = hooks;
}

namespace {

constexpr int32_t kSpawnRespawnMessage = WIRE_RESPAWN;
constexpr int32_t kSpawnObjectLimit = 2656;  // people, items and decorations
constexpr int32_t kSpawnChoiceLock = 30;     // seconds
// Markers with this id belong to no spawn set: they are not counted, but they can get the elevated
// flag.
constexpr int32_t kSpawnElevatedAlso = 6088;
// The ranking key of a marker when no other player stands in the world.
constexpr int32_t kSpawnFar = 2147483647;
constexpr uint32_t kSpawnRespawnedBit = 0x2;    // bit 1 of the player-flags word
constexpr int32_t kSpawnSettleProbe = 0x20000;  // the ground is sought from 2 units above the marker
// A quarter of a unit, on the scale where 0x20000 is 2 units.
constexpr int32_t kSpawnSettleStep = 0x4000;

// Marker sets: {first, fallback} for free-for-all, co-operative and sides 1-4 of team games.
constexpr int32_t kSpawnSets[6][2] = {{6095, 6002}, {6094, 6001}, {6096, 6003},
                                      {6097, 6004}, {6098, 6090}, {6099, 6091}};

bool spawn_FreeForAll(int32_t type) { return gametype_IsFreeForAll(type); }

// Gives a row of kSpawnSets: side 1 is row 2 and side 4 is row 5. A team game with a side outside
// 1 to 4 gives -1, which the caller must handle before indexing.
int32_t spawn_SetRow(int32_t type, int32_t side) {
    if (spawn_FreeForAll(type)) return 0;
    if (type == GAMETYPE_COOP) return 1;
    return side >= 1 && side <= 4 ? 1 + side : -1;
}

int32_t spawn_CountId(int32_t id) {
    int32_t n = 0;
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount; ++i)
        if (dcb_Arrays.markers[i].def_index && dcb_Arrays.markers[i].def && dcb_Arrays.markers[i].def->id == id) ++n;
    return n;
}

// n counts from 0 and drops only on a marker with the right id, because the && chain stops before
// n-- otherwise.
DCB* spawn_NthMarker(int32_t id, int32_t n) {
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        if (m.def_index && m.def && m.def->id == id && n-- == 0) return &m;
    }
    return nullptr;
}

void spawn_CopyPlace(DCB* person, const DCB* from) {
    std::copy_n(from->pos, 3, person->pos);
    person->yaw = from->yaw;
    person->pitch = from->pitch;
    person->roll = from->roll;
}

// Four teams need both a count of exactly 4 and one of the three game types; anything else plays
// with two.
int32_t spawn_TeamsInPlay(int32_t type) {
    return server_GameInfo.numTeams == 4 && (type == GAMETYPE_TEAM_DEATHMATCH ||
                                             type == GAMETYPE_TEAM_KING_OF_THE_HILL || type == GAMETYPE_FLAGBALL)
               ? 4
               : 2;
}

// Puts the person on the ground (terrain or a landable object) below or a little above it.
void spawn_SettleOnGround(DCB* person) {
    person->pos[2] = organic_FindGround(person, 0, 0, kSpawnSettleProbe, kSpawnSettleStep, 0);
}

// A placed person starts at rest: no velocity, no pending step, its previous position its new one.
void spawn_ResetMotion(DCB* person) {
    // The previous position is copied from the current one, so this has to run after the position
    // is final.
    std::fill_n(person->vel, 3, 0);
    std::fill_n(person->spin, 3, 0);
    std::copy_n(person->pos, 3, person->prev_pos);
    person->floor_word = 0;
}

// The person's side and group follow the record's team. A record without a person changes alone.
void spawn_GiveTeam(ServerPlayer* p, int32_t team) {
    p->team = static_cast<uint8_t>(team);
    if (p->person) {
        p->person->side = static_cast<uint8_t>(team);
        p->person->group = static_cast<int16_t>(team);
    }
}

}  // namespace

// Picks a team, stores it through spawn_GiveTeam and returns 1, or returns 0 when no team may be
// joined. Fixed cases come first: co-operative or local play, then free-for-all. Unless
// balanceOnly is set, a matching password, the single open team of two and an allowed request are
// tried in that order. What is left goes to the team with the fewest players.
int32_t server_AssignTeam(ServerPlayer* p, const char* password, int32_t requested, int32_t balanceOnly) {
    if (!p) return 0;
    const int32_t type = server_State.settings.gameType;
    const int32_t teams = spawn_TeamsInPlay(type);
    if (type == GAMETYPE_COOP || !server_IsNetworked()) return spawn_GiveTeam(p, 1), 1;
    if (spawn_FreeForAll(type)) {
        // Each slot gets a number of its own above the real teams 1 to 4: slot 0 gets 5, slot 3
        // gets 8. The group that spawn_GiveTeam set is then put back to 0.
        spawn_GiveTeam(p, 5 + p->slot);
        if (p->person) p->person->group = 0;
        return 1;
    }
    const auto& words = server_State.settings.teamPasswords;
    auto locked = [&](int32_t t) { return words[t - 1][0] != 0; };
    if (!balanceOnly) {
        // A null password, unlike an empty one, takes the session's own team, or team 1 when none
        // is set.
        if (!password) {
            const int32_t own = server_State.settings.sessionTeam;
            return spawn_GiveTeam(p, own ? own : 1), 1;
        }
        int32_t n = 0;
        for (int32_t t = 1; t <= teams; ++t) {
            if (!locked(t)) continue;
            // n counts the locked teams. It is complete only when no password matched, since a
            // match returns at once.
            ++n;
            // Exact comparison: the password's case matters.
            if (std::strcmp(password, words[t - 1]) == 0) return spawn_GiveTeam(p, t), 1;
        }
        // With two teams, both locked means refusal, and one locked sends the player to the open
        // one even after a wrong password. With none locked, the request and the balance below
        // decide.
        if (teams == 2) {
            if (n == 2) return 0;
            if (n == 1) return spawn_GiveTeam(p, locked(1) ? 2 : 1), 1;
        } else if (n == 4) {
            return 0;
        }
        const bool choice = (server_GameInfo.options >> 2) & 1;
        // A request for a locked team is passed over, not refused; the balance then chooses.
        if (choice && requested >= 1 && requested <= teams && !locked(requested))
            return spawn_GiveTeam(p, requested), 1;
    }
    int32_t counts[5] = {};
    if (ServerPlayerTable* t = server_State.table)
        for (ServerPlayer* o = t->inUse.first; o; o = o->next)
            if (o != p && o->team >= 1 && o->team <= 4) ++counts[o->team];
    // A tie goes to team 1.
    if (teams == 2) return spawn_GiveTeam(p, counts[1] <= counts[2] ? 1 : 2), 1;
    int32_t order[4] = {1, 2, 3, 4};
    // The stable sort keeps the lower number first among equals: counts of 2, 1, 1 and 3 give the
    // order 2, 3, 1, 4. If team 2 is locked, team 3 is taken.
    std::stable_sort(order, order + 4, [&](int32_t a, int32_t b) { return counts[a] < counts[b]; });
    for (int32_t t : order)
        if (!locked(t)) return spawn_GiveTeam(p, t), 1;
    // Reached only when all four teams are locked.
    return 0;
}

// Fills the counts and the elevated flags that server_PlaceAtSpawn reads, so it must run after the
// markers are loaded and before anyone is placed. The total leaves out the kSpawnElevatedAlso
// markers.
int32_t server_CountSpawnMarkers() {
    SrvspawnState& s = srvspawn_State;
    std::fill_n(s.markerCounts, kSpawnMarkerSets, 0);
    int32_t total = 0;
    for (int32_t i = 0; dcb_Arrays.markers && i < dcb_Arrays.markerCount; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        if (!m.def_index || !m.def) continue;
        int32_t set = -1;
        // Each row owns two counters, first and fallback: id 6003 is row 2, column 1, so it is
        // counted in set 5.
        for (int32_t r = 0; r < 6 && set < 0; ++r)
            for (int32_t k = 0; k < 2; ++k)
                if (m.def->id == kSpawnSets[r][k]) set = 2 * r + k;
        if (set < 0 && m.def->id != kSpawnElevatedAlso) continue;
        if (set >= 0) ++s.markerCounts[set], ++total;
        // The difference is taken in 64 bits so that extreme heights cannot overflow it.
        const int64_t above = int64_t(m.pos[2]) - trn_GetHeightSmooth(m.pos[0], m.pos[1]);
        if (above >= kSpawnElevation) m.flags |= kSpawnElevated;
    }
    return total;
}

// Moves the person to the marker whose nearest other player is farthest away. If one marker has
// players at 10 and 50 units and another has its nearest at 30, the keys are 10 and 30 and the
// second wins. Without a marker of this id, the person stays where it is.
void server_RankSpawnMarkers(DCB* person, int32_t id) {
    const int32_t n = spawn_CountId(id);
    if (!person || n == 0) return;
    SrvspawnState& s = srvspawn_State;
    if (!s.scratch || s.scratch->capacity < n) {
        util_RankedListFree(&s.scratch);
        s.scratch = util_RankedListCreate(n);
        if (!s.scratch) return;
    }
    util_RankedListClear(s.scratch);
    for (int32_t i = 0; i < dcb_Arrays.markerCount; ++i) {
        DCB& m = dcb_Arrays.markers[i];
        if (!m.def_index || !m.def || m.def->id != id) continue;
        int32_t key = kSpawnFar;
        for (int32_t j = 0; dcb_Arrays.people && j < dcb_Arrays.peopleCount; ++j) {
            const DCB& o = dcb_Arrays.people[j];
            // Players of both sides count, since the side is not tested; only the person being
            // placed, empty slots and people outside the player slots are passed over.
            if (!o.def_index || &o == person || !(o.flags & DCB_PLAYER_SLOT)) continue;
            // The differences are taken in 64 bits and capped to the 32-bit range before the
            // distance call, then the result is cut to whole units.
            const int64_t dx = std::llabs(int64_t(o.pos[0]) - m.pos[0]), dy = std::llabs(int64_t(o.pos[1]) - m.pos[1]);
            const int32_t d = math_FastDistance(int32_t(std::min<int64_t>(dx, INT32_MAX)),
                                                int32_t(std::min<int64_t>(dy, INT32_MAX)), 0) /
                              65536;
            key = std::min(key, d);
        }
        util_RankedListPush(s.scratch, key, &m, i, 0);
    }
    util_RankedListSortDesc(s.scratch);
    if (s.scratch->count > 0) spawn_CopyPlace(person, static_cast<DCB*>(s.scratch->entries[0].pointer));
}

// Chooses a place in this order: a spawn object the caller names, the farthest marker in networked
// play outside co-operative, or a marker picked by index. A revived player then gets its saved
// position instead. The link, matrix, indoor state and motion are brought up to date last, because
// they depend on the final position.
void server_PlaceAtSpawn(CharSelection* selection, int32_t spawnIndex) {
    DCB* person = selection ? selection->object : nullptr;
    if (!person) return;
    SrvspawnState& s = srvspawn_State;
    const int32_t type = server_State.settings.gameType;
    const int32_t side = person->side;
    ServerPlayer* p = server_FindPlayerByDcb(person);
    const int32_t slot = p ? p->slot : selection->slot;
    // spawnIndex is 0-based while dcb_PersonFromIndex takes a 1-based number, hence the + 1. An
    // index of 0 means that no object was chosen.
    DCB* spawn = spawnIndex > 0 && spawnIndex < kSpawnObjectLimit ? dcb_PersonFromIndex(spawnIndex + 1) : nullptr;
    // An object that is gone, is no spawn point or belongs to another side is ignored, and the
    // markers are used.
    if (spawn && spawn->def_index && spawn->def && (spawn->def->attributes & ITEMATTR_SPAWNPOINT) &&
        spawn->side == side) {
        spawn_CopyPlace(person, spawn);
        // A spawn point whose model names a "psp" point places the person there, through its matrix.
        if (const ModelPoint* psp = spawn->def->models[0] ? model_FindPoint(spawn->def->models[0], "psp") : nullptr)
            dcb_PointToWorld(spawn, psp, person->pos);
    } else {
        const int32_t row = spawn_SetRow(type, side);
        int32_t id = 0, index = 0;
        if (row < 0) {
            ++s.rotation;
            id = kSpawnSets[2][0];
        } else {
            const int32_t team = p ? p->team : side;
            // The fallback set is used when the team's marker switch is set or the map has no
            // markers of the first set.
            const bool useFirst =
                (team < 0 || team >= kServerTeams || s.teams[team].markerSwitch == 0) && s.markerCounts[2 * row] > 0;
            id = kSpawnSets[row][useFirst ? 0 : 1];
            const int32_t count = s.markerCounts[2 * row + (useFirst ? 0 : 1)];
            // Co-operative play ties the place to the slot, so slot 5 with 4 markers gets marker
            // 1. Other types take the next marker in turn.
            if (count > 0) index = type == GAMETYPE_COOP ? slot % count : s.rotation++ % count;
        }
        // The index is not used on this path; the distance to other players decides.
        if (server_IsNetworked() && type != GAMETYPE_COOP) {
            server_RankSpawnMarkers(person, id);
            spawn_SettleOnGround(person);
        } else if (const DCB* m = spawn_NthMarker(id, index)) {
            spawn_CopyPlace(person, m);
            if (m->flags & kSpawnElevated) person->flags |= kSpawnElevated;
            if (m->side == 2) person->flags |= 0x40;
        }
    }
    // Recorded before the revive position is applied, so it holds the spawn place and not the spot
    // of the revival.
    std::copy_n(person->pos, 3, s.lastSpawn);
    if (p && p->slot >= 0 && p->slot < 51 && srvkill_State.revived[p->slot]) {
        // Only the position is replaced; the angles stay those of the spawn place. The revived
        // flag is left set because server_RespawnPlayer and server_RestoreAmmo still depend on it.
        std::copy_n(srvkill_State.revivePos[p->slot], 3, person->pos);
        std::fill_n(srvkill_State.revivePos[p->slot], 3, 0);
    }
    dcb_SetLink(&person->parent, nullptr);
    dcb_RefreshMatrix(person);
    world_UpdateIndoorState(person);
    if (p) {
        // The movement figures and stored heights restart at the new place, so the jump from the
        // old one is not carried into them.
        if (ServerCheckRecord* c = server_CheckRecord(p)) c->sideways = c->upward = 0;
        p->objnetHeights[0] = p->objnetHeights[1] = person->pos[2];
    }
    spawn_ResetMotion(person);
}

void server_RestoreAmmo(ServerPlayer* p) {
    if (!p || !p->person) return;
    const bool revived = p->slot >= 0 && p->slot < 51 && srvkill_State.revived[p->slot];
    // A revived player keeps the ammunition it had; any other gets the start amounts of its
    // weapons and class, with the clip slots emptied first. The clips are loaded in both cases.
    if (!revived) {
        int32_t start[kPoolCount] = {};
        wpnslots_SumStartAmmo(&p->weapons, start, p->charClass);
        std::memcpy(p->pools.pools, start, sizeof start);
        std::fill_n(p->pools.clipSlots, kClipSlotCount, 0);
    }
    wpnslots_LoadClips(nullptr, &p->weapons, p->person);
}

// Brings a player back into a running networked game. In local play it sets an exit code instead,
// and after the game is over it does nothing. The order matters: place, restore the person, reload
// weapons, refill ammunition, tell the others, and only then clear the revive marks.
void server_RespawnPlayer(ServerPlayer* p, DCB* spawnObject) {
    if (!p || !p->person) return;
    if (!server_IsNetworked()) {
        client_HostLink().setExitCode(4);
        return;
    }
    if (srvwin_State.gameOver) return;
    DCB* person = p->person;
    const bool revived = p->slot >= 0 && p->slot < 51 && srvkill_State.revived[p->slot];
    p->playFlags = server_State.startDelay > 0 ? 3 : 1;
    p->playerFlags |= kSpawnRespawnedBit;
    if (person->def) person->meter2 = person->def->mana;
    dcb_RestoreHitPoints(person);
    CharSelection selection{static_cast<uint8_t>(p->slot), p->team, 0, person};
    // Without a spawn object the index is 0, which server_PlaceAtSpawn reads as no choice.
    const int32_t index = spawnObject ? dcb_PersonIndex(spawnObject) - 1 : 0;
    server_PlaceAtSpawn(&selection, index);
    if (index > 0) p->spawnChoice[1] = kSpawnChoiceLock;
    person->flags &= ~(DCB_DESTROYED | DCB_SHOW_DEAD);
    person->goal_ref = 0;
    if (person->def) {
        // The think function and model are set back to those of the definition, in case they were
        // changed since the last spawn.
        person->think = person->def->think;
        person->model = person->def->models[0];
    }
    if (client_HasLocalPlayer) {
        if (person->def && person->def->spawn) person->def->spawn(person);
        if (p->hostOwn && srvspawn_State.hooks.resetViewShake) srvspawn_State.hooks.resetViewShake();
    }
    if (p->hostOwn) {
        // The local player's weapon state survives the reload of its weapons from the profile.
        const PlayerWeaponState saved = wpnplayer_State;
        wpnplayer_Set(PlayerWeaponState{});
        server_ReloadWeapons(p);
        wpnplayer_Set(saved);
    } else if (!revived) {
        server_ReloadWeapons(p);
    }
    // The start ammunition is summed over the player's weapons, so it must follow the reload.
    server_RestoreAmmo(p);
    person->spawn_protection = p->robot ? 0 : revived ? kSpawnProtectionRevived : kSpawnProtection;
    uint8_t b[40];
    const int n = server_PackRespawn(b, sizeof b, person, person->orders);
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(kSpawnRespawnMessage, 1, -1, b, n);
    // This sends its key through server_SendTo and so replaces the recipients; it has to follow
    // the respawn broadcast.
    server_SetFireWatch(p, 1);
    dcb_ResetTargeting(person, person->orders);
    if (p->slot >= 0 && p->slot < 51) {
        // Cleared only now, because the placement and the ammunition step above read the revived
        // flag.
        srvkill_State.revived[p->slot] = 0;
        srvkill_State.wounded[p->slot] = 0;
    }
    p->woundCountdown = 0;
    if (p->hostOwn) {
        person->revive_word = 0;
        const int32_t type = server_State.settings.gameType;
        if (gametype_HasFlagBases(type)) player_MarkNearestFlag();
    }
}

// The keys are the team index padded to three digits, from TEAM000 on.
void server_LoadTeamNames() {
    for (int32_t i = 0; i < kServerTeams; ++i) {
        char key[16];
        str_Format(key, sizeof key, "TEAM%03i", static_cast<int>(i));
        ServerTeam& team = srvspawn_State.teams[i];
        str_Copy(team.name, sizeof team.name, text_Get("Team Names", key));
    }
}
