/*
 * Keeps the point values of each game type, turns game events into player and team statistics, and
 * builds, packs and unpacks the game information record. score_LoadTable has to run before
 * score_Event counts anything, since score_GetRule returns null without a table. An event goes
 * from score_Event, which resolves both objects into ScoreParty records, to score_EventParties,
 * which picks the points from the rule, and on to scoreCount, which updates the statistics. The
 * table and the hosted game's values sit together in score_State; score_BuildGameInfo reads both,
 * and the pack and unpack functions turn its result into bytes and back.
 */
#include "server/score.h"

#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "platform/platform.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/team_stats.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"

ScoreState score_State = {};

namespace {

// The order must follow the SCORE_ enum, because score_PointName indexes this list with the same
// number that indexes ScoreRule::points. A name left out at the end would become a null pointer
// without a compile error.
constexpr const char* kScorePointNames[kScorePointCount] = {
    "CAPTUREDFLAG",
    "SAVEDFLAG",
    "DESTROYEDTARGET",
    "DIED",
    "SUICIDE",
    "FRATRICIDE",
    "ENEMYKILL",
    "INTHEZONEBONUS",
    "ZONEQUANTUM",
    "SHOTFIRED",
    "MEDICSAVE",
    "REVIVE",
    "PSPATTEMPT",
    "PSPTAKEOVER",
    "FLAGCARRIERKILLBONUS",
    "DOUBLEKILLBONUS",
    "HEADSHOTKILLBONUS",
    "KNIFEKILLBONUS",
    "THEMINZONEKILLBONUS",
    "MEINZONEKILLBONUS",
    "THEMINMYZONEKILLBONUS",
    "MEINMYZONEKILLBONUS",
    "THEMINTHEIRZONEKILLBONUS",
    "MEINTHEIRZONEKILLBONUS",
    "VUDAVOSKILLKILLBONUSMIN",
    "VUDAVOSKILLKILLBONUSMAX",
    "VUDAVOSKILLKILLDISTANCEMIN",
    "VUDAVOSKILLKILLDISTANCEMAX",
    "VUDAVOENEMYKILLBONUS",
};

// Indexed by game type, so the order here also fixes the order of the values in
// kScoreTypedDefaults and of the rows in kScoreDefaultColumns.
constexpr const char* kScoreTypeNames[kScoreRuleCount] = {"DM", "TDM", "COOP", "TKOTH", "KOTH",
                                                          "SD", "AD",  "CTF",  "FB"};

// Point values that differ between game types: {index, DM, TDM, COOP, TKOTH, KOTH, SD, AD, CTF, FB}.
struct ScoreTypedDefault {
    int32_t index;
    int32_t values[kScoreRuleCount];
};
// score_BuildTable takes one column of this list per rule: for game type 7 (CTF) a captured flag
// gets 40 and a saved flag 20. An index found neither here nor in kScoreCommonDefaults, such as
// SCORE_SHOTFIRED, stays 0.
constexpr ScoreTypedDefault kScoreTypedDefaults[] = {
    {SCORE_CAPTUREDFLAG, {0, 0, 0, 0, 0, 0, 0, 40, 40}},
    {SCORE_SAVEDFLAG, {0, 0, 0, 0, 0, 0, 0, 20, 0}},
    {SCORE_DESTROYEDTARGET, {0, 0, 0, 0, 0, 50, 50, 0, 0}},
    {SCORE_FRATRICIDE, {0, -20, -20, -20, 0, -20, -20, -20, -20}},
    {SCORE_ENEMYKILL, {5, 5, 5, 0, 0, 5, 5, 5, 5}},
    {SCORE_INTHEZONEBONUS, {0, 0, 0, 3, 3, 0, 0, 0, 0}},
    {SCORE_MEDICSAVE, {0, 10, 0, 10, 0, 10, 10, 10, 10}},
    {SCORE_REVIVE, {0, 10, 0, 10, 0, 10, 10, 10, 10}},
    {SCORE_PSPTAKEOVER, {0, 15, 15, 15, 0, 15, 15, 15, 15}},
    {SCORE_FLAGCARRIERKILLBONUS, {0, 0, 0, 0, 0, 0, 0, 5, 15}},
    {SCORE_THEMINZONEKILLBONUS, {0, 0, 0, 5, 5, 0, 0, 0, 10}},
    {SCORE_MEINZONEKILLBONUS, {0, 0, 0, 5, 5, 0, 0, 0, 10}},
    {SCORE_THEMINMYZONEKILLBONUS, {0, 0, 0, 0, 0, 10, 10, 0, 0}},
};
// Point values equal in every type.
constexpr int32_t kScoreCommonDefaults[][2] = {
    {SCORE_DIED, -2},
    {SCORE_SUICIDE, -2},
    {SCORE_ZONEQUANTUM, 5},
    {SCORE_DOUBLEKILLBONUS, 10},
    {SCORE_HEADSHOTKILLBONUS, 5},
    {SCORE_KNIFEKILLBONUS, 5},
    {SCORE_VUDAVOBONUSMAX, 20},
    {SCORE_VUDAVODISTANCEMIN, 100},
    {SCORE_VUDAVODISTANCEMAX, 900},
    {SCORE_VUDAVOENEMYKILLBONUS, 5},
};

// Default columns: field ids with the shown flag in bit 8.
constexpr int32_t kShown = 0x100;
// Up to 17 these ids equal the event numbers passed to scoreCount, but from 18 on they part: event
// 18 is the vudavo bonus while field 18 is F_THEMZ and F_VUD is 27. Do not use one in place of the
// other.
enum : int32_t {
    F_SUI = 1,
    F_FRI = 2,
    F_ENE = 3,
    F_DEA = 4,
    F_ZONE = 5,
    F_FCAP = 6,
    F_FSAV = 7,
    F_TGT = 8,
    F_MED = 10,
    F_REV = 11,
    F_PSPA = 12,
    F_PSPT = 13,
    F_FCK = 14,
    F_HEAD = 16,
    F_KNIFE = 17,
    F_THEMZ = 18,
    F_XP = 19,
    F_SPK = 21,
    F_MEZ = 22,
    F_THEMMY = 23,
    F_VUD = 27,
    F_THEMFZ = 28,
    F_MEFZ = 29,
};
constexpr int32_t kScoreColsEnd = -1;
// Each row must end with kScoreColsEnd, the only thing that stops the copy loop in
// score_BuildTable. The last row fills all 18 places with 17 columns and the end mark, so a
// further column there needs a wider array.
constexpr int32_t kScoreDefaultColumns[kScoreRuleCount][18] = {
    {F_XP | kShown, F_ENE | kShown, F_DEA | kShown, F_SUI, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_ENE | kShown, F_FRI, F_DEA | kShown, F_SUI, F_MED | kShown, F_REV, F_PSPA, F_PSPT | kShown,
     F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_ENE | kShown, F_DEA | kShown, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_ZONE | kShown, F_MEZ | kShown, F_THEMZ | kShown, F_ENE | kShown, F_FRI, F_DEA | kShown, F_SUI,
     F_MED | kShown, F_REV, F_PSPA, F_PSPT | kShown, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_ZONE | kShown, F_MEZ | kShown, F_THEMZ | kShown, F_ENE | kShown, F_DEA | kShown, F_SUI, F_HEAD,
     F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_TGT | kShown, F_ENE | kShown, F_FRI, F_DEA | kShown, F_THEMMY | kShown, F_SUI, F_MED | kShown,
     F_REV, F_PSPA, F_PSPT | kShown, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_TGT | kShown, F_ENE | kShown, F_FRI, F_THEMMY | kShown, F_DEA | kShown, F_SUI, F_MED | kShown,
     F_REV, F_PSPA, F_PSPT | kShown, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_FCAP | kShown, F_FSAV | kShown, F_FCK | kShown, F_ENE | kShown, F_FRI, F_DEA | kShown, F_SUI,
     F_MED | kShown, F_REV, F_PSPA, F_PSPT, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown, kScoreColsEnd},
    {F_XP | kShown, F_FCAP | kShown, F_FCK | kShown, F_MEFZ | kShown, F_THEMFZ | kShown, F_ENE | kShown, F_FRI,
     F_DEA | kShown, F_SUI, F_MED | kShown, F_REV, F_PSPA, F_PSPT, F_HEAD, F_KNIFE, F_VUD, F_SPK | kShown,
     kScoreColsEnd},
};

constexpr int32_t kScoreFlagRed = 4091, kScoreFlagBlue = 4093, kScoreFlagOwn = 4095;

// The id 0 that scoreItemId gives for a missing object or definition matches none of the three, so
// carrying nothing counts as carrying no flag.
bool scoreIsFlagId(int32_t id) { return id == kScoreFlagRed || id == kScoreFlagBlue || id == kScoreFlagOwn; }

// Statistics event k with points P for the party's player and team records.
void scoreCount(ScoreParty* p, int32_t k, int32_t points) {
    // Either record may be null: the team in free-for-all types, the player for a character nobody
    // controls. Each one present gets the event itself and then event 25 with the points, so every
    // scored event raises two statistics calls per record.
    for (PlayerStats* s : {p->player, p->team}) {
        if (!s) continue;
        stats_CountEvent(s, k, 0);
        stats_CountEvent(s, 25, points);
    }
}

int32_t scoreItemId(const DCB* object) {
    if (!object || object->def_index <= 0) return 0;
    const ItemDef* def = itemdef_Get(object->def_index);
    return def ? def->id : 0;
}

// Fills a party from an object: its player record (when player-controlled), its team record
// (none in the free-for-all types), zone bits, flags and position.
void scoreResolve(int32_t gameType, DCB* object, ScoreParty* p, ServerPlayer** playerOut) {
    // Clearing first means a null object still yields a usable party with null records and zero
    // values.
    std::memset(p, 0, sizeof *p);
    *playerOut = nullptr;
    if (!object) return;
    // The slot flag is tested before the lookup, so other objects skip the search and get a null
    // player, zero zone bits and class 0.
    ServerPlayer* player = (object->flags & DCB_PLAYER_SLOT) ? server_FindPlayerByDcb(object) : nullptr;
    *playerOut = player;
    p->player = player ? &player->stats : nullptr;
    p->side = object->side;
    // A null team in these two types also keeps scoreKill from taking a kill for fratricide, even
    // if both players have the same side.
    if (gameType != GAMETYPE_DEATHMATCH && gameType != GAMETYPE_KING_OF_THE_HILL)
        p->team = server_TeamStats(object->side);
    p->zoneBits = player ? player->zoneBits : 0;
    p->flags = object->flags;
    p->charClass = player ? player->charClass : 0;
    p->personIndex = dcb_PersonIndex(object);
    for (int i = 0; i < 3; ++i) p->pos[i] = object->pos[i];
    // Two different ids are taken here: carriesFlag looks at the object being carried, while
    // flagItemId below is the id of the object itself, for the case where the party is the flag.
    p->carriesFlag = scoreIsFlagId(scoreItemId(object->carried.get()));
    p->flagItemId = scoreItemId(object);
    const ItemDef* def = object->def_index > 0 ? itemdef_Get(object->def_index) : nullptr;
    p->itemScore = def ? def->score : 0;
}

// Bit 0 marks the hill and not a side, so a value of 0 or 1 holds no side zone and side 0 is
// refused. With bits 0x04, side 2 gives true and side 1 gives false.
bool scoreBitsHold(uint8_t bits, int32_t side) { return bits > 1 && side > 0 && side < 8 && (bits & (1u << side)); }

// Sorts a kill into suicide, fratricide or enemy kill, in that order, and only the last can earn
// bonuses. The bonuses add up: under the CTF defaults a headshot on a flag carrier gives 5 + 5 + 5
// = 15 points.
void scoreKill(const ScoreRule* r, ScoreParty* a, ScoreParty* b, int32_t* vudavo) {
    const int32_t* pt = r->points;
    // Comparing the player records as well catches two separate parties that belong to the same
    // player. The caller has already made sure that neither record is null, so two null records
    // cannot match here.
    if (a == b || a->player == b->player) {
        scoreCount(a, 1, pt[SCORE_SUICIDE]);
        return;
    }
    // Teams are compared by record address, and the null test is needed because two players
    // without a team are opponents, not team mates.
    if (a->team && a->team == b->team) {
        scoreCount(a, 2, pt[SCORE_FRATRICIDE]);
        return;
    }
    scoreCount(a, 3, pt[SCORE_ENEMYKILL]);
    if (b->carriesFlag) scoreCount(a, 14, pt[SCORE_FLAGCARRIERKILLBONUS]);
    if (b->flags & 0x10000000u) scoreCount(a, 15, pt[SCORE_DOUBLEKILLBONUS]);
    if (b->flags & 0x8000u) scoreCount(a, 16, pt[SCORE_HEADSHOTKILLBONUS]);
    if (b->flags & 0x10000u) scoreCount(a, 17, pt[SCORE_KNIFEKILLBONUS]);
    if (b->flags & 0x100u) {
        // Positions are 16.16 fixed point; the shift drops the fraction, so the distance is in
        // whole units like the distance limits in the rule.
        const int32_t d =
            math_FastDistance(std::abs(a->pos[0] - b->pos[0]) >> 16, std::abs(a->pos[1] - b->pos[1]) >> 16,
                              std::abs(a->pos[2] - b->pos[2]) >> 16);
        *vudavo = score_VudavoBonus(r, d);
        scoreCount(a, 18, *vudavo);
    }
    if (b->charClass == 7) scoreCount(a, 27, pt[SCORE_VUDAVOENEMYKILLBONUS]);
    // Bit 0 is the hill zone, which belongs to no side, so these two bonuses need no team. The
    // four below use the side bits and require the teams concerned.
    if (b->zoneBits & 1) scoreCount(a, 19, pt[SCORE_THEMINZONEKILLBONUS]);
    if (a->zoneBits & 1) scoreCount(a, 20, pt[SCORE_MEINZONEKILLBONUS]);
    if (a->team && scoreBitsHold(a->zoneBits, a->side)) scoreCount(a, 22, pt[SCORE_MEINMYZONEKILLBONUS]);
    if (b->team && scoreBitsHold(b->zoneBits, b->side)) scoreCount(a, 23, pt[SCORE_THEMINTHEIRZONEKILLBONUS]);
    if (a->team && b->team && scoreBitsHold(a->zoneBits, b->side)) scoreCount(a, 24, pt[SCORE_MEINTHEIRZONEKILLBONUS]);
    // Under the SD and AD defaults this is the only side zone bonus above 0: killing an enemy
    // inside the killer's own zone gives 5 + 10 = 15 points.
    if (a->team && b->team && scoreBitsHold(b->zoneBits, a->side)) scoreCount(a, 21, pt[SCORE_THEMINMYZONEKILLBONUS]);
}

// Notices 46 (to every other player in the game) and 47 (to the killer) of a vudavo bonus.
void scoreSendVudavoNotices(ServerPlayer* killer, int32_t personIndex, int32_t bonus) {
    // Without a player table there is nobody to notify; the bonus itself has been counted by then.
    if (!server_State.table) return;
    uint8_t buf[16];
    for (int32_t i = 0; i < server_State.table->count; ++i) {
        ServerPlayer* p = &server_State.table->players[i];
        if (!p->inUse || p->state < 8) continue;
        const int32_t code = p == killer ? 47 : 46;
        // The bonus travels shifted up by 16 bits, so a bonus of 11 is sent as 720896.
        const int n = server_PackNotice(buf, sizeof buf, code, personIndex, 0, bonus << 16, 0);
        if (n > 0) server_SendTo(p, WIRE_NOTICE, 0, buf, n);
    }
}

// Copies at most cap - 1 characters and always terminates, so cap must be at least 1. A null
// source gives an empty string, and the result is the length copied.
int32_t scoreClampCopy(char* dst, const char* src, int32_t cap) {
    int32_t n = 0;
    if (src)
        while (n < cap - 1 && src[n]) {
            dst[n] = src[n];
            ++n;
        }
    dst[n] = '\0';
    return n;
}

}  // namespace

