/*
 * Turns script text into 32-bit code words. readWords cuts the text into words, and compileWord
 * takes each as an argument of the call still waiting for some, as a keyword, or as the name of a
 * built-in. The position, open blocks and pending join live in one WacCompileRun, while the pool,
 * strings, IF count and first error sit in wacc_State and carry over from one script to the next.
 * So wacc_BeginLoad has to come before the first wac_Compile of a load, and wacc_State.code must
 * already hold a buffer. Errors are noted and compiling goes on; a full buffer ends it.
 */
#include "mission/wac_compile.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/music.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "gfx/face.h"
#include "mission/mission_env.h"
#include "mission/wac_run.h"
#include "particles/pfx.h"
#include "weapons/ammodef.h"
#include "world/animmap.h"

WacCompilerState wacc_State;

// An entry's position is the index written into the call word, and its count decides how many
// following words are taken as arguments. Moving an entry changes the code that scripts compile
// to.
const WacKeyword wac_Conditions[WAC_CONDITION_COUNT] = {
    {"previous", 0},   {"chain", 1},       {"link", 2},     {"elapse", 1},     {"never", 0},     {"past", 1},
    {"before", 1},     {"ontick", 1},      {"random", 1},   {"outside", 0},    {"location", 1},  {"area", 1},
    {"area3D", 1},     {"squadevent", 1},  {"true", 1},     {"false", 1},      {"eq", 2},        {"ne", 2},
    {"lt", 2},         {"gt", 2},          {"le", 2},       {"ge", 2},         {"waveready", 0}, {"groupdead", 1},
    {"groupalive", 1}, {"ssndead", 1},     {"ssnalive", 1}, {"ssnwounded", 1}, {"ssnride", 1},   {"ssnridessn", 2},
    {"meride", 1},     {"event", 1},       {"ssngun", 1},   {"ssnloc", 2},     {"ssnarea", 2},   {"ssnarea3D", 2},
    {"dooropen", 1},   {"weaponfired", 1},
};

const WacKeyword wac_Actions[WAC_ACTION_COUNT] = {
    {"SSNtoWP", 2},  {"GtoWP", 2},      {"kill", 1},       {"remove", 1},      {"killSSN", 1},    {"removeSSN", 1},
    {"teleport", 2}, {"teleSSN", 2},    {"targetfx", 1},   {"ammo2tgt", 2},    {"fx2tgt", 2},     {"ammorain", 1},
    {"ammoarea", 2}, {"fxrain", 1},     {"sound2tgt", 2},  {"flash", 0},       {"farflash", 0},   {"quake", 1},
    {"set", 2},      {"add", 2},        {"sub", 2},        {"inc", 1},         {"dec", 1},        {"sound", 3},
    {"nearwave", 2}, {"wave", 2},       {"SSNwave", 3},    {"SSNradio", 2},    {"nearanim", 1},   {"SS2SSN", 2},
    {"nearface", 1}, {"face", 1},       {"anim", 1},       {"forceanim", 1},   {"SSNanim", 2},    {"GroupMin", 2},
    {"GroupMax", 2}, {"GroupAtt", 2},   {"GroupSpawn", 2}, {"GroupHP", 2},     {"SSNMin", 2},     {"SSNMax", 2},
    {"SSNAtt", 2},   {"SSNSpawn", 2},   {"SSNHP", 2},      {"report", 1},      {"report#", 2},    {"text", 1},
    {"text#", 2},    {"consol", 1},     {"consol#", 2},    {"opendoors", 1},   {"closedoors", 1}, {"colorfade", 1},
    {"sun", 3},      {"sky", 3},        {"ground", 3},     {"floor", 3},       {"ceiling", 3},    {"lightning", 3},
    {"cloud", 3},    {"fogcolor", 3},   {"fog", 3},        {"skyfogcolor", 3}, {"skyfog", 3},     {"fov", 1},
    {"skyspeed", 1}, {"skyheight", 1},  {"fogtype", 1},    {"fogdist", 1},     {"movefog", 2},    {"sunfade", 2},
    {"gain", 3},     {"ssnpspd", 2},    {"ssncspd", 2},    {"ssnuse", 1},      {"ssnrelease", 1}, {"ssn2ssn", 2},
    {"ssnface", 2},  {"squadclear", 0}, {"ssnturn", 2},    {"ssnguard", 2},    {"blockfire", 2},
};

