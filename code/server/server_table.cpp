// The player table: allocation, records taken and freed, connection states with their time
// totals, server start and stop, and the per-mission resets.
#include "server/score.h"
#include "server/server.h"
#include "server/server_capture.h"
#include "server/server_checks.h"
#include "server/server_fire.h"
#include "server/server_frame.h"
#include "server/server_ident.h"
#include "server/server_kill.h"
#include "server/server_log.h"
#include "server/server_player.h"
#include "server/server_punt.h"
#include "server/server_send.h"
#include "server/server_spawn.h"
#include "server/server_tally.h"
#include "server/server_units.h"
#include "server/server_win.h"

#include "ai/gunship.h"
#include "character/organic.h"
#include "engine/containers.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "net/ban.h"
#include "net/net.h"
#include "net/net_listing.h"
#include "platform/bytes.h"
#include "platform/udp.h"
#include "server/class_restrict.h"
#include "server/host_link.h"
#include "server/mpnet.h"
#include "server/server_listing.h"
#include "server/team_stats.h"
#include "weapons/ammopool.h"
#include "weapons/loadout.h"
#include "weapons/ord_charge.h"
#include "weapons/weapondef.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

ServerState server_State;

const ServerSettings& server_Settings() { return server_State.settings; }
void server_SetMaxPlayers(int32_t count) { server_State.settings.maxPlayers = count; }
void server_SetSessionTeam(int32_t team) { server_State.settings.sessionTeam = team; }
void server_SetHostedGame(int32_t gameType, int32_t numTeams, int32_t scoreLimit, int32_t holdLimitMinutes,
                          int32_t timeLimitMinutes) {
    ServerSettings& s = server_State.settings;
    s.gameType = gameType;
    s.numTeams = numTeams;
    s.scoreLimit = scoreLimit;
    s.holdLimitMinutes = holdLimitMinutes;
    s.timeLimitMinutes = timeLimitMinutes;
}

