// The walk over the compiled script, its state block and the context variables it reads.
#include "mission/wac_run.h"

#include <cstdio>
#include <cstring>

#include "character/player.h"
#include "engine/math.h"
#include "engine/sys.h"
#include "gfx/face.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/notes.h"
#include "mission/wac_builtins.h"
#include "platform/bytes.h"
#include "platform/msgbox.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/speaker.h"

// wac_SaveState writes the block out word by word, so these offsets are the layout of the saved
// data. For example, v and g take 256 * 4 = 1024 bytes each, and ifRun takes 1024 * 4 = 4096,
// which puts seed at 6144.
static_assert(sizeof(WacState) == WAC_STATE_BYTES);
static_assert(offsetof(WacState, v) == 0);
static_assert(offsetof(WacState, g) == 1024);
static_assert(offsetof(WacState, ifRun) == 2048);
static_assert(offsetof(WacState, seed) == 6144);
static_assert(offsetof(WacState, weaponFired) == 6148);
static_assert(offsetof(WacState, fireBlock) == 6188);
static_assert(offsetof(WacState, squadEvent) == 6228);
static_assert(offsetof(WacState, squadSpeaker) == 6244);
static_assert(offsetof(WacState, squadClass) == 6260);
static_assert(offsetof(WacState, squadRuns) == 6276);
static_assert(offsetof(WacState, tickCalls) == 6292);
static_assert(offsetof(WacState, ticks) == 6296);

WacRunState wac_State;