const char* score_PointName(int32_t index) {
    return index >= 0 && index < kScorePointCount ? kScorePointNames[index] : nullptr;
}
int32_t score_PointIsVersion2(int32_t index) {
    return index >= SCORE_VUDAVOBONUSMIN && index <= SCORE_VUDAVODISTANCEMAX;
}
const char* score_TypeName(int32_t type) {
    return type >= 0 && type < kScoreRuleCount ? kScoreTypeNames[type] : nullptr;
}

ScoreRule* score_GetRule(ScoreRule* table, int32_t type) {
    return table && type >= 0 && type < kScoreRuleCount ? &table[type] : nullptr;
}

int32_t score_AddColumn(ScoreRule* rule, int32_t field, uint8_t shown) {
    if (!rule || rule->columnCount >= kScoreMaxColumns) return -1;
    rule->columns[rule->columnCount++] = {field, shown};
    return 0;
}

// Builds each rule from zero in layers: name, common points, typed points, then columns. No index
// is in both point lists today; if one were, the typed value would win because it is written last.
void score_BuildTable(ScoreRule* table) {
    for (int32_t t = 0; t < kScoreRuleCount; ++t) {
        ScoreRule* r = score_GetRule(table, t);
        std::memset(r, 0, sizeof *r);
        // The rule was just zeroed and one byte is held back, so the name stays terminated
        // whatever its length.
        std::strncpy(r->name, kScoreTypeNames[t], sizeof r->name - 1);
        for (const auto& c : kScoreCommonDefaults) r->points[c[0]] = c[1];
        for (const auto& d : kScoreTypedDefaults) r->points[d.index] = d.values[t];
        // Splits the packed column: 0x103 becomes field 3 with shown 1, and 0x002 becomes field 2
        // with shown 0. Field ids therefore have to fit in eight bits.
        for (const int32_t* c = kScoreDefaultColumns[t]; *c != kScoreColsEnd; ++c)
            score_AddColumn(r, *c & 0xff, (*c & kShown) ? 1 : 0);
    }
}