namespace {

// "banlist.txt" holds the operator's list of players' online ids: readable by the owner only.
constexpr int32_t kServerBanListMode = 0600;

void table_Unlink(ServerPlayerList* l, ServerPlayer* p) {
    (p->prev ? p->prev->next : l->first) = p->next;
    (p->next ? p->next->prev : l->last) = p->prev;
    p->prev = p->next = nullptr;
    l->count -= 1;
}

// Keeps both lists in slot order.
void table_Insert(ServerPlayerList* l, ServerPlayer* p) {
    ServerPlayer* after = l->last;
    while (after && after->slot > p->slot) after = after->prev;
    p->prev = after;
    p->next = after ? after->next : l->first;
    (p->next ? p->next->prev : l->last) = p;
    (after ? after->next : l->first) = p;
    l->count += 1;
}

void table_MarkInUse(ServerPlayer* p, bool inUse) {
    ServerPlayerTable* t = p->table;
    if (bool(p->inUse) == inUse) return;
    table_Unlink(inUse ? &t->free : &t->inUse, p);
    p->inUse = inUse ? 1 : 0;
    table_Insert(inUse ? &t->inUse : &t->free, p);
}

void table_FreeProbe(ServerPlayer* p) {
    mem_Free(p->probe.samples);
    p->probe.samples = nullptr;
}

// Zeroes the record but for its table, list links, in-use mark and slot, after freeing what it
// holds (stored packets, probe samples).
void table_ClearRecord(ServerPlayer* p) {
    msg_FreePendingLists(&p->pending);
    table_FreeProbe(p);
    ServerPlayerTable* table = p->table;
    ServerPlayer* prev = p->prev;
    ServerPlayer* next = p->next;
    const int32_t slot = p->slot;
    const uint8_t inUse = p->inUse;
    std::memset(static_cast<void*>(p), 0, sizeof *p);
    p->table = table;
    p->prev = prev;
    p->next = next;
    p->slot = slot;
    p->inUse = inUse;
    msg_InitPendingLists(&p->pending);
    msg_InitConnection(&p->connection);
    msg_LinkRefillBudget(&p->resendBudget);
}

void server_CountHighWater() {
    int32_t n = 0;
    for (ServerPlayer* p = server_State.table ? server_State.table->inUse.first : nullptr; p; p = p->next)
        if ((!p->hostOwn || client_HasLocalPlayer) && !p->robot) ++n;
    if (n > server_State.playersHighWater) server_State.playersHighWater = n;
}

// Reads "banned.txt" into the banned lists.
void server_LoadBanFile() { server_ReadBannedFile(); }

// The session's random values: a draw from the OS source added to the tick.
uint32_t server_OsRandom() {
    uint32_t v = 0;
    if (!plat_RandomBytes(&v, sizeof v)) v = msg_Now() * 2654435761u;
    return v;
}

void server_ChooseKeys() {
    const uint32_t tick = msg_Now();
    server_State.appId = static_cast<int32_t>((tick + server_OsRandom()) % 9000u + 1000u);
    server_State.gameServerBaffleKey = static_cast<int32_t>((tick + server_OsRandom()) % 900000u + 100000u);
    server_State.pcidKeys[0] = static_cast<int32_t>(((tick + server_OsRandom()) & 0xFFFFFFu) | 0x1000000u);
    server_State.randomState = server_OsRandom() | 1u;
}

// The lines kept in memory are dropped; "_svrlog.txt" gets what its own queue holds while it is on.
void server_WriteLog() {
    server_State.logLineCount = 0;
    server_FlushLogLines();
}

// The record's loadout (NUL-separated weapon names within its 600 bytes) as its weapon-name list.
void table_UnpackLoadout(ServerPlayer* p) {
    std::memset(p->weaponNames, 0, sizeof p->weaponNames);
    const auto* list = reinterpret_cast<const char*>(p->loadout);
    int32_t at = 0;
    for (int32_t n = 0; n < kWeaponListEntries && at < kLoadoutListBytes && list[at];) {
        int32_t end = at;
        while (end < kLoadoutListBytes && list[end]) ++end;
        WeaponListEntry& e = p->weaponNames[n++];
        e.inUse = 1;
        const int32_t length = end - at < int32_t(sizeof e.name) - 1 ? end - at : int32_t(sizeof e.name) - 1;
        std::memcpy(e.name, list + at, static_cast<size_t>(length));
        e.weaponIndex = -1;
        at = end + 1;
    }
}

// The host's own record and robots carry the local profile's loadout when theirs is empty.
void table_TakeLocalLoadout(ServerPlayer* p) {
    if ((!p->robot && !p->hostOwn) || p->loadout[0] || !loadout_State.screen.list) return;
    std::memcpy(p->loadout, loadout_State.screen.list, sizeof p->loadout);
    p->loadout[sizeof p->loadout - 1] = 0;
}

// Loads the weapon slots from the loadout, then rebuilds the weapon-name list from the slots (what
// no weapon definition names is left out).
void table_LoadWeapons(ServerPlayer* p) {
    table_TakeLocalLoadout(p);
    table_UnpackLoadout(p);
    wpnslots_Clear(&p->weapons, p->person);
    wpnslots_loadall(&p->weapons, p->person, p->weaponNames);
    std::memset(p->weaponNames, 0, sizeof p->weaponNames);
    int32_t n = 0;
    for (const InventorySlot& slot : p->weapons.slots) {
        if (!slot.def || n >= kWeaponListEntries) continue;
        WeaponListEntry& e = p->weaponNames[n++];
        e.inUse = 1;
        str_Copy(e.name, sizeof e.name, slot.def->name);
        e.weaponIndex = wpn_FindIndexByName(slot.def->name);
    }
}

}  // namespace

void server_Reset() {
    server_FreePlayerTable(&server_State.table);
    msg_BuildHandlerIndex(&server_State.handlerIndex, &server_State.handlerIndexLength, nullptr);
    server_State = ServerState{};
    srvframe_Reset();
}

void server_QueueLog(const char* line) {
    if (!line) return;
    server_QueueLogLine(line);
    if (server_State.logLineCount >= kServerLogLines) return;
    str_Copy(server_State.logLines[server_State.logLineCount++], kServerLogLineSize, line);
}

uint32_t server_Random() {
    // xorshift32: the filler and keys need no more, and a seeded run repeats.
    uint32_t x = server_State.randomState ? server_State.randomState : 0x9E3779B9u;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    server_State.randomState = x;
    return x;
}