namespace {

// A valid call has 0, 0x41, 0x4F or 0x58 in its top byte, with or without 0x80 for NOT. None of
// these equals the three values here, so the top byte alone tells the words apart.
constexpr uint32_t kWacTopIf = 0x49, kWacTopThen = 0x54, kWacTopElse = 0x45;
constexpr int32_t kWacDefaultLifetime = 30;
constexpr int32_t kWacQueueCeiling = 10000;
constexpr uint32_t kWacDeadFlag = 0x4;

// The box is mirrored to standard error and never blocks without a display (it answers OK then).
int32_t wacReportBox(const char* text) {
    return plat_MessageBox(sys_State.window, "Script Report", text, PLAT_MB_OKCANCEL) == PLAT_IDCANCEL;
}

void wacFatalExit() { sys_FatalExit(); }

// The live homes of the block's shared parts, which the rest of the game reads directly.
void wacPullShared(WacState& b) {
    // Scripts read and write V variables in event_State, not in the block. The block's copies are
    // brought up to date just for saving and may be stale in between.
    std::memcpy(b.v, event_State.missionVars, sizeof b.v);
    std::memcpy(b.weaponFired, mission_WeaponFired, sizeof b.weaponFired);
    std::memcpy(b.fireBlock, mission_BlockFire, sizeof b.fireBlock);
}

void wacPushShared(const WacState& b) {
    std::memcpy(event_State.missionVars, b.v, sizeof b.v);
    std::memcpy(mission_WeaponFired, b.weaponFired, sizeof b.weaponFired);
    std::memcpy(mission_BlockFire, b.fireBlock, sizeof b.fireBlock);
}

bool wacArgValid(uint32_t w) {
    const uint32_t kind = w >> 24, index = w & 0xFFFFFFu;
    switch (kind) {
    case WAC_ARG_ZERO: return index == 0;
    // Checked against the size of the pool and not the cells in use, which is enough to keep the
    // access inside the array.
    case WAC_ARG_CONST: return index < uint32_t(WAC_POOL_CELLS);
    case WAC_ARG_V:
    case WAC_ARG_G: return index < uint32_t(WAC_VARIABLE_RANGE);
    case WAC_ARG_NAMED: return index < uint32_t(WAC_VARIABLE_COUNT);
    case WAC_ARG_MUSIC: return true;  // resolved when read; absent cells read as the zero cell
    case WAC_ARG_TEXT: return index < uint32_t(WAC_STRING_BYTES);
    default: return false;
    }
}

bool wacCallValid(const uint32_t* code, int32_t at, int32_t end) {
    const uint32_t w = code[at];
    // Bit 31 is the NOT flag and is masked off before the join is compared.
    const uint32_t join = w >> 24 & 0x7F;
    if (join != 0 && join != WAC_JOIN_AND && join != WAC_JOIN_OR && join != WAC_JOIN_XOR) return false;
    const bool action = (w & WAC_CALL_ACTION) != 0;
    const uint32_t index = w & 0x7FFFu;
    if (index >= uint32_t(action ? WAC_ACTION_COUNT : WAC_CONDITION_COUNT)) return false;
    const int32_t want = action ? wac_Actions[index].argCount : wac_Conditions[index].argCount;
    // The count must agree with the table, because the run steps by the count in the word while
    // the built-in expects the table's. The second test keeps the arguments inside the code.
    if (int32_t(w >> 16 & 0xFF) != want || at + want >= end) return false;
    for (int32_t a = 1; a <= want; ++a)
        if (!wacArgValid(code[at + a])) return false;
    return true;
}

// Returns 0 so that a failed check can report and leave in one statement.
int32_t wacFail(int32_t at, const char* why) {
    std::fprintf(stderr, "Script: code word %d %s; the script does not run\n", at, why);
    return 0;
}

// A person of the context search: the player excluded, only kinds with a "sqb_rate" value.
int32_t wacSqbRate(const DCB* o) { return o->def ? o->def->kind.squib.rate : 0; }

int32_t wacFaceGesture(const DCB* o) {
    if (!o->face_handle) return -1;
    const FaceAttachment* f = face_Get(o->face_handle);
    return f ? f->current : -1;
}

// Negating in unsigned avoids signed overflow; the lowest value comes back unchanged.
int32_t wacAbs(int32_t v) { return v < 0 ? int32_t(0u - uint32_t(v)) : v; }

// The nearest dead person's or enemy's values: type, id, animation command word and group.
void wacCopyPerson(const DCB* o, int32_t* vars, WacVar type, WacVar ssn, WacVar move, WacVar group) {
    vars[type] = wacSqbRate(o);
    vars[ssn] = o->mission_id;
    vars[move] = o->goal_id;
    vars[group] = o->group;
}

// The nearest person's values; its orders, group, team and target only with a person extension.
void wacCopyNear(const DCB* o, int32_t* vars) {
    vars[WACV_NEARTYPE] = wacSqbRate(o);
    vars[WACV_NEARSSN] = o->mission_id;
    vars[WACV_NEARMOVE] = o->goal_id;
    vars[WACV_NEARFACE] = wacFaceGesture(o);
    vars[WACV_NEARHP] = o->hit_points;
    vars[WACV_NEARMODE] = wac_PersonModeByte(o);
    vars[WACV_NEARFIRE] = wac_PersonFiringWord(o);
    const PersonExt* x = o->person_ext;
    // Without the extension the remaining values stay at the 0 that wac_UpdateContext gave them.
    if (!x) return;
    // Drops the 16 fraction bits: 0x00028000, which is 2.5, becomes 2.
    vars[WACV_NEARATMAX] = x->attack_max >> 16;
    vars[WACV_NEAREDMAX] = x->engage_max >> 16;
    vars[WACV_NEAREDMIN] = x->engage_min >> 16;
    vars[WACV_NEARFLYING] = (x->flags & 0x40000u) ? 1 : 0;
    vars[WACV_NEARGUARD] = (x->flags & 0x2u) ? 1 : 0;
    vars[WACV_NEARBLIND] = (x->flags & 0x1u) ? 1 : 0;
    vars[WACV_NEARCOWARD] = (x->flags & 0x10000u) ? 1 : 0;
    vars[WACV_NEARWP] = x->order_value1;
    vars[WACV_NEARSUBWP] = x->order_value2;
    vars[WACV_NEARGROUP] = o->group;
    vars[WACV_NEARTEAM] = o->side;
    const DCB* target = x->target;
    vars[WACV_NEARTSSN] = target ? target->mission_id : 0;
}

// Checks the loaded code and resolves the cells of its arguments once, so a run indexes nothing.
void wacCheckLoaded() {
    WacRunState& s = wac_State;
    const uint32_t* code = wacc_State.code;
    s.checked = code ? wac_CheckCode(code, wacc_State.codeWords) : 0;
    // wac_Run compares its argument with this pointer, so a buffer that did not pass the check is
    // not run.
    s.checkedCode = s.checked ? code : nullptr;
    // One entry per code word, so an argument and its cell share the same index.
    s.cells.assign(size_t(WAC_BUFFER_WORDS), nullptr);
    // Needs no bound of its own, since wac_CheckCode has already found the end word.
    for (int32_t i = 0; s.checked && code[i] != WAC_END_WORD;) {
        const uint32_t w = code[i], top = w >> 24;
        if (top == kWacTopIf || top == kWacTopThen || top == kWacTopElse) {
            ++i;
            continue;
        }
        const int32_t args = int32_t(w >> 16 & 0xFF);
        // Music arguments keep a null entry. Text arguments have no cell of their own and get the
        // zero cell.
        for (int32_t a = 1; a <= args; ++a)
            if (code[i + a] >> 24 != WAC_ARG_MUSIC) s.cells[size_t(i + a)] = wac_Cell(code[i + a]);
        i += 1 + args;
    }
}

}  // namespace

