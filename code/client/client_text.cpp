// Server-to-client text, team and roster messages. Layouts (little-endian):
//   0x0f text line      byte kind; text
//   0x19 canned         byte code; s8 person A; s8 person B; s16 x; s16 y
//   0x1f fire answer    byte granted
//   0x2f player notice  byte kind; name; byte side
//   0x11 score list     byte flags; s8 n; n x {s8 slot; s16 person; s16 A; s16 B}; s8 m; m + 1 x {s16 a; s16 b;
//                       byte c; byte d}
//   0x43 roster entry   byte slot; byte flags; unless flags 0x80: byte person, then by flags 0x01 name,
//                       0x02 second, 0x10 id, 0x04 byte side, 0x08 byte timer, 0x20 byte extra
//   0x4a roster clear   byte slot
//   0x51 roster timer   u16 person; byte value (bits 0-6 timer, bit 7 flag)
//   0x58 roster pings   3-byte records {s8 slot; u16 ms} to the end
//   0x4c player stats   empty, or byte number; name; rank; 15 s32; byte has-team [s8 team; 17 s32]
//   0x53 stats piece    u16 total; u16 offset; piece (answered by 0x2b {u16 next offset})
//   0x50 capture        u16 object; byte side; byte capturing side; byte done; byte needed
#include "client/client_text.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/gameover.h"
#include "client/hud_client.h"
#include "client/hud_takeover.h"
#include "client/mp_controls.h"
#include "engine/math.h"
#include "engine/sndtrig.h"
#include "engine/text.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "net/msg.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "server/game_info.h"
#include "wire/mpwire.h"
#include "wire/team_colour.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/local_person.h"

ClitextState clitext_State;

void clitext_Reset() { clitext_State = ClitextState{}; }

// Forgets the player statistics and the game-over table. The raw piece buffer may keep its old
// bytes, as a piece at offset 0 clears it before use.
void clitext_ClearLists() {
    ClitextState& s = clitext_State;
    s.hasStats = 0;
    s.gameOverTotal = 0;
    s.statsComplete = 0;
    s.gameOver = GameOverTable{};
}

// Team count -1 stands for no team records, and cursor 255 for no roster walk in progress.
// Entering the game sets the cursor to 0 and starts the walk.
void clitext_ResetMission() {
    ClitextState& s = clitext_State;
    s.scoreCount = 0;
    s.teamCount = -1;
    s.statsFileWritten = 0;
    s.rosterCursor = 255;
}