// The position here is also the index into wac_State.vars that wac_Cell uses, so the order has to
// match the WACV_ constants.
const char wac_VariableNames[WAC_VARIABLE_COUNT][12] = {
    "result",    "ticks",     "GameOver",   "Win",      "Lose",      "SquadSSN",  "SquadWho",  "wind",
    "NearTSSN",  "NearDist",  "NearType",   "NearSSN",  "NearAtMax", "NearEDMax", "NearEDMin", "NearFlying",
    "NearGuard", "NearBlind", "NearCoward", "NearWP",   "NearSubWP", "NearGroup", "NearTeam",  "NearMode",
    "NearMove",  "NearFace",  "NearHP",     "NearFire", "DeadDist",  "DeadType",  "DeadSSN",   "DeadMove",
    "DeadGroup", "BadDist",   "BadType",    "BadSSN",   "BadMove",   "BadGroup",  "seatbelt",  "health",
    "mana",      "move",      "face",       "SSN",      "TSSN",      "RND",
};

namespace {

// ---- the game's resolvers

int32_t gameEffect(const char* name) {
    const int32_t handle = pfx_FindEffect(name);
    return handle > 0 ? handle : 0;
}

int32_t gameFace(const char* name) { return face_GestureIndex(name); }

// A sound set as the number of its bank (0 the mission's, 1 the common one) << 16 | its index + 1.
int32_t gameSetIn(SndTrigBank* bank, int32_t bankNumber, const char* name) {
    // The index below is a pointer difference from bank->sets, so a bank without sets has to leave
    // early.
    if (!bank || !bank->sets) return 0;
    const SndTrigSet* set = sndtrig_FindSet(name, bank);
    if (!set) return 0;
    // The + 1 keeps the first set of bank 0 from becoming 0, which means unknown. The third set of
    // bank 1 gives 1 << 16 | 3 = 65539.
    return bankNumber << 16 | static_cast<int32_t>(set - bank->sets + 1);
}

int32_t gameSoundSet(const char* name) {
    // The mission's bank is asked first, so its set wins over a common one of the same name.
    if (const int32_t v = gameSetIn(wsnd_BankB(), 0, name)) return v;
    return gameSetIn(wsnd_BankA(), 1, name);
}

int32_t gameAnim(const char* name) { return anim_GetIdByName(name); }
int32_t gameAmmo(const char* name) { return ammodef_FindByName(name); }

int32_t gameMusicVariables() {
    // Counts by probing numbers from 0 until one has no address; the cap bounds the loop.
    int32_t n = 0;
    while (n < 0x10000 && music_VariableAddress(n)) ++n;
    return n;
}

constexpr WacResolver kGameResolver = {gameEffect, gameFace, gameSoundSet, gameAnim, gameAmmo, gameMusicVariables};

// ---- one compile

struct OpenBlock {
    int32_t word;  // the THEN or ELSE word's position
    // The line of the THEN. It is kept when an ELSE takes over the entry, so "Missing ENDIF"
    // points at the start of the block.
    int32_t line;
};

struct WacCompileRun {
    const char* file;
    uint32_t* code;
    int32_t pos;
    int32_t limit;
    int32_t line = 1;
    OpenBlock open[WAC_MAX_NESTING];
    int32_t openCount = 0;
    // While this is above 0, the next word is tried as an argument before anything else.
    int32_t pendingArgs = 0;
    int32_t callArgs = 0;
    int32_t callStart = -1;  // the pending call's word, taken back when its arguments do not fit
    const char* callName = "";
    // The join and the NOT wait here for the next call, which packs them into its word and clears
    // them.
    uint32_t join = 0;
    bool negate = false;
    bool inCondition = false;
    int32_t skipDepth = 0;  // > 0 while a refused IF block is passed over up to its ENDIF
    bool full = false;
};

void keepError(const WacCompileRun& c, int32_t line, const char* message) {
    // The first error of a load stays; later ones, often just consequences of it, are dropped.
    if (wacc_State.error[0]) return;
    std::snprintf(wacc_State.error, sizeof wacc_State.error, "%s (%d) %s", c.file, line, message);
}

void wacFail(const WacCompileRun& c, const char* message) { keepError(c, c.line, message); }

// Packs the first four characters into one number, padding short words with '-': "IF" becomes
// 0x49462D2D. Longer words count by their first four letters, so ENDIF is matched as "ENDI", and a
// built-in whose name began with a four-letter tag would never reach wacCall.
uint32_t tagOf(const char* word) {
    uint32_t tag = 0;
    bool ended = false;
    for (int i = 0; i < 4; ++i) {
        if (!ended && !word[i]) ended = true;  // nothing past the terminator is read
        tag = tag << 8 | static_cast<uint8_t>(ended ? '-' : word[i]);
    }
    return tag;
}

constexpr uint32_t kTagAnd = 0x414E442D, kTagOr = 0x4F522D2D, kTagXor = 0x584F522D, kTagNot = 0x4E4F542D;
constexpr uint32_t kTagIf = 0x49462D2D, kTagThen = 0x5448454E, kTagElse = 0x454C5345, kTagEndif = 0x454E4449;

uint32_t argWord(WacArgKind kind, uint32_t index) { return kind << 24 | index; }

uint32_t constantCell(const WacCompileRun& c, int32_t value) {
    // Equal values share a cell. The search starts at cell 0, which wacc_BeginLoad reserves and
    // clears, so the number 0 always lands there.
    for (int32_t i = 0; i < wacc_State.poolCount; ++i)
        if (wacc_State.pool[i] == value) return argWord(WAC_ARG_CONST, static_cast<uint32_t>(i));
    // The last cell stays unused: with poolCount at 510 the value goes into cell 510, and at 511
    // it is refused.
    if (wacc_State.poolCount + 1 >= WAC_POOL_CELLS) {
        wacFail(c, "Out of num space");
        return argWord(WAC_ARG_ZERO, 0);
    }
    wacc_State.pool[wacc_State.poolCount] = value;
    return argWord(WAC_ARG_CONST, static_cast<uint32_t>(wacc_State.poolCount++));
}

// Decimal digits from p in unsigned 32 bits, as far as they go.
uint32_t wacReadDigits(const char* p) {
    // Unsigned arithmetic makes long numbers wrap modulo 2^32 instead of overflowing.
    uint32_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) n = n * 10u + static_cast<uint32_t>(*p - '0');
    return n;
}