ServerPlayerTable* server_AllocPlayerTable(int32_t count) {
    if (count < 1 || count > kServerMaxPlayers) return nullptr;
    // Each record holds its connection's 1024 message nodes (about 0.7 MB): the table comes from the
    // system allocator rather than the game's fixed heaps.
    const size_t bytes = sizeof(ServerPlayerTable) + sizeof(ServerPlayer) * static_cast<size_t>(count);
    auto* t = static_cast<ServerPlayerTable*>(std::calloc(1, bytes));
    if (!t) return nullptr;
    t->count = count;
    t->players = reinterpret_cast<ServerPlayer*>(t + 1);
    for (int32_t i = 0; i < count; ++i) {
        ServerPlayer* p = &t->players[i];
        p->table = t;
        p->slot = i;
        msg_InitConnection(&p->connection);
        msg_InitPendingLists(&p->pending);
        msg_LinkRefillBudget(&p->resendBudget);
        p->state = SPS_FREE;
        p->probe.startTick = msg_Now();
        table_Insert(&t->free, p);
    }
    return t;
}

void server_FreePlayerTable(ServerPlayerTable** table) {
    ServerPlayerTable* t = table ? *table : nullptr;
    if (!t) return;
    for (int32_t i = 0; i < t->count; ++i) {
        t->players[i].eventHook = 0;
        msg_FreePendingLists(&t->players[i].pending);
        table_FreeProbe(&t->players[i]);
    }
    std::free(t);
    *table = nullptr;
}

ServerPlayerTable* server_Table() { return server_State.table; }

ServerPlayer* server_GetPlayer(int32_t slot) {
    ServerPlayerTable* t = server_State.table;
    return t && slot >= 0 && slot < t->count ? &t->players[slot] : nullptr;
}

ServerPlayer* server_FindPlayerByNetId(uint32_t networkId) {
    ServerPlayerTable* t = server_State.table;
    if (!t) return nullptr;
    // Id 0 is the host's own record's (robots share it but have no link).
    for (ServerPlayer* p = t->inUse.first; p; p = p->next)
        if (p->networkId == networkId && (networkId != 0 || p->hostOwn)) return p;
    return nullptr;
}

ServerPlayer* server_FindPlayerByDcb(const DCB* object) {
    ServerPlayerTable* t = server_State.table;
    if (!t || !object) return nullptr;
    // A spawned person carries its player's slot: that record is looked at first (scoring asks for
    // every shot and hit); a person whose slot names another record is still found by the walk.
    if (object->owner_slot < t->count) {
        ServerPlayer* p = &t->players[object->owner_slot];
        if (p->inUse && p->person == object) return p;
    }
    for (ServerPlayer* p = t->inUse.first; p; p = p->next)
        if (p->person == object) return p;
    return nullptr;
}

PoolSet* server_PlayerPools(ServerPlayer* player) { return player ? &player->pools : nullptr; }
WeaponBlock* server_PlayerBlock(ServerPlayer* player) { return player ? &player->weapons : nullptr; }
const char* server_PlayerLoadout(const ServerPlayer* player) {
    return player ? reinterpret_cast<const char*>(player->loadout) : nullptr;
}
int32_t server_PlayerCharClass(const ServerPlayer* player) { return player ? player->charClass : 0; }

void server_SetPlayerState(ServerPlayer* p, int32_t state) {
    if (!p || state < SPS_DENIED || state > SPS_STATISTICS || state == p->state) return;
    const uint32_t now = msg_Now();
    const uint32_t elapsed = now - p->stateStartTick;
    if (p->state == SPS_FREE) {
        p->timeBetweenMissions = p->timeInGame = p->timeInStatistics = 0;
    } else if (p->state >= SPS_MEASURED && p->state <= SPS_SYNCHRONISED) {
        p->timeBetweenMissions += elapsed;
    } else if (p->state == SPS_IN_GAME) {
        p->timeInGame += elapsed;
        p->entryFrame = 0;
    } else if (p->state == SPS_STATISTICS) {
        p->timeInStatistics += elapsed;
    }
    p->stateStartTick = now;
    p->state = state;
    if (state == SPS_SETUP_REQUESTED || state == SPS_LOADED) p->statusTimes.SetKind(1, now);
    if (state == SPS_IN_GAME) {
        p->statusTimes.SetKind(server_State.startDelay > 0 ? 2 : 3, now);
        p->playFlags |= 1;
        p->entryFrame = server_State.frameCount - 1;
    }
    if (state == SPS_STATISTICS) p->statusTimes.SetKind(4, now);
}

