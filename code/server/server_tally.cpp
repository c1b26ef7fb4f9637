// The single-play tally, the dialog cues and the player lookups by person.
#include "server/server_tally.h"

#include <cstring>

#include "engine/text.h"
#include "engine/wsnd.h"
#include "platform/bytes.h"
#include "server/outgoing.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_send.h"
#include "server/server_win.h"
#include "wire/mpwire.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/mission_load.h"
#include "world/world_state.h"

// Keeps the running score of a single-play mission and fills the end-of-mission record from it.
// The people counts come from a pass over the people array plus later spawns, hits and script
// awards add to the totals, and server_TallyRecord copies them out. Everything shares
// srvtally_State, so a reset must come before the counting. Hits on civilians or friends can end
// the mission from inside the tally. The dialog cue and the player lookups at the end don't use
// this state.
SrvtallyState srvtally_State;

// The hooks and sounds are set from outside the tally, so they are carried across while every
// counter returns to its initial value.
void srvtally_Reset() {
    const ServerTallyHooks hooks = srvtally_State.hooks;
    const ServerTallySounds sounds = srvtally_State.sounds;
    srvtally_State = SrvtallyState{};
    srvtally_State.hooks = hooks;
    srvtally_State.sounds = sounds;
}

namespace {

constexpr int32_t kTallyDialogType = WIRE_DIALOG;
// Longest text in bytes, without its terminator.
constexpr int32_t kTallyTextMax = 255;
// Where the win list's positions 1..8 lie in the mission header.
constexpr int32_t kTallyWinListOffset = 188;

// Sorts a person into one of three rows: unit types 3 and 4 give row 0, type 9 gives row 1, and
// anything else, including a person with no definition, gives row 2.
int32_t tally_Kind(const DCB* person) {
    const int32_t kind = person->def ? person->def->unit_type : 0;
    return kind == 3 || kind == 4 ? 0 : kind == 9 ? 1 : 2;
}

// Tests by address whether the object lies in the people array; the end is exclusive. Other
// objects fail, so their side is ignored when a hit is sorted.
bool tally_IsPerson(const DCB* o) {
    return o && dcb_Arrays.people && o >= dcb_Arrays.people && o < dcb_Arrays.people + dcb_Arrays.peopleCount;
}

bool tally_IsObjective(const DCB* o) { return o->mission_bytes[0] != 0; }

// An objective person who is on neither side 0 nor side 1 is counted in both the objective and the
// enemy totals.
void tally_Count(const DCB* person) {
    SrvtallyState& t = srvtally_State;
    if (tally_IsObjective(person)) ++t.objectivePersons;
    if (person->side != 0 && person->side != 1) {
        ++t.enemyPersons[tally_Kind(person)];
        ++t.enemyTotal;
    }
}

// Difficulty scales awards: x 3/4 on easy, x 3/2 on hard.
double tally_Scaled(double points) {
    return server_Difficulty == -1 ? points * 3 / 4 : server_Difficulty == 1 ? points * 3 / 2 : points;
}

// Clamps to the int32 range before the cast, since casting an out-of-range double is undefined.
// Fractions drop toward zero: 25 points on easy is 18.75 and becomes 18.
int32_t tally_Whole(double v) {
    return v >= 2147483647.0 ? 2147483647 : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

void tally_Warn(const char* set) {
    if (SndTrigSet* s = set ? wsnd_NamedSetByName(set) : nullptr) wsnd_Play2D(s);
}

// Sets the end texts before server_MissionOver. Each hook is optional, and the flag is later
// written to the record.
void tally_GoBerserk() {
    SrvtallyState& t = srvtally_State;
    t.berserk = 1;
    const char* text = text_Get("Misc", "STRMISC_BERZERK");
    if (t.hooks.showMessage) t.hooks.showMessage(text);
    if (t.hooks.setEndReason) t.hooks.setEndReason(text);
    if (t.hooks.setEndMessage) t.hooks.setEndMessage(text, 0);
    server_MissionOver(2);
}

// One more hit on civilians or friends: the first warns, the limit and every hit after it warn
// again and end the mission.
void tally_HitOnOwn(int32_t* hits, int32_t* points, int32_t value, const char* const warnings[2], int32_t limit) {
    ++*hits;
    *points -= value;
    // With a limit of 1 the first hit plays both warnings and ends the mission at once.
    if (*hits == 1) tally_Warn(warnings[0]);
    if (*hits >= limit) {
        tally_Warn(warnings[1]);
        tally_GoBerserk();
    }
}

}  // namespace

// Restarts only the people and objective counts; hits and points stay. Run it before any
// server_TallySpawnedPerson call, or those spawns are lost from the totals.
void server_TallyMissionPeople(const uint8_t* objectiveList, int32_t count) {
    SrvtallyState& t = srvtally_State;
    t.objectivePersons = t.enemyTotal = t.objectiveSlots = 0;
    std::memset(t.enemyPersons, 0, sizeof t.enemyPersons);
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i)
        if (dcb_Arrays.people[i].def_index) tally_Count(&dcb_Arrays.people[i]);
    for (int32_t i = 0; objectiveList && i < count && i < kTallyObjectiveSlots; ++i) {
        // The list ends at the first 0 or 255, so a list of 4, 7, 0, 9 gives two slots.
        if (objectiveList[i] == 0 || objectiveList[i] == 255) break;
        ++t.objectiveSlots;
    }
}