WacHooks wac_DefaultHooks() { return {wacReportBox, wacFatalExit}; }

void wac_Reset() {
    wac_ForgetSpeech();
    wac_State = WacRunState{};
    speaker_Reset();
}

// Never returns null: an unknown kind, an index out of range or an absent music variable gives the
// zero cell.
int32_t* wac_Cell(uint32_t w) {
    const uint32_t kind = w >> 24, index = w & 0xFFFFFFu;
    switch (kind) {
    case WAC_ARG_CONST:
        if (index < uint32_t(WAC_POOL_CELLS)) return &wacc_State.pool[index];
        break;
    case WAC_ARG_V:
        // Points at the live variable, not at the block's copy.
        if (index < uint32_t(WAC_VARIABLE_RANGE)) return &event_State.missionVars[index];
        break;
    case WAC_ARG_G:
        if (index < uint32_t(WAC_VARIABLE_RANGE)) return &wac_State.block.g[index];
        break;
    case WAC_ARG_NAMED:
        if (index < uint32_t(WAC_VARIABLE_COUNT)) return &wac_State.vars[index];
        break;
    case WAC_ARG_MUSIC:
        if (int32_t* cell = wac_MusicCell(int32_t(index))) return cell;
        break;
    default: break;
    }
    // Cleared on each use, so a value stored there directly does not show up in the next lookup.
    wac_State.zeroCell = 0;
    return &wac_State.zeroCell;
}

const char* wac_Text(uint32_t w) {
    if (w >> 24 != WAC_ARG_TEXT) return nullptr;
    const uint32_t at = w & 0xFFFFFFu;
    if (at >= uint32_t(WAC_STRING_BYTES)) return nullptr;
    // Ends the whole space with a terminator, so a text at any accepted offset ends inside the
    // array.
    wacc_State.strings[WAC_STRING_BYTES - 1] = 0;
    return wacc_State.strings + at;
}

// constantCell puts the number 0 in pool cell 0, so a write aimed at a literal 0 is dropped just
// like one to a missing argument.
void wac_Write(int32_t* cell, int32_t value) {
    // The pool's cell 0 and the shared zero cell stand for "nothing": they always read 0.
    if (cell == &wac_State.zeroCell || cell == &wacc_State.pool[0]) return;
    *cell = value;
}

uint32_t wac_StepSeed() {
    uint32_t s = wac_State.block.seed;
    // Rotates left by 9 bits, then adds the constant if the top bit is set. 1 becomes 0x200, and
    // 0x00400000 becomes 0x80000000 and then 0x801ABB09. A seed of 0 stays 0.
    s = s << 9 | s >> 23;
    if (s & 0x80000000u) s += 0x1ABB09u;
    wac_State.block.seed = s;
    return s;
}