namespace {

// The free record counted free the longest (the first in slot order on a tie); when none is free,
// the first robot makes room. Null when there is neither.
ServerPlayer* server_ChooseSlot() {
    ServerPlayerTable* t = server_State.table;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ServerPlayer* best = nullptr;
        for (ServerPlayer* p = t->free.first; p; p = p->next)
            if (!best || p->framesFree > best->framesFree) best = p;
        if (best) return best;
        ServerPlayer* robot = nullptr;
        for (ServerPlayer* p = t->inUse.first; p && !robot; p = p->next)
            if (p->robot) robot = p;
        if (!robot) break;
        server_RemovePlayer(robot);
    }
    return nullptr;
}

bool server_TeamPasswordsSet() {
    for (const char* pw : server_State.settings.teamPasswords)
        if (pw[0]) return true;
    return false;
}

}  // namespace

ServerPlayer* server_PlayerAdd(const ServerAddRecord* add) {
    if (!add || !server_IsHost() || !server_State.table) return nullptr;
    uint8_t team = add->team;
    if (server_State.settings.gameType == GAMETYPE_TEAM_DEATHMATCH && server_TeamPasswordsSet()) team = 0;
    int32_t charClass = add->charClass ? add->charClass : (server_IsNetworked() ? 5 : 1);
    ServerPlayer* p = server_ChooseSlot();
    if (!p) {
        server_QueueLog("server_PlayerAdd(): Unable to find empty slot!?");
        return nullptr;
    }
    server_LeaveUnit(p);
    table_MarkInUse(p, true);
    table_ClearRecord(p);
    p->state = SPS_FREE;
    p->connectionKind = add->robot ? SCK_ROBOT : SCK_NETWORK;
    p->sendInterval = p->secondInterval = 1;
    p->firstEntry = 1;
    p->joinTick = msg_Now();
    server_CheckOnlineId(p, add->extra, add->extraLength);
    if (add->robot) {
        str_Format(p->name, sizeof p->name, "Robot #%ld", static_cast<long>(p->slot));
    } else {
        const char* name = net_PlayerName(add->networkId);
        str_Copy(p->name, sizeof p->name, name ? name : "NULL ptr");
    }
    p->networkId = add->robot ? 0 : add->networkId;
    p->hostOwn = 0;
    server_SetPlayerState(p, SPS_CONNECTED);
    p->team = team;
    p->spawnChoice[0] = add->spawnChoice & 0x7F;
    p->spawnChoice[1] = add->spawnChoice >> 7;
    p->robot = add->robot;
    str_Copy(p->teamPassword, sizeof p->teamPassword, add->teamPassword);
    if (server_AssignTeam(p, p->teamPassword, team, 0) == 0) p->admissionNote = 1;
    if (!net_StrEqualNoCase(add->modName, server_ModName)) p->admissionNote = 2;
    p->charClass = charClass >= 5 && charClass <= 12 ? charClass : 5;
    table_LoadWeapons(p);
    p->lastTextTick = msg_Now() - 1000;
    p->statusTimes.beginTick = p->statusTimes.startTick = msg_Now();
    server_LogPunt(p, "ADD", p->name);
    // A robot needs no admission: it enters at once. A network player is announced, and gets a
    // person, only once admitted (server_AdmitClient).
    if (p->robot) server_AnnouncePlayer(p);
    server_CountHighWater();
    return p;
}

ServerPlayer* server_AddRobot() {
    ServerAddRecord add{};
    add.robot = 1;
    return server_PlayerAdd(&add);
}

// The player's person at its spawn choice, carrying its slot as its player id (its client finds its
// own person by the slot its admission gave it), team, name and weapons. Nothing when no person can
// be made.
static void table_SpawnPerson(ServerPlayer* p) {
    CharSelection selection{};
    selection.slot = static_cast<uint8_t>(p->slot);
    selection.side = p->team;
    selection.spawnIndex = p->spawnChoice[0];
    p->person = dcb_SpawnPerson(&selection, p->spawnChoice[1], p->charClass);
    if (!p->person) return;
    p->person->net_word = p->slot;
    p->person->side = p->team;
    p->person->owner_slot = static_cast<uint8_t>(p->slot);
    str_Copy(p->person->name, sizeof p->person->name, p->name);
    table_LoadWeapons(p);
    server_ArmPlayer(p);
}