namespace {

constexpr uint32_t kTextWhite = 0xFFFFFFFF;
constexpr uint32_t kTextGrey = 0xFFAFAFAF;
constexpr uint32_t kTextYellow = mp_TeamColour(3, 0);
constexpr uint32_t kTextRed = mp_TeamColour(2, 0);
constexpr uint32_t kTextBlue = mp_TeamColour(1, 0);
constexpr uint32_t kTextNoticeBlue = 0xFF008CEE;
// Positions are 16.16 fixed point: 20 times 0x10000 is 0x140000.
constexpr int32_t kProgressNear = 0x140000;  // 20 units
// Counts above these limits mark the statistics as bad. Counts within them may still be more than
// the overlay's table keeps.
constexpr int32_t kClitextColumnsMax = 24;   // columns and team rows a game-over table may carry
constexpr int32_t kClitextTeamRowsMax = 24;

// The table being parsed (too large for the stack).
GameOverTable& clitext_Scratch() {
    // One static table serves every parse, so whoever uses it must reset it first.
    static GameOverTable table;
    return table;
}

// Puts a line on the chat or the console and notes it as the last one shown. The line counter also
// rises when the same text comes twice, which the text alone would not reveal.
void clitext_Show(const char* text, uint32_t colour, bool chat) {
    ClitextShown& s = clitext_State.shown;
    str_Copy(s.text, sizeof s.text, text);
    s.colour = colour;
    s.chat = chat;
    ++s.lines;
    if (chat) console_AddChatMessage(text, colour, kTextShowTicks);
    else console_AddMessage(text, colour, kTextShowTicks);
}

// Bank A goes first, so a set found in both banks is taken from there. Null when neither has it.
SndTrigSet* clitext_Set(const char* name) {
    SndTrigSet* set = sndtrig_FindSet(name, wsnd_BankA());
    return set ? set : sndtrig_FindSet(name, wsnd_BankB());
}

void clitext_Play2D(const char* name) {
    // The name is noted even when no bank has the set and nothing is heard.
    str_Copy(clitext_State.shown.sound, sizeof clitext_State.shown.sound, name);
    if (SndTrigSet* set = clitext_Set(name)) wsnd_Play2D(set);
}

void clitext_PlayAt(const char* name, int32_t x, int32_t y) {
    str_Copy(clitext_State.shown.sound, sizeof clitext_State.shown.sound, name);
    // The whole units of the message become 16.16 values, with height 0: 5 becomes 0x50000 and -1
    // becomes -65536. The shift is done unsigned so that negative coordinates keep their bits.
    const int32_t at[3] = {int32_t(uint32_t(x) << 16), int32_t(uint32_t(y) << 16), 0};
    if (SndTrigSet* set = clitext_Set(name)) wsnd_PlayAt(set, at);
}

// A voice line: once a minute per set, at the local person.
void clitext_Voice(const char* name) {
    SndTrigSet* set = clitext_Set(name);
    // While the set is still cooling down the line is dropped entirely, without being noted as the
    // last voice. A set that was not found has no cooldown and is still noted.
    if (set && !wsnd_AddCooldown(set, kVoiceCooldown)) return;
    str_Copy(clitext_State.shown.voice, sizeof clitext_State.shown.voice, name);
    if (set && localperson_State.object) wsnd_PlayAt(set, localperson_State.object->pos);
}

// Turns a 0-based person index from a message into a person. Negative indices, which messages use
// for nobody, and unfilled slots give null, so callers need only one test.
DCB* clitext_Person(int32_t index) {
    if (index < 0 || index >= DCB_PEOPLE) return nullptr;
    DCB* o = dcb_PersonFromIndex(index + 1);
    return o && o->def_index ? o : nullptr;
}

const char* clitext_Generic() { return text_GetOr("Client", "STRCLI01", "someone"); }

// Every "$A" and "$B" (either case) replaced.
void clitext_Fill(const char* templ, const char* a, const char* b, char* out, size_t capacity) {
    // Works in one pass over the template, so a "$A" inside an inserted name is copied as it
    // stands and not replaced again. Output that does not fit is cut at capacity - 1 and still
    // terminated.
    size_t n = 0;
    for (const char* c = templ; *c && n + 1 < capacity; ++c) {
        if (c[0] == '$' && (c[1] == 'A' || c[1] == 'a' || c[1] == 'B' || c[1] == 'b')) {
            const char* with = (c[1] == 'A' || c[1] == 'a') ? a : b;
            for (const char* w = with; *w && n + 1 < capacity; ++w) out[n++] = *w;
            // Steps onto the marker's letter, and the loop's own step then passes it. A '$' before
            // any other character is copied like normal text.
            ++c;
            continue;
        }
        out[n++] = *c;
    }
    out[n] = 0;
}

// The team sounds of canned codes 19, 20 and 21.
void clitext_TeamSounds(int32_t code, const DCB* a, int32_t x, int32_t y) {
    const DCB* me = localperson_State.object;
    const int32_t type = server_GameInfo.gameType;
    // Picks the table row: 0 when the local player did it, 1 for someone on the same side, 2 for
    // everyone else, which includes an unknown person. The first column is the effect, the second
    // the voice line.
    const int32_t who = a && a == me ? 0 : a && me && a->side == me->side ? 1 : 2;
    static const char* const kFlag19Ctf[3][2] = {
        {"FLAG_DO_P", "FLAG_VXDO_P"}, {"FLAG_WIN_T", "FLAG_VXDO_T"}, {"FLAG_DO_OT", "FLAG_VXDO_OT"}};
    static const char* const kFlag19Ball[3][2] = {
        {"FLAG_WIN_P", "FLAG_VWIN_P"}, {"FLAG_WIN_T", "FLAG_VWIN_T"}, {"FLAG_WIN_OT", "FLAG_VWIN_OT"}};
    static const char* const kFlag20[3][2] = {
        {"FLAG_PU_P", "FLAG_VXPU_P"}, {"FLAG_PU_T", "FLAG_VXPU_T"}, {"FLAG_PU_OT", "FLAG_VXPU_OT"}};
    static const char* const kFlag21[3][2] = {
        {"FLAG_SV_P", "FLAG_VXSV_P"}, {"FLAG_SV_T", "FLAG_VXSV_T"}, {"FLAG_SV_OT", "FLAG_VXSV_OT"}};
    const char* const(*table)[2] = nullptr;
    bool voice = true;
    // Outside capture the flag and flagball, code 19 is heard only when a teammate did it, as a
    // plain effect at its place without a voice line.
    if (code == 19) {
        if (type == GAMETYPE_CAPTURE_THE_FLAG) table = kFlag19Ctf;
        else if (type == GAMETYPE_FLAGBALL) table = kFlag19Ball;
        else if (who == 1) return clitext_PlayAt("FLAG_DO_T", x, y);
        else return;
    } else if (code == 20) {
        table = kFlag20;
        // In other game types picking up the flag gives the effect but no voice line.
        voice = type == GAMETYPE_CAPTURE_THE_FLAG;
    } else {
        table = kFlag21;
    }
    // The local player's own deed is played without a position; the others are heard from where
    // they happened.
    if (who == 0) clitext_Play2D(table[0][0]);
    else clitext_PlayAt(table[who][0], x, y);
    if (voice) clitext_Voice(table[who][1]);
}

void clitext_SpawnSounds(int32_t code) {
    const DCB* me = localperson_State.object;
    // Codes 41 and 43 concern side 1, 42 and 44 side 2. The lower two are the warnings and the
    // upper two the losses.
    const int32_t side = code == 41 || code == 43 ? 1 : 2;
    // Without a local person this is false, so the sounds for the other side are played.
    const bool ours = me && me->side == side;
    if (code <= 42) {
        clitext_Play2D(ours ? "PSP_THREAT_T" : "PSP_THREAT_OT");
        if (!ours) clitext_Voice("PSP_THREATVX_OT");
    } else {
        clitext_Play2D(ours ? "PSP_WIN" : "PSP_LOST");
        if (!ours) clitext_Voice("PSP_LOSTVX");
    }
}

// Asks the server for one roster slot. The answer comes back as a roster entry and may also move
// the roster walk on.
void clitext_Reply(int32_t slot) {
    const uint8_t b[2] = {static_cast<uint8_t>(slot), 55};
    client_Send(WIRE_C_PLAYER_INFO, b, 2, 1, -1);
}

// Joins the second name in front of the first and keeps at most 15 characters, whatever the
// capacity. "[AB]" and "Sharpshooter99" become "[AB] Sharpshoot".
void clitext_CopyName(char* dst, size_t capacity, const char* second, const char* first) {
    char joined[160];
    if (second && second[0]) std::snprintf(joined, sizeof joined, "%s %s", second, first);
    else str_Copy(joined, sizeof joined, first);
    str_Copy(dst, std::min<size_t>(capacity, 16), joined);
}

// Gives 0 without a roster, so that every slot then fails its range check.
int32_t clitext_RosterSize() {
    const Roster* list = client_Roster();
    return list ? list->count : 0;
}

}  // namespace