int wac_CheckCode(const uint32_t* code, int32_t words) {
    if (!code || words < 1 || words > WAC_BUFFER_WORDS) return wacFail(0, "outside the buffer");
    int32_t end = -1;
    // The first pass finds the end word and validates the calls. The jumps need a second pass,
    // because their upper bound is that end.
    for (int32_t i = 0; i < words && end < 0;) {
        const uint32_t w = code[i];
        const uint32_t top = w >> 24;
        if (w == WAC_END_WORD) {
            end = i;
        } else if (top == kWacTopIf) {
            // wac_Run uses this number as an index into ifRun.
            if ((w & 0xFFFFFFu) >= uint32_t(WAC_MAX_IFS)) return wacFail(i, "IF number out of range");
            ++i;
        } else if (top == kWacTopThen || top == kWacTopElse) {
            ++i;
        } else {
            if (!wacCallValid(code, i, words)) return wacFail(i, "is not a valid call");
            i += 1 + int32_t(w >> 16 & 0xFF);
        }
    }
    if (end < 0) return wacFail(words, "has no end word");
    // Jumps may only go forward and land within the code, so a run visits each word at most once.
    for (int32_t i = 0; i < end;) {
        const uint32_t w = code[i], top = w >> 24;
        if (top == kWacTopThen || top == kWacTopElse) {
            const int32_t to = int32_t(w & 0xFFFFFFu);
            // A target equal to the end is fine: it belongs to a block closed at the very end. The
            // first test also refuses a THEN or ELSE whose target was never filled in and is still
            // 0.
            if (to <= i || to > end) return wacFail(i, "jumps outside the code");
        }
        i += (top == kWacTopIf || top == kWacTopThen || top == kWacTopElse) ? 1 : 1 + int32_t(w >> 16 & 0xFF);
    }
    return 1;
}

void wac_UpdateContext() {
    int32_t* v = wac_State.vars;
    // A negative winner counts as no winner yet, so GameOver, Win and Lose are all 0.
    const int32_t winner = mission_State.winner < 0 ? 0 : mission_State.winner;
    v[WACV_GAMEOVER] = winner != 0;
    v[WACV_WIN] = winner == 1;
    v[WACV_LOSE] = winner == 2;
    v[WACV_TICKS] = wac_State.block.ticks;
    // Clears entries 8 to 37 of the name table in one sweep, so values from an earlier run do not
    // linger when nobody is found. This relies on those constants staying contiguous.
    for (int32_t i = WACV_NEARTSSN; i <= WACV_BADGROUP; ++i) v[i] = 0;
    const DCB* me = localperson_State.object;
    v[WACV_HEALTH] = me ? me->hit_points : 0;
    v[WACV_MANA] = me ? me->meter2 : 0;
    v[WACV_MOVE] = me ? me->goal_id : 0;
    v[WACV_FACE] = me ? wacFaceGesture(me) : 0;
    // Without a local person SSN keeps its last value, while the four values above go to 0.
    if (me) v[WACV_SSN] = me->mission_id;
    else v[WACV_SEATBELT] = 0;
    const int32_t r = env_State.viewdistance;
    // Twice the view distance stands for "nobody found". With a view distance of 100 units the
    // three distances then read 200.
    const int32_t start = int32_t(uint32_t(r) * 2u);
    int32_t nearD = start, deadD = start, badD = start;
    const DCB *nearP = nullptr, *deadP = nullptr, *badP = nullptr;
    for (int32_t i = 0; me && dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        const DCB* o = &dcb_Arrays.people[i];
        if (o == me || !o->def_index || !wacSqbRate(o)) continue;
        const int32_t dx = wacAbs(o->pos[0] - me->pos[0]), dy = wacAbs(o->pos[1] - me->pos[1]);
        // A cheap square test before the distance is computed; height is not limited here.
        if (dx > r || dy > r) continue;
        const int32_t d = math_FastDistance(dx, dy, wacAbs(o->pos[2] - me->pos[2]));
        if (o->flags & kWacDeadFlag) {
            // The strict comparison keeps the earlier person in the array when two are equally
            // far.
            if (d < deadD) deadD = d, deadP = o;
        } else if (o->side == 2 && d < badD) {
            badD = d, badP = o;
        }
        // Living and dead both count here, so one person can fill the Near values as well as the
        // Dead or Bad ones.
        if (d < nearD) nearD = d, nearP = o;
    }
    if (badP) wacCopyPerson(badP, v, WACV_BADTYPE, WACV_BADSSN, WACV_BADMOVE, WACV_BADGROUP);
    if (deadP) wacCopyPerson(deadP, v, WACV_DEADTYPE, WACV_DEADSSN, WACV_DEADMOVE, WACV_DEADGROUP);
    if (nearP) wacCopyNear(nearP, v);
    // Null when nobody qualified, and renewed at the start of each run.
    wac_State.nearPerson = const_cast<DCB*>(nearP);
    v[WACV_NEARDIST] = nearD >> 16;
    v[WACV_DEADDIST] = deadD >> 16;
    v[WACV_BADDIST] = badD >> 16;
}