uint32_t numberedVariable(const WacCompileRun& c, WacArgKind kind, const char* digits) {
    uint32_t n = wacReadDigits(digits);
    bool big = false;
    // A fifth digit is refused by length, because the value itself may have wrapped: V4294967297
    // would read as V1. Leading zeros count as digits too.
    for (const char* p = digits; *p >= '0' && *p <= '9'; ++p)
        if (p - digits > 3) big = true;
    if (big || n >= static_cast<uint32_t>(WAC_VARIABLE_RANGE)) {
        wacFail(c, "Variable number out of range");
        n = WAC_VARIABLE_RANGE - 1;
    }
    return argWord(kind, n);
}

uint32_t textCell(const WacCompileRun& c, const char* text) {
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    // With 4090 bytes used, a text of 4 characters brings the use to 4095 and fits; one of 5
    // reaches 4096 and is refused.
    if (wacc_State.stringUsed + length + 1 >= WAC_STRING_LIMIT) {
        wacFail(c, "Out of string space");
        return argWord(WAC_ARG_ZERO, 0);
    }
    const int32_t at = wacc_State.stringUsed;
    std::memcpy(wacc_State.strings + at, text, static_cast<size_t>(length) + 1);
    wacc_State.stringUsed += length + 1;
    return argWord(WAC_ARG_TEXT, static_cast<uint32_t>(at));
}