// The array is indexed by the code itself, and the key numbers do not follow the codes: code 27
// gives "STRCND33" and code 29 "STRCND31". The codes 19 to 21, 46 and 47 hold null there because
// their key depends on the side, the game type or the count, as decided below the array.
const char* client_CannedKey(int32_t code, int32_t sideA, int32_t gameType, int32_t count) {
    static const char* const kKeys[] = {nullptr,
                                        "STRCND01",
                                        "STRCND02",
                                        "STRCND03",
                                        "STRCND04",
                                        "STRCND05",
                                        "STRCND06",
                                        "STRCND07",
                                        "STRCND07",
                                        "STRCND07",
                                        "STRCND08",
                                        "STRCND08",
                                        "STRCND08",
                                        "STRCND09",
                                        "STRCND10",
                                        "STRCND11",
                                        "STRCND12",
                                        "STRCND12",
                                        "STRCND12",
                                        nullptr,
                                        nullptr,
                                        nullptr,
                                        "STRCND19",
                                        "STRCND21",
                                        "STRCND22",
                                        "STRCND28",
                                        "STRCND29",
                                        "STRCND33",
                                        "STRCND34",
                                        "STRCND31",
                                        "STRCND32",
                                        "STRCND35",
                                        "STRCND36",
                                        "STRCND37",
                                        "STRCND38",
                                        "STRCND39",
                                        "STRCND40",
                                        "STRCND41",
                                        "STRCND42",
                                        "STRCND43",
                                        "STRCND44",
                                        "STRCND_PSP_BLUEWARNING",
                                        "STRCND_PSP_REDWARNING",
                                        "STRCND_PSP_BLUETAKEN",
                                        "STRCND_PSP_REDTAKEN",
                                        "STRCND45",
                                        nullptr,
                                        nullptr,
                                        "STRCND48"};
    if (code == 19) {
        // Sides 1 and 2 are crossed with the key numbers: side 1 uses 14 and side 2 uses 13.
        static const char* const k[5] = {nullptr, "STRCND14", "STRCND13", "STRCND25", "STRCND26"};
        return sideA >= 1 && sideA <= 4 ? k[sideA] : nullptr;
    }
    if (code == 20) {
        if (gameType == GAMETYPE_FLAGBALL) return "STRCND27";
        return sideA == 2 ? "STRCND15" : sideA == 1 ? "STRCND16" : nullptr;
    }
    if (code == 21) return sideA == 2 ? "STRCND17" : sideA == 1 ? "STRCND18" : nullptr;
    // A count below 2 takes the singular text.
    if (code == 46) return count < 2 ? "STRCND_SSKB1" : "STRCND_SSKBX";
    if (code == 47) return count < 2 ? "STRCND_YRSSKB1" : "STRCND_YRSSKBX";
    // The range check comes before the array access, as the code is an unchecked byte of the
    // message. Unknown codes give null and therefore no text.
    return code >= 1 && code <= 48 ? kKeys[code] : nullptr;
}