// Adds to the existing totals without checking for repeats, so call it once per spawn.
void server_TallySpawnedPerson(const DCB* person) {
    if (person) tally_Count(person);
}

// Points into the live mission header, not a copy, so the list changes whenever that header does.
const uint8_t* server_MissionObjectiveList() { return world_State.missionHeader.raw + kTallyWinListOffset; }

void server_TallyScriptPoints(int32_t amount) {
    if (!server_IsHost() || server_IsNetworked()) return;
    SrvtallyState& t = srvtally_State;
    // Counts calls, not points: an award of zero still raises the number reported as objectives
    // met.
    ++t.scriptAwards;
    t.scriptPoints = tally_Whole(double(t.scriptPoints) + tally_Scaled(amount));
}

void server_TallyPlayerHit(const DCB*, const DCB* target, float factor) {
    if (!target || !target->def || server_IsNetworked()) return;
    SrvtallyState& t = srvtally_State;
    // Any factor other than exactly 1 is used as given and skips the flags. When both flags are
    // set, the head shot's 2 wins over 3. A head shot on a target worth 50, on hard, gives 2 x 50
    // x 3/2 = 150.
    double f = factor;
    // A plain hit counts double on a head shot and triple on a knife kill.
    if (factor == 1.0f) f = (target->flags & 0x8000) ? 2.0 : (target->flags & 0x10000) ? 3.0 : 1.0;
    const int32_t value = tally_Whole(tally_Scaled(f * target->def->score));
    const bool person = tally_IsPerson(target);
    // The objective test comes before the side tests, so an objective person on side 0 or 1 earns
    // points and never moves the mission toward its berserk end.
    if (person && tally_IsObjective(target)) {
        ++t.objectiveHits;
        t.objectivePoints = tally_Whole(double(t.objectivePoints) + value);
    } else if (person && target->side == 0) {
        tally_HitOnOwn(&t.civilianHits, &t.civilianPoints, value, t.sounds.civilian, kTallyCivilianBerserk);
    } else if (person && target->side == 1) {
        tally_HitOnOwn(&t.friendlyHits, &t.friendlyPoints, value, t.sounds.friendly, kTallyFriendlyBerserk);
    } else {
        // Also takes targets outside the people array, whatever their side.
        const int32_t k = tally_Kind(target);
        ++t.enemyHits[k];
        t.enemyPoints[k] = tally_Whole(double(t.enemyPoints[k]) + value);
        if (t.enemyHits[k] > t.enemyHighest[k]) t.enemyHighest[k] = t.enemyHits[k];
    }
}

void server_TallyAiHit(const DCB*, const DCB* target) {
    if (!target || !target->def || server_IsNetworked()) return;
    SrvtallyState& t = srvtally_State;
    // Uses the plain score, with neither the hit factor nor the difficulty scaling that player
    // hits get.
    const int32_t value = target->def->score;
    const bool person = tally_IsPerson(target);
    const int32_t who = person && tally_IsObjective(target) ? TALLY_AI_OBJECTIVE
                        : person && target->side == 0       ? TALLY_AI_CIVILIAN
                        : person && target->side == 1       ? TALLY_AI_FRIENDLY
                                                            : TALLY_AI_ENEMY;
    ++t.aiHits[who];
    // Objective persons cost points here, whereas a player's hit on one adds them: a score of 50
    // changes the AI total by -50.
    const bool takesAway = who == TALLY_AI_CIVILIAN || who == TALLY_AI_FRIENDLY || who == TALLY_AI_OBJECTIVE;
    t.aiPoints[who] = tally_Whole(double(t.aiPoints[who]) + (takesAway ? -value : value));
}