void server_AnnouncePlayer(ServerPlayer* p) {
    if (server_State.gameOn && !p->person) {
        table_SpawnPerson(p);
        // A person that joins the running mission counts in the tally as the mission's own did.
        if (p->person) server_TallySpawnedPerson(p->person);
    }
    server_SendPlayerNotice(1, p);
    if (p->robot) server_ClientReady(p, "", 0, 0, 0);
}

void PlayerAddedCB(uint32_t player, const void* userData, int length) {
    ServerAddRecord add{};
    add.networkId = player;
    NetPlayerData data{};
    WirePlayerBlock block{};
    if (msg_ParsePlayerData(userData, length, &data) == 0 &&
        wire_ReadPlayerBlock(data.playerBlock, NET_PLAYER_BLOCK, &block) == 0) {
        str_Copy(add.teamPassword, sizeof add.teamPassword, block.teamPassword);
        add.spawnChoice = block.spawnChoice;
        add.team = block.team;
        add.charClass = block.charClass;
        str_Copy(add.modName, sizeof add.modName, block.modName);
        add.extra = data.extra;
        add.extraLength = data.extraLength;
    }
    server_PlayerAdd(&add);
}

void PlayerRemovedCB(uint32_t player, const void*, int) {
    ServerPlayer* p = player ? server_FindPlayerByNetId(player) : nullptr;
    if (!p) {
        server_QueueLog("PlayerRemovedCB(): Unable to find player!?");
        return;
    }
    server_RemovePlayer(p);
}

void server_RemovePlayer(ServerPlayer* p) {
    if (!p || !p->inUse || !server_IsHost() || p->hostOwn) return;
    server_LogPunt(p, "REM", p->name);
    server_BuildStatusReport(p);
    p->statusTimes.SetKind(0, msg_Now());
    // Only an admitted player was announced.
    const bool announced = p->robot || (p->state >= SPS_ADMITTED);
    if (announced) server_SendPlayerNotice(2, p);
    if (p->person) {
        server_SendObjectRemoved(p->person);
        if (p->person->flags & DCB_PLAYER_SLOT) ord_DetonateSatchels(p->person);
        dcb_Delete(p->person);
        p->person = nullptr;
    }
    ServerPlayerTable* t = p->table;
    for (ServerPlayer* q = t->inUse.first; q; q = q->next) q->mute[p->slot] = 0;
    server_LeaveUnit(p);
    srvkill_ForgetSlot(p->slot);
    table_MarkInUse(p, false);
    table_ClearRecord(p);
    p->state = SPS_FREE;
    if (announced) server_SendPlayerInfo(p);
}