void client_OnTextLine(void*, const uint8_t* p, int n) {
    if (n < 1) return client_RefuseMessage(0x0f, "shorter than its layout");
    WireReader r = wire_Reader(p, n);
    const int32_t kind = static_cast<int32_t>(wire_GetU8(&r));
    char raw[512], text[512];
    wire_GetString(&r, raw, sizeof raw);
    if (r.failed) return client_RefuseMessage(0x0f, "text without its end");
    // The escapes are taken out of the text, and the result tells which sound belongs to it: 0 the
    // status sound, 1 or 2 the promotion sound, anything else none.
    const int32_t sound = client_StripSoundEscapes(raw, text, sizeof text);
    if (sound == 0) clitext_Play2D("PU_STATMESSAGE");
    if (sound == 1 || sound == 2) clitext_Play2D("PROMOTION");
    ClitextState& s = clitext_State;
    // The kind picks the colour and whether the line goes to the chat or the console. Kind 9 is
    // not shown at all but kept in the chat history.
    switch (kind) {
    case 0:
    case 7: return clitext_Show(text, kTextPalette[0], true);
    case 1:
    case 4:
    case 5: return clitext_Show(text, kTextPalette[3], false);
    case 2: return clitext_Show(text, kTextPalette[2], false);
    case 3: return clitext_Show(text, kTextPalette[4], false);
    case 8: return clitext_Show(text, kTextPalette[7], true);
    case 9: {
        // A full history loses its oldest entry, and the others move down by one so that they stay
        // in order of arrival.
        if (s.historyCount == kChatHistory) {
            std::memmove(s.history, s.history + 1, sizeof s.history[0] * (kChatHistory - 1));
            --s.historyCount;
        }
        ChatHistoryEntry& e = s.history[s.historyCount++];
        e.tick = msg_Now();
        // The serial goes on rising while entries change their places, so it still tells them
        // apart after a move.
        e.serial = ++s.historySerial;
        str_Copy(e.text, sizeof e.text, text);
        return;
    }
    default: return clitext_Show(text, 0x000000FF, true);
    }
}

void client_OnCanned(void*, const uint8_t* p, int n) {
    if (n < 7) return client_RefuseMessage(0x19, "shorter than its layout");
    // Outside a networked game the message is dropped without being refused.
    if (!server_IsNetworked()) return;
    const int32_t code = p[0];
    // Read as signed, so 0xFF becomes -1 and names nobody.
    const int32_t ia = static_cast<int8_t>(p[1]), ib = static_cast<int8_t>(p[2]);
    const int32_t x = static_cast<int16_t>(get_u16le(p + 3)), y = static_cast<int16_t>(get_u16le(p + 5));
    DCB* a = clitext_Person(ia);
    DCB* b = clitext_Person(ib);
    const DCB* me = localperson_State.object;
    const bool mine = a && a == me, either = mine || (b && b == me);
    const bool verbose = cmdact_State.verbose != 0;
    const int32_t type = server_GameInfo.gameType;
    // For codes 46 and 47 the x field carries a count instead of a position, which is why it is
    // passed on here. Without person A the side is 0, which gives no key for code 19 and, outside
    // flagball, for code 20.
    const char* key = client_CannedKey(code, a ? a->side : 0, type, x);
    const char* generic = clitext_Generic();
    const char* nameA = a ? a->name : generic;
    const char* nameB = b ? b->name : generic;
    char count[16];
    std::snprintf(count, sizeof count, "%ld", static_cast<long>(x));
    uint32_t colour = kTextWhite;
    bool shown = true;
    const char* fillA = nameA;
    const char* fillB = generic;
    // Only these codes name person B. For the others a "$B" in the text becomes the general word
    // for someone.
    if ((code >= 4 && code <= 15) || (code >= 32 && code <= 34) || code == 24 || code == 38 || code == 39 || code == 45)
        fillB = nameB;
    if (code == 46) fillB = count;
    // This text is about the local player and has only a number to fill in, so the count takes the
    // place of the first name.
    if (code == 47) fillA = count, fillB = "";
    // From here on the rules run in order and a later match overrides an earlier one: code 20
    // first gets a palette colour and in flagball then the colour of the side. Events between
    // other players are grey and appear only with verbose messages on. Code 2 about someone else,
    // for example, is hidden by default.
    if (code >= 1 && code <= 3) colour = mine ? kTextWhite : kTextGrey, shown = mine || verbose;
    // Both persons matter for these codes, so the local player sees the line in either part.
    if ((code >= 4 && code <= 6) || (code >= 10 && code <= 15))
        colour = either ? kTextWhite : kTextGrey, shown = either || verbose;
    if (code >= 16 && code <= 21) colour = kTextPalette[0];
    if (code == 20 && type == GAMETYPE_FLAGBALL) {
        const int32_t side = a ? a->side : 0;
        // The colour chosen so far is handed over as the second argument, for a side that has no
        // colour of its own.
        colour = mp_TeamColour(side, colour);
    }
    if (code == 22 || code == 23 || code == 25 || code == 26 || code == 48) colour = mine ? kTextWhite : kTextGrey;
    if (code == 24) colour = either ? kTextWhite : kTextGrey;
    if (code >= 32 && code <= 34) colour = kTextYellow, shown = either || verbose;
    if (code == 38 || code == 39 || code >= 45) colour = kTextNoticeBlue;
    if (code == 40 || code == 42 || code == 44) colour = kTextRed;
    if (code == 41 || code == 43) colour = kTextBlue;
    if (key && shown) {
        const char* templ = text_Get("Canned Msg", key);
        char line[256];
        // These texts take no names and are copied without looking for markers.
        if (code == 31 || code == 35 || code == 36 || code == 37 || code == 40) str_Copy(line, sizeof line, templ);
        else clitext_Fill(templ, fillA, fillB, line, sizeof line);
        // A key the text bank lacks is recorded by its name, so a missing text is visible.
        if (line[0]) clitext_Show(line, colour, true);
        else str_Copy(clitext_State.shown.text, sizeof clitext_State.shown.text, key);
    }
    // The sounds do not depend on the text: they also play when the line was hidden or its key was
    // missing.
    if (code >= 19 && code <= 21) clitext_TeamSounds(code, a, x, y);
    if (code >= 41 && code <= 44) clitext_SpawnSounds(code);
}