// An unknown name still yields an argument, the constant 0, so the call keeps its full number of
// words.
uint32_t lookedUp(const WacCompileRun& c, int32_t value, bool known, const char* message) {
    if (known) return constantCell(c, value);
    wacFail(c, message);
    return constantCell(c, 0);
}

bool wacStartsWith(const char* word, const char* prefix) {
    return std::strncmp(word, prefix, std::strlen(prefix)) == 0;
}

bool wacIsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// The argument a word stands for, in the order the forms are tried; false when it is none of them.
bool readArgument(WacCompileRun& c, const char* word, uint32_t* out) {
    const WacResolver& r = wacc_State.resolver;
    // Names come before the prefixes, since SSN or SquadSSN would otherwise be taken for a sound
    // set by its S.
    for (int32_t i = 0; i < WAC_VARIABLE_COUNT; ++i)
        if (strcasecmp(word, wac_VariableNames[i]) == 0) return *out = argWord(WAC_ARG_NAMED, i), true;
    if (word[0] == 'V' && wacIsDigit(word[1])) return *out = numberedVariable(c, WAC_ARG_V, word + 1), true;
    if (word[0] == 'G' && wacIsDigit(word[1])) return *out = numberedVariable(c, WAC_ARG_G, word + 1), true;
    if (word[0] == 'M' && wacIsDigit(word[1])) {
        const uint32_t n = wacReadDigits(word + 1);
        const int32_t count = r.musicVariables ? r.musicVariables() : 0;
        *out = n < static_cast<uint32_t>(count) ? argWord(WAC_ARG_MUSIC, n) : argWord(WAC_ARG_ZERO, 0);
        return true;
    }
    if (wacIsDigit(word[0]) || word[0] == '-') {
        // Reading stops at the first character that is not a digit, so "12AB" is 12 and a lone "-"
        // is 0. The minus is applied in unsigned: 0 - 5 is 0xFFFFFFFB, which is -5 as a signed
        // value.
        const uint32_t n = wacReadDigits(word[0] == '-' ? word + 1 : word);
        return *out = constantCell(c, static_cast<int32_t>(word[0] == '-' ? 0u - n : n)), true;
    }
    if (wacStartsWith(word, "EFF")) {
        const int32_t v = r.effect ? r.effect(word) : 0;
        return *out = lookedUp(c, v, v != 0, "Unknown effect"), true;
    }
    if (wacStartsWith(word, "FX_")) {
        const int32_t v = r.effect ? r.effect(word + 3) : 0;
        return *out = lookedUp(c, v, v != 0, "Unknown FX_"), true;
    }
    if (wacStartsWith(word, "FAC")) {
        // The prefix test covers three letters but five are skipped, so the length check keeps
        // word + 5 from passing the terminator.
        const int32_t v = r.face && std::strlen(word) >= 5 ? r.face(word + 5) : -1;
        return *out = lookedUp(c, v, v != -1, "Unknown face expression"), true;
    }
    if (word[0] == 'S') {
        // Any word with an S that got this far is taken as a sound set, even the name of an
        // action: SET in an argument's place is looked up as "ET".
        const int32_t v = r.soundSet ? r.soundSet(word + (wacStartsWith(word, "SS_") ? 3 : 1)) : 0;
        return *out = lookedUp(c, v, v != 0, "Unknown Soundset"), true;
    }
    if (wacStartsWith(word, "ANI")) {
        const int32_t v = r.anim ? r.anim(word) : -1;
        return *out = lookedUp(c, v, v != -1, "Unknown anim_???"), true;
    }
    if (wacStartsWith(word, "AMM")) {
        const int32_t v = r.ammo && std::strlen(word) >= 5 ? r.ammo(word + 5) : 0;
        return *out = lookedUp(c, v, v != 0, "Unknown ammo_???"), true;
    }
    if (word[0] == '"') return *out = textCell(c, word + 1), true;
    return false;
}