void server_Start() {
    ServerState& s = server_State;
    // A fresh game-over record with its "ServerGameOverStats" text and empty ranked lists.
    server_BuildGameOverStats(0, 0);
    srvwin_State.winnerCount = 0;
    // The online ids the operator banned ("banlist.txt", a fresh file when it cannot be read).
    ban_InitServerLists(kServerBanListMode);
    msg_BuildHandlerIndex(&s.handlerIndex, &s.handlerIndexLength, server_MessageTable());
    server_FreePlayerTable(&s.table);
    s.probeCounter = 0;
    s.frameCount = 0;
    s.unknownPackets = 0;
    s.playersHighWater = 0;
    if (server_IsHost()) {
        // Single play's table holds the host's own record alone: its player is the only one, and
        // what its client asks reaches the handlers through that record as in a hosted game.
        int32_t count = server_IsNetworked() ? s.settings.maxPlayers + (client_HasLocalPlayer ? 0 : 1) : 1;
        count = count < 1 ? 1 : count > kServerMaxPlayers ? kServerMaxPlayers : count;
        s.settings.sessionSlots = count;
        s.table = server_AllocPlayerTable(count);
        // The game's limits, with its whole time left.
        ServerWinLimits& limits = srvwin_State.limits;
        limits.scoreLimit = std::max(0, s.settings.scoreLimit);
        limits.holdLimitMinutes = std::max(0, s.settings.holdLimitMinutes);
        limits.timeLimited = s.settings.timeLimitMinutes > 0 ? 1 : 0;
        limits.timeRemaining = std::clamp(s.settings.timeLimitMinutes, 0, kServerMaxTimeLimitMinutes) * 60 * 62;
        limits.numTeams = s.settings.numTeams;
        // The game information record reports the same limits.
        ScoreGameSource& reported = score_State.source;
        reported.scoreLimit = limits.scoreLimit;
        reported.hillTime = limits.holdLimitMinutes;
        reported.timeLimitMinutes = limits.timeLimited ? s.settings.timeLimitMinutes : 0;
    }
    msg_ClearLoopback(&msg_State.loopbackToServer);
    if (ServerPlayer* host = server_GetPlayer(0)) {
        table_MarkInUse(host, true);
        host->connectionKind = client_HasLocalPlayer ? SCK_HOST_LOCAL : SCK_HOST;
        host->sendInterval = host->secondInterval = 1;
        str_Copy(host->name, sizeof host->name, text_GetOr("Server", "STRSRV19", "Server"));
        host->hostOwn = 1;
        host->state = SPS_FREE;
        // Single play's client reaches the server as the process's own player.
        if (!server_IsNetworked()) host->networkId = net_State.localPlayerId;
        server_AssignTeam(host, nullptr, s.settings.sessionTeam, 0);
        s.settings.sessionTeam = host->team;
        host->charClass = s.settings.sessionClass ? s.settings.sessionClass : (server_IsNetworked() ? 5 : 1);
    }
    s.startDelay = s.secondTimer = s.gameClosed = 0;
    net_SetPlayerHooks(PlayerAddedCB, PlayerRemovedCB);
    client_HostLink().resetCommandWords();
    server_LoadBanFile();
    srvpunt_Reset();
    if (!srvunit_State.listExists) server_ResetUnits();
    server_ChooseKeys();
    const bool hostedOnline = server_IsHost() && server_IsNetworked() && s.settings.connectionType == 1;
    server_InstallListingHook();
    net_SetHostedListing(hostedOnline ? 1 : 0, static_cast<uint32_t>(s.gameServerBaffleKey));
    s.startTick = msg_Now();
}

void server_Stop() {
    server_FreeUnits();
    ban_FreeServerLists();
    server_FreePlayerTable(&server_State.table);
    msg_BuildHandlerIndex(&server_State.handlerIndex, &server_State.handlerIndexLength, nullptr);
    // Only the callbacks this server set go; another's stay.
    net_SetPlayerHooks(net_State.playerAdded == PlayerAddedCB ? nullptr : net_State.playerAdded,
                       net_State.playerRemoved == PlayerRemovedCB ? nullptr : net_State.playerRemoved);
    server_WriteLog();
}

void server_ResetPlayers() {
    server_ClearGameOver();
    ServerPlayerTable* t = server_State.table;
    if (!t) return;
    server_ClearTeamStats();
    for (int32_t i = 0; i < t->count; ++i) {
        ServerPlayer* p = &t->players[i];
        if (!p->inUse) {
            table_ClearRecord(p);
            continue;
        }
        if (p->state >= SPS_SETUP_REQUESTED) {
            server_SendTo(p, WIRE_MISSION_END, -1, nullptr, 0);
            server_SetPlayerState(p, SPS_MEASURED);
        } else if (p->state == SPS_FREE) {
            server_SetPlayerState(p, SPS_MEASURED);
        }
        p->person = nullptr;
        p->decorationCursor = 0;
        stats_Clear(&p->stats);
        p->zoneBits = 0;
        p->pingLimitCounts[0] = p->pingLimitCounts[1] = 0;
    }
}

void server_ResetMissionCounters() {
    ServerState& s = server_State;
    s.startDelay = s.secondTimer = 0;
    s.gameClosed = 0;
    if (server_IsHost() && server_IsNetworked()) {
        // The setting is in minutes; the delay counts seconds down in the once-a-second block.
        s.startDelay = s.settings.startDelayMinutes * 60;
        s.secondTimer = s.startDelay + 30;
    }
    server_CountMissionObjects();
    server_CountSpawnMarkers();
    srvfire_Reset();
    server_ResetCaptures();
    client_ApplyClassRestrictions();
}