void client_OnPlayerNotice(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    const int32_t kind = static_cast<int32_t>(wire_GetU8(&r));
    char name[64];
    wire_GetString(&r, name, sizeof name);
    const int32_t side = static_cast<int32_t>(wire_GetU8(&r));
    // One check after all reads covers a message that ends early anywhere. Nothing read before it
    // has been used yet.
    if (r.failed) return client_RefuseMessage(0x2f, "shorter than its layout");
    const int32_t type = server_GameInfo.gameType;
    const char* key = nullptr;
    if (kind == 1) {
        static const char* const k[5] = {nullptr, "STRCLI12", "STRCLI13", "STRCLI14", "STRCLI15"};
        // In a free-for-all game the side does not matter. In team games a side outside 1 to 4
        // leaves the key null, and the notice is dropped without being refused.
        key = gametype_IsFreeForAll(type) ? "STRCLI11" : side >= 1 && side <= 4 ? k[side] : nullptr;
    } else if (kind == 2) {
        key = "STRCLI16";
    }
    if (!key) return;
    char line[256];
    clitext_Fill(text_Get("Client", key), name, "", line, sizeof line);
    if (line[0]) clitext_Show(line, kTextGrey, true);
}

void client_OnFireAnswer(void*, const uint8_t* p, int n) {
    if (n < 1) return client_RefuseMessage(0x1f, "shorter than its layout");
    clitext_Show(text_Get("Fire Missions", p[0] ? "REQUESTOK" : "REQUESTDENIED"), kTextPalette[5], false);
}

void client_OnScoreList(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    ClitextState& s = clitext_State;
    // The two head bytes, seven bytes per entry and the team count must all fit: three entries
    // need at least 2 + 21 + 1 = 24 bytes. The count is signed, so 0xFF is refused as negative.
    const uint8_t flags = static_cast<uint8_t>(wire_GetU8(&r));
    const int32_t count = static_cast<int8_t>(wire_GetU8(&r));
    if (r.failed || count < 0 || count > kScoreListMax || int64_t(2) + 7 * int64_t(count) + 1 > n)
        return client_RefuseMessage(0x11, "an entry count past the list or the payload");
    s.listFlags = flags;
    // Counted up again below for stored rows only, so it can end lower than the number sent.
    s.scoreCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        // All four fields are read before the slot is looked up, so that skipping a row leaves the
        // reader at the start of the next one.
        const int32_t slot = static_cast<int8_t>(wire_GetU8(&r));
        const int32_t person = static_cast<int16_t>(wire_GetU16(&r));
        const int32_t a = static_cast<int16_t>(wire_GetU16(&r));
        const int32_t b = static_cast<int16_t>(wire_GetU16(&r));
        const RosterEntry* e = client_RosterGet(client_Roster(), slot);
        if (!e) {
            // A row whose player is not in the roster yet has no name to show. It is left out and
            // the slot is asked for, but only if the roster can hold it.
            if (slot >= 0 && slot < clitext_RosterSize()) clitext_Reply(slot);
            continue;
        }
        ScoreListEntry& out = s.scores[s.scoreCount++];
        clitext_CopyName(out.name, sizeof out.name, e->second, e->name);
        out.valueA = a, out.valueB = b, out.personIndex = person, out.slot = slot;
    }
    // This is the highest record number, not the number of records: 2 means three records, or 18
    // bytes.
    const int32_t m = static_cast<int8_t>(wire_GetU8(&r));
    // The team records are bounded to the teams a game can have (at most 4, records 0..4).
    if (r.failed || m > 4 || (m >= 0 && int64_t(r.pos) + 6 * (int64_t(m) + 1) > n)) {
        // The score rows above are already stored at this point and stay; only the team part is
        // marked as absent.
        s.teamCount = -1;
        return client_RefuseMessage(0x11, "a team count past the teams in play or the payload");
    }
    s.teamCount = m < 0 ? -1 : m;  // a negative count: no team records
    for (int32_t t = 0; m >= 0 && t <= m; ++t) {
        s.teams[t].a = static_cast<int16_t>(wire_GetU16(&r));
        s.teams[t].b = static_cast<int16_t>(wire_GetU16(&r));
        s.teams[t].c = static_cast<int32_t>(wire_GetU8(&r));
        s.teams[t].d = static_cast<int32_t>(wire_GetU8(&r));
    }
}