// Room for n more words within the limit; when there is none the compile is over.
bool wacRoom(WacCompileRun& c, int32_t n) {
    // At position 4081 with a limit of 4084, a call with three arguments needs four words and is
    // refused, while one with two still fits.
    if (c.pos + n <= c.limit) return true;
    wacFail(c, "Over Buffersize");
    c.full = true;
    return false;
}

// Does no bounds check of its own; the room must have been reserved through wacRoom. wacCall
// reserves a call and its arguments together.
void wacEmit(WacCompileRun& c, uint32_t word) { c.code[c.pos++] = word; }

void fillMissing(WacCompileRun& c) {
    // The call word already states its argument count, and the interpreter steps over that many
    // words, so the gap has to be filled.
    while (c.pendingArgs > 0) {
        wacEmit(c, argWord(WAC_ARG_ZERO, 0));
        --c.pendingArgs;
    }
}

// A refused IF block: its words are passed over up to the ENDIF that closes it.
void skipWord(WacCompileRun& c, uint32_t tag) {
    // A nested IF raises the depth, so its ENDIF does not end the skipping of the outer block.
    if (tag == kTagIf) ++c.skipDepth;
    if (tag == kTagEndif) --c.skipDepth;
}

void keywordIf(WacCompileRun& c) {
    if (c.inCondition) return wacFail(c, "Unexpected IF");
    // The nesting is checked here although the entry is pushed at THEN. No other block can open
    // between the two, so THEN needs no check.
    if (wacc_State.ifCount >= WAC_MAX_IFS || c.openCount >= WAC_MAX_NESTING) {
        wacFail(c, "Out of IF space");
        // Without the skip, the ENDIF of the refused block would close the block around it.
        c.skipDepth = 1;
        return;
    }
    if (!wacRoom(c, 1)) return;
    wacEmit(c, WAC_IF_WORD + static_cast<uint32_t>(wacc_State.ifCount++));
    c.inCondition = true;
}

void keywordThen(WacCompileRun& c) {
    if (!c.inCondition || c.negate) return wacFail(c, "THEN without IF");
    if (!wacRoom(c, 1)) return;
    // Records where the THEN stands; its target is still 0 and is filled in by ELSE or ENDIF.
    c.open[c.openCount++] = {c.pos, c.line};
    wacEmit(c, WAC_THEN_WORD);
    c.inCondition = false;
    // Drops a join left over before THEN, so that it cannot attach to the first call of the block.
    c.join = 0;
}

void keywordElse(WacCompileRun& c) {
    if (c.inCondition) return wacFail(c, "ELSE before THEN");
    if (!wacRoom(c, 1)) return;
    // An ELSE with no open block is written with no target, so the check before a run refuses the code.
    const int32_t at = c.pos;
    wacEmit(c, WAC_ELSE_WORD);
    if (c.openCount == 0) return wacFail(c, "ELSE without IF");
    OpenBlock& top = c.open[c.openCount - 1];
    // A false THEN continues after the ELSE word. With THEN at 10, ELSE at 15 and ENDIF reached at
    // 20, THEN gets 16 and ELSE gets 20.
    c.code[top.word] |= static_cast<uint32_t>(at + 1);
    // From here on the entry stands for the ELSE word, which ENDIF then completes.
    top = {at, top.line};
}

void keywordEndif(WacCompileRun& c) {
    if (c.openCount == 0) return wacFail(c, "Unexpected ENDIF");
    // ENDIF writes no word; the target is wherever the next word will go. The OR works because the
    // target bits were still 0.
    c.code[c.open[--c.openCount].word] |= static_cast<uint32_t>(c.pos);
}