void score_Reset() {
    // The table must be freed before the state is zeroed, or its address would be lost. The game's
    // source values are wiped as well.
    score_FreeTable();
    score_State = {};
}

int32_t score_LoadTable() {
    score_FreeTable();
    score_State.table = static_cast<ScoreRule*>(std::calloc(kScoreRuleCount, sizeof(ScoreRule)));
    if (!score_State.table) return -1;
    // The defaults go in before the file is read, so that a file which sets only some values
    // changes just those.
    score_BuildTable(score_State.table);
    if (net_FileExists("score.ini")) score_ReadIni(score_State.table, "score.ini");
    else score_WriteIni(score_State.table, "score.ini");
    return 0;
}

void score_FreeTable() {
    std::free(score_State.table);
    score_State.table = nullptr;
}

ScoreRule* score_Table() { return score_State.table; }

// Gives the lower bonus up to the near distance, the upper one from the far distance, and a
// straight line between. With the defaults 0, 20, 100 and 900, a distance of 500 gives 0 + 400 *
// 20 / 800 + 1 = 11.
int32_t score_VudavoBonus(const ScoreRule* rule, int32_t d) {
    int32_t bmin = rule->points[SCORE_VUDAVOBONUSMIN], bmax = rule->points[SCORE_VUDAVOBONUSMAX];
    int32_t dmin = rule->points[SCORE_VUDAVODISTANCEMIN], dmax = rule->points[SCORE_VUDAVODISTANCEMAX];
    // Swapped pairs are put in order, as the values can come from score.ini.
    if (bmin > bmax) std::swap(bmin, bmax);
    if (dmin > dmax) std::swap(dmin, dmax);
    if (d <= dmin) return bmin;
    if (d >= dmax) return bmax;
    // The two returns above leave only distances strictly between the limits, so the divisor
    // cannot be 0. The product is taken in 64 bits to avoid overflow, and the + 1 lifts the
    // truncated result: 101 gives 1 and 899 gives 20.
    return static_cast<int32_t>(bmin + int64_t{d - dmin} * (bmax - bmin) / (dmax - dmin) + 1);
}