int32_t server_TallyRecord(int32_t* words, int32_t count, int32_t result, int32_t seconds) {
    // A buffer that is too short is refused before anything is written, so a return of 0 leaves it
    // untouched.
    if (!words || count < kTallyRecordWords) return 0;
    const SrvtallyState& t = srvtally_State;
    std::memset(words, 0, sizeof(int32_t) * size_t(kTallyRecordWords));
    words[TALLY_REC_RESULT] = result;
    words[TALLY_REC_OBJECTIVES_MET] = t.scriptAwards;
    words[TALLY_REC_OBJECTIVES] = t.objectiveSlots;
    words[TALLY_REC_ENEMIES] = t.enemyTotal;
    words[TALLY_REC_SECONDS] = seconds;
    words[TALLY_REC_DIFFICULTY] = server_Difficulty;
    words[TALLY_REC_OBJECTIVE_PERSONS] = t.objectivePersons;
    words[TALLY_REC_SCRIPT_POINTS] = t.scriptPoints;
    // Rows are the three enemy kinds, then civilians, then friends, each a pair of hits and
    // points. The AI table below must keep the same row order.
    const int32_t player[5][2] = {{t.enemyHits[0], t.enemyPoints[0]},
                                  {t.enemyHits[1], t.enemyPoints[1]},
                                  {t.enemyHits[2], t.enemyPoints[2]},
                                  {t.civilianHits, t.civilianPoints},
                                  {t.friendlyHits, t.friendlyPoints}};
    // AI hits on enemies aren't split by kind, so row 0 holds them all and rows 1 and 2 stay zero.
    const int32_t ai[5][2] = {{t.aiHits[TALLY_AI_ENEMY], t.aiPoints[TALLY_AI_ENEMY]},
                              {0, 0},
                              {0, 0},
                              {t.aiHits[TALLY_AI_CIVILIAN], t.aiPoints[TALLY_AI_CIVILIAN]},
                              {t.aiHits[TALLY_AI_FRIENDLY], t.aiPoints[TALLY_AI_FRIENDLY]}};
    for (int32_t k = 0; k < 5; ++k)
        for (int32_t j = 0; j < 2; ++j) {
            // Each row takes two words: civilians are row 3, so their hits land at offset 6 and
            // their points at 7.
            words[TALLY_REC_PLAYER + 2 * k + j] = player[k][j];
            words[TALLY_REC_AI + 2 * k + j] = ai[k][j];
        }
    words[TALLY_REC_PLAYER_OBJECTIVE] = t.objectiveHits;
    words[TALLY_REC_PLAYER_OBJECTIVE + 1] = t.objectivePoints;
    words[TALLY_REC_AI_OBJECTIVE] = t.aiHits[TALLY_AI_OBJECTIVE];
    words[TALLY_REC_AI_OBJECTIVE + 1] = t.aiPoints[TALLY_AI_OBJECTIVE];
    words[TALLY_REC_BERSERK] = t.berserk;
    return 1;
}

void server_SendDialogCue(const char* text, int32_t value) {
    if (!server_IsHost()) return;
    // Room for the longest text, its terminator and the two-byte value.
    uint8_t b[kTallyTextMax + 3];
    // Longer text is cut at the limit, and null is sent as an empty string.
    size_t n = text ? strnlen(text, kTallyTextMax) : 0;
    if (n) std::memcpy(b, text, n);
    b[n++] = 0;
    // Only the low 16 bits travel, so -1 goes out as 65535. The text "hi" with value 5 makes five
    // bytes: two letters, a zero, then 5 and 0.
    put_u16le(b + n, static_cast<uint16_t>(value));
    n += 2;
    // The recipients must be chosen before the broadcast that goes out to them.
    server_SetRecipients(SRF_IN_GAME | SRF_NOT_HOST);
    server_Broadcast(kTallyDialogType, 1, -1, b, static_cast<int32_t>(n));
}

// Walks the list of players in use and compares pointers. It works without a host or network
// check, and gives 0 when there is no table.
int32_t server_IsPlayerPerson(const DCB* person) {
    if (!person) return 0;
    if (ServerPlayerTable* t = server_State.table)
        for (ServerPlayer* p = t->inUse.first; p; p = p->next)
            if (p->person == person) return 1;
    return 0;
}

// Fills each slot by position, so found[1] can be set while found[0] is null; check the slots, not
// just the count. Both are cleared first, so they are valid to read even when the function returns
// 0 early. Passing the same player's person twice counts 2.
int32_t server_FindPlayerPair(const DCB* a, const DCB* b, ServerPlayer* found[2]) {
    found[0] = found[1] = nullptr;
    if (!server_IsHost() || !server_IsNetworked()) return 0;
    found[0] = a ? server_FindPlayerByDcb(a) : nullptr;
    found[1] = b ? server_FindPlayerByDcb(b) : nullptr;
    return (found[0] ? 1 : 0) + (found[1] ? 1 : 0);
}