bool findCall(const char* word, bool* action, int32_t* index) {
    for (int32_t i = 0; i < WAC_CONDITION_COUNT; ++i)
        if (strcasecmp(word, wac_Conditions[i].name) == 0) return *action = false, *index = i, true;
    for (int32_t i = 0; i < WAC_ACTION_COUNT; ++i)
        if (strcasecmp(word, wac_Actions[i].name) == 0) return *action = true, *index = i, true;
    return false;
}

void wacCall(WacCompileRun& c, const char* word) {
    bool action = false;
    int32_t index = 0;
    // Just the unknown name is dropped. The words meant as its arguments are then compiled on
    // their own, and a waiting NOT or join passes to the next known call.
    if (!findCall(word, &action, &index)) {
        char message[96];
        std::snprintf(message, sizeof message, "Unknown '%s'", word);
        return wacFail(c, message);
    }
    const WacKeyword& k = action ? wac_Actions[index] : wac_Conditions[index];
    if (!wacRoom(c, 1 + k.argCount)) return;
    // Example: "AND NOT eq" has join 0x41, two arguments and index 16, which gives 0xC1020010.
    uint32_t w = (c.negate ? WAC_CALL_NOT : 0u) | c.join << 24 | static_cast<uint32_t>(k.argCount) << 16 |
                 (action ? WAC_CALL_ACTION : 0u) | static_cast<uint32_t>(index);
    c.callStart = c.pos;
    wacEmit(c, w);
    c.negate = false;
    c.join = 0;
    c.pendingArgs = c.callArgs = k.argCount;
    c.callName = k.name;
}

void joinWord(WacCompileRun& c, uint32_t join, const char* message) {
    // NOT belongs after the join: "AND NOT x" is accepted, "NOT AND x" is reported. The newer join
    // replaces the older one either way.
    if (c.join || c.negate) wacFail(c, message);
    c.join = join;
}

void compileWord(WacCompileRun& c, const char* word) {
    const uint32_t tag = tagOf(word);
    if (c.skipDepth > 0) return skipWord(c, tag);
    if (c.pendingArgs > 0) {
        uint32_t arg = 0;
        if (readArgument(c, word, &arg)) {
            wacEmit(c, arg);
            --c.pendingArgs;
            return;
        }
        char message[96];
        std::snprintf(message, sizeof message, "%s is missing parameter", c.callName);
        wacFail(c, message);
        // The word that was no argument is not lost: after the zeros are filled in, it is compiled
        // below. In "past THEN", past gets a zero and THEN still closes the condition.
        fillMissing(c);
    }
    switch (tag) {
    case kTagAnd: return joinWord(c, WAC_JOIN_AND, "Unexpected AND");
    case kTagOr: return joinWord(c, WAC_JOIN_OR, "Unexpected OR");
    case kTagXor: return joinWord(c, WAC_JOIN_XOR, "Unexpected XOR");
    case kTagNot:
        // A second NOT is reported and does not cancel the first.
        if (c.negate) wacFail(c, "Unexpected NOT");
        c.negate = true;
        return;
    case kTagIf: return keywordIf(c);
    case kTagThen: return keywordThen(c);
    case kTagElse: return keywordElse(c);
    case kTagEndif: return keywordEndif(c);
    default: return wacCall(c, word);
    }
}

// Parentheses and commas merely separate words, so they do not group conditions.
bool wacIsSeparator(uint8_t ch) { return ch <= 32 || ch >= 128 || ch == ',' || ch == '(' || ch == ')'; }