int32_t score_EventParties(const ScoreRule* r, int32_t gameType, ScoreParty* a, int32_t event, ScoreParty* b,
                           PlayerStats* (*teamOfSide)(int32_t side), int32_t* vudavoBonus) {
    int32_t bonusGiven = 0;
    // Zeroed before the argument checks, so the caller reads 0 even when the call fails.
    if (vudavoBonus) *vudavoBonus = 0;
    if (!r || !a || gameType < 0 || gameType >= kScoreRuleCount) return -1;
    const int32_t* pt = r->points;
    switch (event) {
    case SCORE_EV_FLAG_CAPTURED: {
        // Works on a copy because the team to credit depends on the flag, not on the actor's own
        // team. Flag 4091 credits side 2, 4093 side 1 and 4095 the actor's team; with another id
        // only the player is credited.
        ScoreParty credited = *a;
        credited.team = nullptr;
        const int32_t id = b ? b->flagItemId : 0;
        const bool freeForAll = gameType == GAMETYPE_DEATHMATCH || gameType == GAMETYPE_KING_OF_THE_HILL;
        if (!freeForAll && teamOfSide) {
            if (id == kScoreFlagRed) credited.team = teamOfSide(2);
            if (id == kScoreFlagBlue) credited.team = teamOfSide(1);
        }
        if (id == kScoreFlagOwn) credited.team = a->team;
        scoreCount(&credited, 6, pt[SCORE_CAPTUREDFLAG]);
        return 0;
    }
    case SCORE_EV_FLAG_SAVED: scoreCount(a, 7, pt[SCORE_SAVEDFLAG]); return 0;
    case SCORE_EV_TARGET_DESTROYED: scoreCount(a, 8, pt[SCORE_DESTROYEDTARGET]); return 0;
    case SCORE_EV_SHOT_FIRED: scoreCount(a, 9, pt[SCORE_SHOTFIRED]); return 0;
    case SCORE_EV_MEDIC_SAVE: scoreCount(a, 10, pt[SCORE_MEDICSAVE]); return 0;
    case SCORE_EV_REVIVE: scoreCount(a, 11, pt[SCORE_REVIVE]); return 0;
    case SCORE_EV_PSP_ATTEMPT: scoreCount(a, 12, pt[SCORE_PSPATTEMPT]); return 0;
    case SCORE_EV_PSP_TAKEOVER: scoreCount(a, 13, pt[SCORE_PSPTAKEOVER]); return 0;
    case SCORE_EV_DAMAGED:
        // Adds the item score of the other party as event 26 without going through scoreCount, so
        // damage brings no points through event 25.
        if (b)
            for (PlayerStats* s : {a->player, a->team})
                if (s) stats_CountEvent(s, 26, b->itemScore);
        return 0;
    case SCORE_EV_DIED: scoreCount(a, 4, pt[SCORE_DIED]); return 0;
    case SCORE_EV_KILL:
        // Both sides must be player-controlled; otherwise nothing is counted, yet the event still
        // succeeds with 0.
        if (a->player && b && b->player) scoreKill(r, a, b, &bonusGiven);
        if (vudavoBonus) *vudavoBonus = bonusGiven;
        return 0;
    case SCORE_EV_ZONE_TICK:
        for (PlayerStats* s : {a->player, a->team}) {
            if (!s) continue;
            // The quantum goes in with event 5 and only the separate zone bonus counts as points.
            // By default one tick in TKOTH adds 5 to the former and 3 to the latter.
            stats_CountEvent(s, 5, pt[SCORE_ZONEQUANTUM]);
            stats_CountEvent(s, 25, pt[SCORE_INTHEZONEBONUS]);
        }
        return 0;
    default: return -1;
    }
}