void wac_Run(const uint32_t* code) {
    if (!code || !wac_State.checked || code != wac_State.checkedCode) return;
    wac_UpdateContext();
    WacRunState& s = wac_State;
    int32_t& result = s.vars[WACV_RESULT];
    // There is one running result and no stack. Actions store their outcome in it too, since they
    // go through the same code as conditions.
    result = 0;
    s.currentIf = 0;
    for (int32_t i = 0; i < WAC_BUFFER_WORDS && code[i] != WAC_END_WORD;) {
        const uint32_t w = code[i], top = w >> 24;
        if (top == kWacTopIf) {
            s.currentIf = int32_t(w & 0xFFFFFFu);
            ++i;
        } else if (top == kWacTopThen) {
            if (result) {
                // Remembers the tick at which this IF last passed; wac_Start sets -1 for one that
                // has not passed yet.
                s.block.ifRun[s.currentIf] = s.block.ticks;
                ++s.passedIfs;
                ++i;
            } else {
                i = int32_t(w & 0xFFFFFFu);
            }
        } else if (top == kWacTopElse) {
            // Reached by running off the end of the true branch, as a false THEN lands behind this
            // word.
            i = int32_t(w & 0xFFFFFFu);
        } else {
            const int32_t args = int32_t(w >> 16 & 0xFF);
            // Reduced to 0 or 1, so that the XOR below works as a NOT.
            int32_t value = wac_CallBuiltin(w, code + i + 1, s.cells.data() + i + 1) ? 1 : 0;
            ++s.calls;
            if (w & WAC_CALL_NOT) value ^= 1;
            // Joins apply strictly from left to right: true OR false AND false is (1 or 0) and 0,
            // which is false. Nothing is short-circuited, because the built-in has already been
            // called by now.
            switch (w >> 24 & 0x7F) {
            case WAC_JOIN_AND: result = result && value; break;
            case WAC_JOIN_OR: result = result || value; break;
            case WAC_JOIN_XOR: result = (result != 0) != (value != 0); break;
            default: result = value; break;
            }
            i += 1 + args;
        }
    }
    // The lifetimes count runs of the script, so an entry scheduled with 30 is used up after 30
    // runs.
    for (int32_t& runs : s.block.squadRuns)
        if (runs > 0) --runs;
    // Cleared after the walk, so a shot noted between two runs is seen by just the next one.
    for (int32_t& fired : mission_WeaponFired) fired = 0;
}