// Reads the words of a text and hands each to compileWord; line ends count lines (CR, LF, CR LF).
void readWords(WacCompileRun& c, const char* text, int32_t length) {
    int32_t i = 0;
    auto lineEnd = [&](int32_t at) {
        const uint8_t ch = static_cast<uint8_t>(text[at]);
        if (ch == '\r' || (ch == '\n' && (at == 0 || text[at - 1] != '\r'))) ++c.line;
    };
    while (i < length && !c.full) {
        const uint8_t ch = static_cast<uint8_t>(text[i]);
        if (wacIsSeparator(ch)) {
            lineEnd(i++);
            continue;
        }
        char word[WAC_WORD_MAX + 1];
        int32_t n = 0;
        // One ';' or '/' starts a comment. The line end is left for the separator branch, which
        // counts it.
        if (ch == ';' || ch == '/') {
            while (i < length && text[i] != '\r' && text[i] != '\n') ++i;
            continue;
        }
        if (ch == '"') {
            word[n++] = '"';
            ++i;
            for (; i < length; ++i) {
                const uint8_t t = static_cast<uint8_t>(text[i]);
                if (t == '"') {
                    ++i;
                    break;
                }
                // An unclosed text stops at the line end or at another byte outside 32 to 127,
                // which is not consumed.
                if (t < 32 || t > 127) break;
                // Keeps 63 characters after the quote mark; the rest is read but dropped, so it
                // does not turn into words. Case is preserved here.
                if (n <= WAC_QUOTED_MAX) word[n++] = static_cast<char>(t);
            }
        } else {
            for (; i < length; ++i) {
                const uint8_t t = static_cast<uint8_t>(text[i]);
                if (wacIsSeparator(t) || t == ';' || t == '/') break;
                // Upper-casing lets the keyword tags and prefixes be compared directly. The shift
                // applies from 97 up, so '{' becomes '[' as well.
                if (n < WAC_WORD_MAX) word[n++] = static_cast<char>(t >= 97 ? t - 32 : t);
            }
        }
        word[n] = 0;
        compileWord(c, word);
    }
}

// A call still short of arguments when the code is full is taken back whole.
void takeBackPartialCall(WacCompileRun& c) {
    if (c.pendingArgs > 0 && c.callStart >= 0) c.pos = c.callStart;
    c.pendingArgs = 0;
}

}  // namespace

void wacc_SetResolver(const WacResolver& resolver) { wacc_State.resolver = resolver; }

void wacc_BeginLoad() {
    std::memset(wacc_State.pool, 0, sizeof wacc_State.pool);
    // Cell 0 is taken from the start and holds 0.
    wacc_State.poolCount = 1;
    std::memset(wacc_State.strings, 0, sizeof wacc_State.strings);
    wacc_State.stringUsed = 0;
    wacc_State.ifCount = 0;
    wacc_State.error[0] = 0;
    wacc_State.codeWords = 0;
}

void wacc_Reset() {
    if (wacc_State.code) mem_Free(wacc_State.code);
    wacc_State.code = nullptr;
    wacc_BeginLoad();
    wacc_State.resolver = kGameResolver;
}

int wac_Compile(const char* fileName, int32_t* pos, int32_t limit, const char* text, int32_t length) {
    if (!wacc_State.code || !pos) return 1;
    WacCompileRun c;
    c.file = fileName ? fileName : "";
    c.code = wacc_State.code;
    c.pos = *pos;
    // The clamp leaves space in the buffer for the end word that wac_Load appends without a check.
    c.limit = limit < WAC_CODE_LIMIT ? limit : WAC_CODE_LIMIT;
    if (text && length > 0) readWords(c, text, length);
    if (c.full) {
        takeBackPartialCall(c);
    } else if (c.pendingArgs > 0) {
        // The text ended in the middle of a call.
        char message[96];
        std::snprintf(message, sizeof message, "%s is missing parameter", c.callName);
        wacFail(c, message);
        fillMissing(c);
    }
    while (c.openCount > 0) {
        // Innermost first, so the line reported is that of the last block opened. All of them end
        // at the final position.
        const OpenBlock& b = c.open[--c.openCount];
        keepError(c, b.line, "Missing ENDIF");
        c.code[b.word] |= static_cast<uint32_t>(c.pos);
    }
    *pos = c.pos;
    return c.full ? 1 : 0;
}