// Resolves actor and other, lets the core count the event and then sends the notices. An event
// without a second object passes a null B, which the core accepts.
int32_t score_Event(int32_t gameType, DCB* actor, int32_t event, DCB* other) {
    const ScoreRule* r = score_GetRule(score_State.table, gameType);
    if (!r) return -1;
    ScoreParty a, b;
    ServerPlayer *pa = nullptr, *pb = nullptr;
    scoreResolve(gameType, actor, &a, &pa);
    scoreResolve(gameType, other, &b, &pb);
    int32_t bonus = 0;
    // Suicide is A = B: resolve both to one party so the dispatcher sees them as one.
    ScoreParty* bp = other ? (other == actor ? &a : &b) : nullptr;
    const int32_t result = score_EventParties(r, gameType, &a, event, bp, server_TeamStats, &bonus);
    // A positive bonus arises only when the actor has a player record, so pa is not null in the
    // call below.
    if (result == 0 && bonus > 0 && server_IsNetworked() && server_IsHost())
        scoreSendVudavoNotices(pa, a.personIndex, bonus);
    return result;
}

int32_t score_GetRuleValue(int32_t index) {
    const ScoreRule* r = score_GetRule(score_State.table, server_GameInfo.gameType);
    return r && index >= 0 && index < kScorePointCount ? r->points[index] : 0;
}