void client_OnRosterEntry(void*, const uint8_t* p, int n) {
    WireReader r = wire_Reader(p, n);
    // The slot is unsigned here, so checking it against the roster's upper end is enough.
    const int32_t slot = static_cast<int32_t>(wire_GetU8(&r));
    const int32_t flags = static_cast<int32_t>(wire_GetU8(&r));
    if (r.failed) return client_RefuseMessage(0x43, "shorter than its layout");
    // Without a roster (none was made, or memory ran out) the roster messages do nothing.
    if (!client_Roster()) return;
    if (slot >= clitext_RosterSize()) return client_RefuseMessage(0x43, "a slot past the roster");
    Roster* list = client_Roster();
    if (flags & 0x80) {
        if (RosterEntry* e = client_RosterGet(list, slot)) {
            // The name is cleared before the entry is released, because the entry holds the only
            // link to the person here.
            if (e->person) e->person->name[0] = 0;
            client_RosterRelease(e);
        }
    } else {
        // Everything is read into locals first, and the roster is touched only after the failure
        // check, so a message cut short changes no entry. The order of the fields is not that of
        // the flag values: the id (0x10) comes before the side (0x04).
        const int32_t personIndex = static_cast<int32_t>(wire_GetU8(&r));
        char name[64] = {}, second[64] = {}, id[64] = {};
        if (flags & 0x01) wire_GetString(&r, name, sizeof name);
        if (flags & 0x02) wire_GetString(&r, second, sizeof second);
        if (flags & 0x10) wire_GetString(&r, id, sizeof id);
        const int32_t side = (flags & 0x04) ? static_cast<int32_t>(wire_GetU8(&r)) : 0;
        const int32_t timer = (flags & 0x08) ? static_cast<int32_t>(wire_GetU8(&r)) : 0;
        const int32_t extra = (flags & 0x20) ? static_cast<int32_t>(wire_GetU8(&r)) : 0;
        if (r.failed) return client_RefuseMessage(0x43, "fields past the payload");
        RosterEntry* e = client_RosterAdd(list, slot);
        client_RosterSetPersonIndex(e, personIndex);
        // Only the fields the flags announce are written, so a partial update leaves the others as
        // they were.
        if (flags & 0x01) client_RosterSetName(e, name);
        if (flags & 0x02) client_RosterSetSecond(e, second);
        if (flags & 0x10) client_RosterSetId(e, id);
        if (flags & 0x04) client_RosterSetSide(e, side);
        // The low seven bits are the timer and the top bit its flag: 0x85 gives timer 5 and flag
        // 1.
        if (flags & 0x08) client_RosterSetTimer(e, timer & 0x7F, timer >> 7);
        if (flags & 0x20) client_RosterSetExtra(e, extra);
        // Person 255 stands for none. An index whose person slot is unfilled also leaves the entry
        // without a person.
        client_RosterSetPerson(e, personIndex == 255 ? nullptr : clitext_Person(personIndex));
        if (e->person) {
            // The name and side are copied from the entry after it was set, so the person shows
            // just what the roster holds.
            if (flags & 0x01) str_Copy(e->person->name, sizeof e->person->name, e->name);
            if (flags & 0x04) e->person->side = e->side;
        }
    }
    // The roster walk of GETPLAYERLIST asks for one slot after the other.
    ClitextState& s = clitext_State;
    // Only the entry the walk is waiting for moves it on. Entries asked for elsewhere, such as by
    // the score list, pass by here. Removals also reach this point, so an empty slot does not stop
    // the walk.
    if (slot != s.rosterCursor) return;
    if (s.rosterCursor < clitext_RosterSize()) {
        ++s.rosterCursor;
        clitext_Reply(s.rosterCursor);
    } else {
        s.rosterCursor = 255;
    }
}

void client_OnRosterClear(void*, const uint8_t* p, int n) {
    if (n < 1) return client_RefuseMessage(0x4a, "shorter than its layout");
    // Only the timer is reset; the entry itself stays until the server's answer changes it.
    if (RosterEntry* e = client_RosterGet(client_Roster(), p[0])) client_RosterSetTimer(e, 0, 0);
    // For any slot but the local player's own, both that slot and the own information are asked
    // for again.
    if (p[0] != client_State.ownSlot) {
        clitext_Reply(p[0]);
        client_Send(WIRE_C_OWN_INFO, nullptr, 0, 1, -1);
    }
}

void client_OnRosterTimer(void*, const uint8_t* p, int n) {
    if (n < 3) return client_RefuseMessage(0x51, "shorter than its layout");
    const int32_t person = get_u16le(p);
    // The field is 16 bits wide but the roster's person indices come from a single byte, so larger
    // values can match nothing and are ignored.
    if (person > 255) return;
    // The entry is found by its person index, not by its slot as in the other roster messages.
    client_RosterSetTimer(client_RosterFindByIndex(client_Roster(), person), p[2] & 0x7F, p[2] >> 7);
}

void client_OnRosterPings(void*, const uint8_t* p, int n) {
    // Bytes left over after the last whole record are ignored: seven bytes give two records.
    for (int i = 0; i + 3 <= n; i += 3)
        client_RosterSetPing(client_RosterGet(client_Roster(), static_cast<int8_t>(p[i])), get_u16le(p + i + 1));
}