void server_CountMissionObjects() {
    ServerState& s = server_State;
    std::memset(s.flagCounts, 0, sizeof s.flagCounts);
    std::memset(s.objectiveCounts, 0, sizeof s.objectiveCounts);
    for (const DcbSpan& span : dcb_ObjectArrays()) {
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            const DCB& o = span.array[i];
            if (!o.def_index || !o.def) continue;
            if (o.def->id == kServerFlagItemIds[0]) ++s.flagCounts[0];
            if (o.def->id == kServerFlagItemIds[1]) ++s.flagCounts[1];
            if ((o.def->attributes & ITEMATTR_SND) && (o.side == 1 || o.side == 2)) ++s.objectiveCounts[o.side - 1];
        }
    }
    // The win test reads the counts from its limits.
    ServerWinLimits& limits = srvwin_State.limits;
    std::memcpy(limits.flagCounts, s.flagCounts, sizeof limits.flagCounts);
    std::memcpy(limits.objectives, s.objectiveCounts, sizeof limits.objectives);
}

// Single play: the host's own slot takes the mission's player-driven person, else its first
// person, and marks it as the local player's; null when the mission has no person.
static DCB* spawnHostSlot() {
    DCB* chosen = nullptr;
    // The mission's player: a person the player moves, or a gunship in the people array, which the
    // gunship binding makes the player's to fly once the player has it.
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !chosen; ++i) {
        const DCB& o = dcb_Arrays.people[i];
        if (o.def_index && (o.think == organic_PlayerThink || gunship_IsPlayerCraft(&o)))
            chosen = &dcb_Arrays.people[i];
    }
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !chosen; ++i)
        if (dcb_Arrays.people[i].def_index) chosen = &dcb_Arrays.people[i];
    if (!chosen) return nullptr;
    chosen->flags |= DCB_PLAYER_SLOT;
    chosen->net_word = client_HostLink().localPlayerId();
    return chosen;
}

void server_SpawnPlayers() {
    ServerPlayerTable* t = server_State.table;
    if (!server_IsNetworked()) {
        // The mission placed the player's person itself: the host's own record takes it and plays,
        // so the client's requests find their sender's person.
        DCB* person = spawnHostSlot();
        if (ServerPlayer* host = server_GetPlayer(0); host && host->hostOwn) {
            host->person = person;
            server_SetPlayerState(host, person ? SPS_IN_GAME : SPS_MEASURED);
        }
        return;
    }
    if (!t) return;
    for (ServerPlayer* p = t->inUse.first; p; p = p->next) {
        if (p->person || p->state < SPS_ADMITTED) continue;
        table_SpawnPerson(p);
    }
}

void server_ReloadWeapons(ServerPlayer* p) {
    if (!p) return;
    wpnslots_Clear(&p->weapons, p->person);
    wpnslots_loadall(&p->weapons, p->person, p->weaponNames);
}

void server_ArmPlayer(ServerPlayer* p) {
    if (!p || !p->person) return;
    // Every listed weapon starts with a full clip; the pools hold the start ammunition of the slots
    // unless the session keeps what the player carries.
    for (InventorySlot& slot : p->weapons.slots)
        if (slot.def && slot.def->clipSize > 0) wpn_SetSlotAmmo(&slot, p->person, slot.def->clipSize);
    if (!server_State.settings.keepsMissionWeapons) {
        int32_t start[kPoolCount] = {};
        wpnslots_SumStartAmmo(&p->weapons, start, p->charClass);
        std::memcpy(p->pools.pools, start, sizeof start);
    }
    wpnslots_LoadClips(nullptr, &p->weapons, p->person);
}

ServerPlayerAir* server_PlayerByIndex(int32_t index) {
    ServerPlayer* p = server_GetPlayer(index);
    return p ? &p->air : nullptr;
}

void server_CountAirStep(ServerPlayerAir* air) {
    if (air && air->airSteps < INT16_MAX) ++air->airSteps;
}

void server_ClearAirSteps(ServerPlayerAir* air) {
    if (air) air->airSteps = 0;
}

void server_ResetAirRecords() {
    ServerPlayerTable* t = server_State.table;
    for (int32_t i = 0; t && i < t->count; ++i) t->players[i].air = ServerPlayerAir{};
}

void server_ResetStats() {
    server_State.playersHighWater = 0;
    server_State.unknownPackets = 0;
}