void score_SelectColumns(int32_t gameType, int32_t* count, ScoreColumn* columns) {
    const ScoreRule* r = score_GetRule(score_State.table, gameType);
    *count = r ? r->columnCount : 0;
    // The count is 0 when there is no rule, so r is not read through a null pointer.
    for (int32_t i = 0; i < *count; ++i) columns[i] = r->columns[i];
}

// The hill types rank by the hold value the caller passes in, the others by a word of the
// statistics record. An unknown type or a null record ranks as 0.
int32_t score_RankValue(const PlayerStats* s, int32_t gameType, int32_t holdValue) {
    if (!s) return 0;
    switch (gameType) {
    case GAMETYPE_DEATHMATCH:
    case GAMETYPE_TEAM_DEATHMATCH: return s->word(STATS_ENEMY_KILLS);
    case GAMETYPE_COOP: return s->word(STATS_EXPERIENCE);
    case GAMETYPE_TEAM_KING_OF_THE_HILL:
    case GAMETYPE_KING_OF_THE_HILL: return holdValue;
    case GAMETYPE_SEARCH_AND_DESTROY:
    case GAMETYPE_ATTACK_AND_DEFEND: return s->word(STATS_TARGETS_DESTROYED);
    case GAMETYPE_CAPTURE_THE_FLAG:
    case GAMETYPE_FLAGBALL:
    case GAMETYPE_FLAGMATCH: return s->word(STATS_FLAGS_CAPTURED);
    default: return 0;
    }
}