void wac_Start() {
    WacState& b = wac_State.block;
    // wac_Unload saves a nonzero exit code in endCode, which is used here when mission_ExitCode is
    // back at 0.
    const int32_t ended = mission_ExitCode != 0 ? mission_ExitCode : wac_State.endCode;
    // The G variables survive into the next mission if the last one ended with the link code; the
    // V variables are always cleared.
    if (ended != WAC_LINK_EXIT_CODE) std::memset(b.g, 0, sizeof b.g);
    std::memset(event_State.missionVars, 0, sizeof event_State.missionVars);
    for (int32_t& run : b.ifRun) run = -1;
    b.seed = WAC_RESET_SEED;
    for (int32_t i = 0; i < WAC_WEAPON_CATEGORIES; ++i) mission_WeaponFired[i] = mission_BlockFire[i] = 0;
    for (int32_t i = 0; i < WAC_SQUAD_SLOTS; ++i)
        b.squadEvent[i] = b.squadSpeaker[i] = b.squadClass[i] = b.squadRuns[i] = 0;
    wac_State.selectedSlot = 0;
    wac_State.vars[WACV_SQUADSSN] = wac_State.vars[WACV_SQUADWHO] = 0;
    wac_State.vars[WACV_SEATBELT] = 0;
    wac_State.vars[WACV_WIND] = 256;
    wac_ForceAnim = 0;
    // Both counters go from -1 to 0 before the walk, so the first run happens at tick 0.
    b.tickCalls = b.ticks = -1;
    ++b.tickCalls;
    ++b.ticks;
    // Must come before the run, which returns at once for code that is not marked as checked.
    wacCheckLoaded();
    wac_Run(wacc_State.code);
}

void wac_Tick() {
    WacState& b = wac_State.block;
    // Counting in unsigned lets the counter wrap without signed overflow.
    b.tickCalls = int32_t(uint32_t(b.tickCalls) + 1u);
    // wac_Start has already run the script at count 0, so the next run comes once a full period of
    // calls has passed.
    if (b.tickCalls % WAC_TICK_PERIOD != 0) return;
    b.ticks = int32_t(uint32_t(b.ticks) + 1u);
    wac_Run(wacc_State.code);
}

void wac_ScheduleAction(int32_t speakerId, int32_t speakerClass, int32_t eventNumber, int32_t runs) {
    WacState& b = wac_State.block;
    // Looks for the slot with the fewest runs left, the first one on a tie. With 3, 0, 5 and 0
    // left it takes the second; when none is free, the entry closest to its end is overwritten.
    int32_t slot = 0, fewest = kWacQueueCeiling;
    for (int32_t i = 0; i < WAC_SQUAD_SLOTS; ++i)
        if (b.squadRuns[i] < fewest) fewest = b.squadRuns[i], slot = i;
    b.squadEvent[slot] = eventNumber;
    b.squadSpeaker[slot] = speakerId;
    b.squadClass[slot] = speakerClass;
    // 0 asks for the default lifetime, since storing it would leave the slot looking free.
    b.squadRuns[slot] = runs == 0 ? kWacDefaultLifetime : runs;
}

void wac_SaveState(uint8_t* destination) {
    WacState& b = wac_State.block;
    // Has to come first, or the save would hold outdated V variables and weapon entries.
    wacPullShared(b);
    const int32_t* words = reinterpret_cast<const int32_t*>(&b);
    // Words are written in little-endian order whatever the machine. The destination needs room
    // for WAC_STATE_BYTES.
    for (int32_t i = 0; i < WAC_STATE_BYTES / 4; ++i) put_u32le(destination + 4 * i, uint32_t(words[i]));
}

int wac_LoadState(const uint8_t* source, size_t size) {
    // A short or absent source is refused before anything has been changed.
    if (!source || size < size_t(WAC_STATE_BYTES)) return -1;
    WacState& b = wac_State.block;
    int32_t* words = reinterpret_cast<int32_t*>(&b);
    for (int32_t i = 0; i < WAC_STATE_BYTES / 4; ++i) words[i] = int32_t(get_u32le(source + 4 * i));
    // Hands the loaded values to the places the game reads; without this the next save would
    // overwrite them with the old ones.
    wacPushShared(b);
    return 0;
}