void client_OnPlayerStats(void*, const uint8_t* p, int n) {
    ClitextState& s = clitext_State;
    // An empty message is valid here and means there are no statistics to show.
    if (n == 0) {
        s.hasStats = 0;
        return;
    }
    WireReader r = wire_Reader(p, n);
    // Filled aside and copied over only once the whole message was read, so a short one leaves the
    // earlier statistics on show.
    PlayerStatsRecord rec{};
    rec.number = static_cast<int32_t>(wire_GetU8(&r));
    wire_GetString(&r, rec.name, sizeof rec.name);
    wire_GetString(&r, rec.rank, sizeof rec.rank);
    for (int32_t& v : rec.values) v = static_cast<int32_t>(wire_GetU32(&r));
    rec.hasTeam = static_cast<int32_t>(wire_GetU8(&r));
    // The team number and its seventeen values are in the message only when this byte is not zero.
    if (rec.hasTeam) {
        rec.team = static_cast<int8_t>(wire_GetU8(&r));
        for (int32_t& v : rec.teamValues) v = static_cast<int32_t>(wire_GetU32(&r));
    }
    if (r.failed) return client_RefuseMessage(0x4c, "shorter than its layout");
    s.stats = rec;
    s.hasStats = 1;
}

namespace {

// Parses the whole game-over buffer into the overlay's table; false when a count or a row runs
// past it. The overlay shows kGameOverFields columns and the team rows 0..4: a wider column list
// or more team rows are read and not kept.
bool clitext_ParseGameOver(const uint8_t* p, int32_t n, GameOverTable* t) {
    WireReader r = wire_Reader(p, n);
    t->winner = static_cast<int8_t>(wire_GetU8(&r));
    t->blueScore = static_cast<int16_t>(wire_GetU16(&r));
    t->redScore = static_cast<int16_t>(wire_GetU16(&r));
    const int32_t columns = static_cast<int8_t>(wire_GetU8(&r));
    if (r.failed || columns < 0 || columns > kClitextColumnsMax) return false;
    // Every loop below still runs over all the columns sent and stores only these. Reading fewer
    // would leave the reader in the middle of a row.
    const int32_t kept = std::min(columns, kGameOverFields);
    t->fieldCount = kept;
    for (int32_t c = 0; c < columns; ++c) {
        const int32_t kind = static_cast<int8_t>(wire_GetU8(&r));
        const auto shown = static_cast<uint8_t>(wire_GetU8(&r));
        if (c < kept) t->fields[c] = GameOverField{kind, shown};
    }
    t->playerCount = static_cast<int8_t>(wire_GetU8(&r));
    // Checked before the first row is written, since the count is used as the bound of the player
    // array.
    if (r.failed || t->playerCount < 0 || t->playerCount > kGameOverPlayers) return false;
    // The fourth value sent goes to place 4 and the fifth to place 3; the others keep their
    // positions.
    static constexpr int kOrder[7] = {0, 1, 2, 4, 3, 5, 6};  // the fourth and fifth exchanged
    for (int32_t i = 0; i < t->playerCount; ++i) {
        GameOverRow& row = t->players[i];
        row.id = static_cast<int8_t>(wire_GetU8(&r));
        char first[64], second[64];
        wire_GetString(&r, first, sizeof first);
        wire_GetString(&r, second, sizeof second);
        clitext_CopyName(row.name, sizeof row.name, second, first);
        row.team = static_cast<uint8_t>(wire_GetU8(&r));
        row.rowByte = static_cast<uint8_t>(wire_GetU8(&r));
        for (int k = 0; k < 7; ++k) row.rowValues[kOrder[k]] = static_cast<int16_t>(wire_GetU16(&r));
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t v = static_cast<int16_t>(wire_GetU16(&r));
            if (c < kept) row.values[c] = v;
        }
    }
    t->teamRowCount = static_cast<int8_t>(wire_GetU8(&r));
    if (r.failed || t->teamRowCount < 0 || t->teamRowCount > kClitextTeamRowsMax) return false;
    for (int32_t i = 0; i < t->teamRowCount; ++i)
        for (int32_t c = 0; c < columns; ++c) {
            const int32_t v = static_cast<int16_t>(wire_GetU16(&r));
            if (i < kGameOverTeams && c < kept) t->teamTotals[i][c] = v;
        }
    return !r.failed;
}

}  // namespace