// ---- Game information -------------------------------------------------------------------------

void score_ClearGameInfo(GameInfo* info) {
    info->valid = 0;
    std::memset(info->gameName, 0, sizeof info->gameName);
    std::memset(info->mission, 0, sizeof info->mission);
    info->elapsed = 0;
    info->filledAt = 0;
    std::memset(info->points, 0, sizeof info->points);
    info->limitCount = 0;
    std::memset(info->limits, 0, sizeof info->limits);
}

namespace {

// Entries beyond kScoreLimitMax are dropped silently, which keeps limitCount within the array.
void scoreAddLimit(GameInfo* info, int32_t kind, int32_t value) {
    if (info->limitCount < kScoreLimitMax) info->limits[info->limitCount++] = {kind, value};
}

}  // namespace

// Set info->gameType before the call, as it selects both the points and the limits. On a machine
// that is not the host the record comes back cleared and not valid.
void score_BuildGameInfo(GameInfo* info) {
    score_ClearGameInfo(info);
    if (!server_IsHost()) return;
    const ScoreGameSource& src = score_State.source;
    scoreClampCopy(info->gameName, src.gameName, sizeof info->gameName);
    scoreClampCopy(info->mission, src.missionTitle, sizeof info->mission);
    const uint32_t now = plat_Milliseconds();
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps once in
    // between.
    info->elapsed = static_cast<int32_t>(now - src.startTick);
    const ScoreRule* r = score_GetRule(score_State.table, info->gameType);
    if (r) std::memcpy(info->points, r->points, sizeof info->points);
    switch (info->gameType) {
    // The score and hill limits are added even when they are 0, while the objective, flag and time
    // limits go in only when set.
    case GAMETYPE_DEATHMATCH:
    case GAMETYPE_TEAM_DEATHMATCH: scoreAddLimit(info, 1, src.scoreLimit); break;
    case GAMETYPE_TEAM_KING_OF_THE_HILL:
    case GAMETYPE_KING_OF_THE_HILL: scoreAddLimit(info, 2, src.hillTime); break;
    case GAMETYPE_SEARCH_AND_DESTROY:
    case GAMETYPE_ATTACK_AND_DEFEND:
        if (src.objectives[1] > 0) scoreAddLimit(info, 3, src.objectives[1]);
        if (src.objectives[0] > 0) scoreAddLimit(info, 4, src.objectives[0]);
        break;
    case GAMETYPE_CAPTURE_THE_FLAG:
        if (src.flagCounts[1] > 0) scoreAddLimit(info, 7, src.flagCounts[1]);
        if (src.flagCounts[0] > 0) scoreAddLimit(info, 6, src.flagCounts[0]);
        break;
    case GAMETYPE_FLAGBALL:
    case GAMETYPE_FLAGMATCH: scoreAddLimit(info, 5, src.scoreLimit); break;
    default: break;
    }
    if (server_IsNetworked() && src.timeLimitMinutes != 0) scoreAddLimit(info, 8, src.timeLimitMinutes);
    info->filledAt = static_cast<int32_t>(now);
    // Marked valid last, once every field is filled; the pack function and the readers below
    // refuse a record without it.
    info->valid = 1;
}

namespace {

// Writes bytes in sequence and keeps advancing past the end of the buffer, so that at finally
// tells how much room the whole record needs.
struct ScorePackCursor {
    uint8_t* p;
    int32_t cap;
    int32_t at;
    void put(const void* src, int32_t n) {
        // A field that does not fit is left out whole, never cut, but still counted.
        if (at + n <= cap) std::memcpy(p + at, src, static_cast<size_t>(n));
        at += n;
    }
    void putU8(int32_t v) {
        const uint8_t b = static_cast<uint8_t>(v);
        put(&b, 1);
    }
    // Low byte first whatever the machine's own order: 300 is stored as 2C 01 00 00.
    void putS32(int32_t v) {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        put(b, 4);
    }
    // Writes at most cap - 1 characters and a closing zero byte, so a text of two characters takes
    // three bytes.
    void putText(const char* s, int32_t cap) {
        const int32_t n = static_cast<int32_t>(strnlen(s, static_cast<size_t>(cap - 1)));
        put(s, n);
        putU8(0);
    }
};

// Reads what ScorePackCursor wrote. A failed read clears ok, which is never set again, so the
// caller can read a run of fields and test once at the end.
struct ScoreUnpackCursor {
    const uint8_t* p;
    int32_t size;
    int32_t at;
    bool ok = true;
    int32_t u8() {
        if (at + 1 > size) return ok = false, 0;
        return p[at++];
    }
    int32_t s32() {
        if (at + 4 > size) return ok = false, 0;
        const uint32_t v = p[at] | (p[at + 1] << 8) | (p[at + 2] << 16) | (uint32_t{p[at + 3]} << 24);
        at += 4;
        return static_cast<int32_t>(v);
    }
    void text(char* dst, int32_t cap) {
        int32_t n = 0;
        // Characters beyond the capacity are skipped but still consumed up to the zero byte, so
        // the fields after an overlong text are read from the right place.
        while (at < size && p[at]) {
            if (n < cap - 1) dst[n++] = static_cast<char>(p[at]);
            ++at;
        }
        dst[n] = '\0';
        // Reaching the end of the data without a zero byte means the text was cut off.
        if (at >= size) ok = false;
        else ++at;
    }
};

}  // namespace

