/*
 * Produces mission script texts as plain strings. Three of them are fixed literals; the fourth is
 * generated from two tables of built-in names and argument counts, so a new table row reaches the
 * generated script by itself. The common script and the sample script belong together: the first
 * counts in V10 and the second waits on that count. Line ends are written out in the literals
 * because they are part of what the scripts exercise.
 */
#include "wac_writer.h"

#include <cstddef>

namespace fixtures {

namespace {

struct BuiltIn {
    const char* name;
    int args;
};

// The built-ins in table order (conditions, then actions) with their argument counts.
constexpr BuiltIn kWacConditions[] = {
    {"previous", 0},   {"chain", 1},       {"link", 2},     {"elapse", 1},     {"never", 0},     {"past", 1},
    {"before", 1},     {"ontick", 1},      {"random", 1},   {"outside", 0},    {"location", 1},  {"area", 1},
    {"area3D", 1},     {"squadevent", 1},  {"true", 1},     {"false", 1},      {"eq", 2},        {"ne", 2},
    {"lt", 2},         {"gt", 2},          {"le", 2},       {"ge", 2},         {"waveready", 0}, {"groupdead", 1},
    {"groupalive", 1}, {"ssndead", 1},     {"ssnalive", 1}, {"ssnwounded", 1}, {"ssnride", 1},   {"ssnridessn", 2},
    {"meride", 1},     {"event", 1},       {"ssngun", 1},   {"ssnloc", 2},     {"ssnarea", 2},   {"ssnarea3D", 2},
    {"dooropen", 1},   {"weaponfired", 1},
};

// The argument count decides how many numbers the generated call gets. The names ending in "#"
// take one argument more than their plain forms, such as "text" with 1 and "text#" with 2.
constexpr BuiltIn kWacActions[] = {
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

// The arguments are consecutive numbers from first: "link" with 2 arguments and first 3 gives
// "link 3 4". A built-in without arguments gives its bare name.
std::string callWithNumbers(const BuiltIn& b, int first) {
    std::string s = b.name;
    for (int i = 0; i < b.args; ++i) s += " " + std::to_string(first + i);
    return s;
}

}  // namespace

std::string wacGameScript() {
    // With V10 starting at 0, the last line first sets V11 on the 30th run and sets it again on
    // every later one.
    return "; The common script: counts the runs and lets the mission end after a while.\r\n"
           "inc V10\r\n"
           "IF elapse 5 AND NOT never THEN\r\n"
           "    text \"The area is quiet.\"\r\n"
           "ENDIF\r\n"
           "IF ge V10 30 THEN set V11 1 ENDIF\r\n";
}

// V1 is both the signal and the latch: the block sets it to 1, which makes its own condition
// false, so the text, wave and move are issued once. In the last line "consol#" takes two
// arguments, so "squadclear" begins a second call on the same line.
std::string wacSampleScript() {
    return "; The sample mission: its patrol moves in once the common script has run three times.\r\n"
           "IF ge V10 3 AND NOT ge V1 1 THEN\r\n"
           "    set V1 1 ; the mission's delayed event waits for this\r\n"
           "    text \"Contact: the patrol is moving in.\"\r\n"
           "    wave \"radio1.wav\" 100\r\n"
           "    GtoWP 1 0\r\n"
           "ENDIF\r\n"
           "IF squadevent 4 THEN consol# \"Squad reports\" SquadSSN squadclear ENDIF\r\n";
}

std::string wacSyntaxScript() {
    return "// Reader rules: comments of both forms, CR, LF and CR LF line ends.\n"
           "flash ; a call outside any block runs every time\r"
           "if true 1 and not false 0 or eq V1 2 xor ne G3 M0 then\r\n"
           "    IF lt result ticks THEN set V2 -7 ELSE add V2 12abc ENDIF\n"
           "    Set(V3, -) inc RND\n"
           "else\n"
           "    text \"Quoted, (kept) as typed\"\n"
           "    sound EFFSMOKE FX_SMOKE FACE_SMILE\n"
           "    SSNanim SS_ALARM ANIM_WAVE\n"
           "    set SALARM AMMO_FRAG\n"
           "endif\n"
           "IF NOT waveready THEN ENDIF\n";
}

std::string wacBuiltinsScript() {
    std::string s = "; Every condition and action once.\r\n";
    // The counter moves on by one per built-in, not per argument, so neighbouring calls share
    // numbers: "link 3 4" is followed by "elapse 4". It runs on from the 38 conditions into the
    // actions, whose first call is "SSNtoWP 39 40".
    int n = 1;
    for (const BuiltIn& b : kWacConditions) s += "IF " + callWithNumbers(b, n++) + " THEN ENDIF\r\n";
    // Actions stand bare, outside any block, while the conditions above need an IF around them.
    for (const BuiltIn& b : kWacActions) s += callWithNumbers(b, n++) + "\r\n";
    return s;
}

}  // namespace fixtures