void client_OnStatsPiece(void*, const uint8_t* p, int n) {
    if (n < 4) return client_RefuseMessage(0x53, "shorter than its layout");
    // The piece's length is not sent; it is whatever follows the four head bytes.
    const int32_t total = get_u16le(p), offset = get_u16le(p + 2), piece = n - 4;
    ClitextState& s = clitext_State;
    // Offset and total are checked against the buffer before anything is written.
    if (total > kGameOverBuffer || int64_t(offset) + piece > total)
        return client_RefuseMessage(0x53, "a piece past the statistics buffer");
    // Offset 0 starts a new transfer, so the bytes of an earlier one are cleared and the table no
    // longer counts as complete.
    if (offset == 0) {
        std::memset(s.gameOverBuffer, 0, sizeof s.gameOverBuffer);
        s.statsComplete = 0;
    }
    std::memcpy(s.gameOverBuffer + offset, p + 4, static_cast<size_t>(piece));
    s.gameOverTotal = total;
    // The end of this piece alone decides whether more is needed, so the pieces have to come in
    // order of offset. With a total of 1000 and pieces of 496 bytes, the client asks for 496, then
    // 992, and the last 8 bytes complete the table.
    if (offset + piece < total) {
        uint8_t b[2];
        put_u16le(b, static_cast<uint16_t>(offset + piece));
        client_Send(WIRE_C_STATS, b, 2, 1, -1);
        return;
    }
    // The table is parsed aside, so a bad one leaves what the overlay shows untouched; the local
    // row and the arrival time come with the game-over message and are kept.
    GameOverTable& parsed = clitext_Scratch();
    // The static table still holds the rows of the last parse, and these must not show through in
    // a shorter one.
    parsed = GameOverTable{};
    if (!clitext_ParseGameOver(s.gameOverBuffer, total, &parsed))
        return client_RefuseMessage(0x53, "a statistics table past its size");
    parsed.localRow = s.gameOver.localRow;
    parsed.overTick = s.gameOver.overTick;
    parsed.statsReceived = 1;
    s.gameOver = parsed;
    s.statsComplete = 1;
}

void client_OnCaptureProgress(void*, const uint8_t* p, int n) {
    if (n < 6) return client_RefuseMessage(0x50, "shorter than its layout");
    const int32_t index = get_u16le(p);
    // The index counts from 0 over people, items and decorations; markers cannot be captured and
    // are refused.
    if (index >= DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS)
        return client_RefuseMessage(0x50, "an object past the block");
    DCB* o = dcb_PersonFromIndex(index + 1);
    if (!o) return client_RefuseMessage(0x50, "an object past the block");
    const int32_t side = p[2], capturing = p[3], done = p[4], needed = p[5];
    ClitextState& s = clitext_State;
    // For the object already followed, the running count restarts from the server's value only
    // when the capturing side changes. Otherwise just the mark and the end are updated below, and
    // the count carries on.
    if (o == s.progressObject) {
        if (capturing != s.progressCapturing) s.progressCount = done * 62;
    } else {
        // The HUD follows one object at a time. Another takes over only if it is no farther away
        // than the current one and within 20 units of the local person. With the current object at
        // 10 units, one at 15 is ignored and one at 8 is taken. Without a current object or a
        // local person the new one is taken at once.
        if (s.progressObject && localperson_State.object) {
            const DCB* me = localperson_State.object;
            auto far = [&](const DCB* x) {
                auto d = [&](int a) {
                    // Two coordinates of opposite sign can differ by more than 32 bits hold, so
                    // the difference is taken in 64 bits and limited.
                    return int32_t(std::min<int64_t>(std::llabs(int64_t(x->pos[a]) - me->pos[a]), INT32_MAX));
                };
                return math_FastDistance(d(0), d(1), d(2));
            };
            const int32_t current = far(s.progressObject), next = far(o);
            if (current < next || next > kProgressNear) return;
        }
        s.progressCount = done * 62;
    }
    s.progressCapturing = capturing;
    s.progressSide = side;
    s.progressObject = o;
    // The mark and the end use the same scale as the count: 3 steps done of 10 needed give 186 of
    // 620.
    s.progressMark = done * 62;
    s.progressEnd = needed * 62;
}

// ---- What the HUD reads ------------------------------------------------------------------------

int32_t client_GetTakeover(ClientTakeover* out) {
    const ClitextState& s = clitext_State;
    *out = ClientTakeover{};
    // Nothing is reported once the mark has reached the end, so a finished capture (10 of 10, or
    // 620 of 620) disappears from the HUD. In these cases the result has already been zeroed for
    // the caller.
    if (!s.progressObject || s.progressEnd <= 0 || s.progressMark >= s.progressEnd) return 0;
    *out = ClientTakeover{s.progressObject, s.progressCapturing, s.progressEnd, s.progressMark};
    return 1;
}

int32_t client_RosterCount() {
    const Roster* list = client_Roster();
    const int32_t n = list ? list->inUse.count : 0;
    // Before the first roster message the local player stands alone.
    return n ? n : localperson_State.object ? 1 : 0;
}

// The entry returned is one static object that the next call overwrites, so a caller must use or
// copy it before asking for another index.
const HudRosterEntry* client_RosterAt(int32_t index) {
    static HudRosterEntry g_entry;
    const Roster* list = client_Roster();
    int32_t k = 0;
    for (const RosterEntry* e = list ? list->inUse.first : nullptr; e; e = e->next) {
        // Steps through the used entries and counts them, so the index is a position in that list
        // and not a roster slot.
        if (k++ != index) continue;
        g_entry = HudRosterEntry{1, e->timer, e->timerFlag, e->name, e->person};
        return &g_entry;
    }
    // A count of zero means the list was empty. Index 0 then gives the local player, which matches
    // the count of 1 that client_RosterCount reports in that case.
    if (index == 0 && k == 0 && localperson_State.object) {
        g_entry = HudRosterEntry{1, 0, 0, localperson_State.object->name, localperson_State.object};
        return &g_entry;
    }
    return nullptr;
}