// The result is 0 even when the buffer was too small; a caller has to compare *length with the
// capacity to know that the record is complete.
int32_t score_PackGameInfo(const GameInfo* info, uint8_t* buffer, int32_t capacity, int32_t* length) {
    if (length) *length = 0;
    if (!info || !info->valid || !buffer || capacity < 0) return -1;
    ScorePackCursor c{buffer, capacity, 0};
    c.putText(info->gameName, sizeof info->gameName);
    c.putText(info->mission, sizeof info->mission);
    c.putU8(info->gameType);
    c.putU8(info->maxPlayers);
    c.putS32(info->elapsed);
    for (int32_t v : info->points) c.putS32(v);
    // The count is clamped before it is written, so the number announced matches the entries that
    // follow. Each entry takes 5 bytes.
    const int32_t n =
        info->limitCount < 0 ? 0 : (info->limitCount > kScoreLimitMax ? kScoreLimitMax : info->limitCount);
    c.putU8(n);
    for (int32_t i = 0; i < n; ++i) {
        c.putU8(info->limits[i].kind);
        c.putS32(info->limits[i].value);
    }
    if (length) *length = c.at;
    return 0;
}

int32_t score_UnpackGameInfo(GameInfo* info, const uint8_t* buffer, int32_t size) {
    if (!info) return -1;
    score_ClearGameInfo(info);
    if (!buffer || size <= 0) return -1;
    ScoreUnpackCursor c{buffer, size, 0};
    c.text(info->gameName, sizeof info->gameName);
    c.text(info->mission, sizeof info->mission);
    // Type and player maximum wait in locals until the whole record has been read, because
    // score_ClearGameInfo would not undo them after a failure.
    const int32_t type = c.u8();
    const int32_t maxPlayers = c.u8();
    info->elapsed = c.s32();
    for (int32_t& v : info->points) v = c.s32();
    const int32_t n = c.u8();
    // Stops at the first short read, so a large count in a cut record does not keep the loop
    // running.
    for (int32_t i = 0; i < n && c.ok; ++i) {
        const int32_t kind = c.u8();
        const int32_t value = c.s32();
        // A kind above 8 or an entry beyond the array is dropped, but its bytes were already
        // consumed and the next entry is still read correctly.
        if (c.ok && kind >= 0 && kind <= 8 && info->limitCount < kScoreLimitMax)
            info->limits[info->limitCount++] = {kind, value};
    }
    if (!c.ok) {
        score_ClearGameInfo(info);
        return -1;
    }
    info->gameType = type;
    info->maxPlayers = maxPlayers;
    // Stamped with the reader's own clock, so the elapsed time runs on from here without the two
    // machines' clocks having to agree.
    info->filledAt = static_cast<int32_t>(plat_Milliseconds());
    info->valid = 1;
    return 0;
}

int32_t score_GameInfoValue(const GameInfo* info, int32_t index) {
    return info && info->valid && index >= 0 && index < kScorePointCount ? info->points[index] : 0;
}

int32_t score_GameInfoElapsed(const GameInfo* info) {
    if (!info || !info->valid) return 0;
    // Adds the time since the record was filled: an elapsed value of 60000 filled at 5000 reads
    // 63000 when the clock shows 8000.
    return static_cast<int32_t>(plat_Milliseconds()) + info->elapsed - info->filledAt;
}

const GameInfoLimit* score_GameInfoLimit(const GameInfo* info, int32_t index) {
    return info && info->valid && index >= 0 && index < info->limitCount ? &info->limits[index] : nullptr;
}
