// The overlay dispatcher and the windows of a running mission. Texts from the network (chat lines,
// names) reach the fonts as arguments, never as formats; data-supplied formats go through
// text_FormatData.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "client/client.h"
#include "client/gameover.h"
#include "client/mp_controls.h"
#include "engine/file.h"
#include "engine/text.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/frame_report.h"
#include "hud/hud_draw.h"
#include "hud/keyhelp.h"
#include "hud/ovl.h"
#include "hud/ovl_local.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "mission/mission_stats.h"
#include "net/netmode.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

namespace {

// Draws the overlay windows of one frame, back to front, as ovl_Draw reads the window flags, the
// game-over state and the connection state. ovl_Draw first clears the draw records and follows the
// game-over table, so the score layout is ready before an end page uses it. Most windows place
// their parts on the 1024 x 768 canvas through the shared helpers, which draw and also record the
// call when recording is on. The recent-message rows are the exception and work in screen pixels.
// Pause and text entry come last and so cover the other windows.
constexpr uint32_t kOvlDrawWhite = 0xFFFFFFFFu;
// The definition id an item must have for ovl_ZoneDepth to treat it as a zone.
constexpr int32_t kOvlZoneItem = 6006;
// The local player's flag bit that brings up the armory hint.
constexpr uint32_t kOvlInArmory = 0x1000000u;
// While this flag bit is set on the local player, the client's overlay lists are not drawn and
// ovl_ZoneDepth reports no zone.
constexpr uint32_t kOvlNoOverlayLists = 4u;

void ovlRecord(int32_t kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, const char* text,
               const FontHandle* font = nullptr) {
    OverlayState& s = ovl_State;
    if (!s.recording) return;
    // Counted before the limit test, so a total above drawnCount shows that records were dropped:
    // 600 draws leave 512 records and a total of 600.
    ++s.drawnTotal;
    if (s.drawnCount >= kOvlDrawnMax) return;
    OvlDrawn& d = s.drawn[s.drawnCount++];
    d = OvlDrawn{kind, font, x1, y1, x2, y2, colour, {}};
    // The record keeps at most 95 characters of the text; a null text is stored as empty.
    std::snprintf(d.text, sizeof d.text, "%s", text ? text : "");
}

DCB* ovlLocalPlayer() { return localperson_State.object; }
// Without a local player the flags read as 0, so callers can test bits without a null check.
uint32_t ovlLocalFlags() { return ovlLocalPlayer() ? ovlLocalPlayer()->flags : 0; }

// Appends the blinking "_" while bit 4 or 5 of the frame counter is set.
void ovlWithCursor(const char* text, char* out, size_t size) {
    // Over each 64 ticks the cursor is hidden for counts 0 to 15 and shown for 16 to 63.
    const bool blink = (mission_tick & 0x30) != 0;
    std::snprintf(out, size, "%s%s", text, blink ? "_" : "");
}

void ovlDrawStatusMeter(int32_t x, int32_t y) {
    const int32_t v = client_GetStatusTimer();
    if (v == 0) return;
    const uint32_t colour = v <= kOvlStatusRed ? 0xFF00FF00u : 0xFFFF0000u;
    // The 64-bit product cannot overflow for a large timer. The bar shrinks as the timer grows:
    // 720 of 2880 leaves it 0.75 full. From 2880 on there is no bar, only the label.
    if (int64_t(v) * 100 / kOvlStatusFull < 100) {
        ovlBar(x - 100, y, x + 100, y + 10, colour, 1.0f - float(v) / float(kOvlStatusFull));
    }
    ovlPrint(ovlTextFont(), x, y + 15, ovlText("VIRAVIV91", ""), colour, OVL_CENTRE);
}

void ovlDrawZoneMeter(int32_t x, int32_t y) {
    const int32_t depth = ovl_ZoneDepth();
    // Depth 0, on the rim of a zone, still shows the meter; only -1 hides it.
    if (depth < 0) return;
    ovlBox(&draw2d_State.screen, x, y, x + 300, y + 80, nullptr, 255);
    char line[160];
    constexpr const char* kDefault = "%s %i%%";
    text_FormatData(line, sizeof line, kDefault, "sd", kDefault, ovlText("VIRAVIV53", ""), depth);
    ovlPrint(ovlTextFont(), x + 150, y + 30, line, ovl_State.textColour, OVL_CENTRE);
}

void ovlDrawLinkSilence() {
    const int32_t silence = client_GetLinkSilence();
    if (silence <= 2) return;
    char line[160];
    // The label is cut to 120 characters so that the number and the closing bracket fit the
    // 160-byte line.
    std::snprintf(line, sizeof line, "%.120s (%i)", ovlText("VIRAVIV54", ""), int(silence));
    ovlPrint(ovlTextFont(), 1000, 70, line, kOvlDrawWhite, OVL_RIGHT);
}

void ovlDrawStartDelay(int32_t seconds) {
    OverlayState& s = ovl_State;
    ovlBox(&draw2d_State.screen, 262, 15, 762, 95, nullptr, 255);
    char line[160];
    // A delay of 95 seconds prints as 1:35; the label is cut so the time is not lost from the
    // line.
    std::snprintf(line, sizeof line, "%.120s %i:%02i", ovlText("VIRAVIV59", ""), int(seconds / 60), int(seconds % 60));
    ovlPrint(ovlMediumFont(), 512, 28, line, s.textColour, OVL_CENTRE);
    ovlPrint(ovlMediumFont(), 512, 55, ovlText("VIRAVIV63", ""), s.textColour, OVL_CENTRE);
}

void ovlDrawArmoryHint() {
    const CommandDef* command = nullptr;
    // The compare is bounded by the name field, which may have no end when full. The loop runs on
    // after a hit, so the last matching entry is used.
    for (const CommandDef& c : cmd_State.table)
        if (strncmp(c.name, "loadout_menu", sizeof c.name) == 0) command = &c;
    char line[256];
    // A command that is missing from the table or bound to neither key nor mouse button gets the
    // "no key" text, as there is no binding to name.
    if (!command || (!command->key && !command->mouse)) {
        std::snprintf(line, sizeof line, "%s", ovlText("VIRAVIV_ARMORY_NOKEY", ""));
    } else {
        // Must start empty, because keyhelp_FormatBinding appends to what is there.
        char binding[128] = "";
        keyhelp_FormatBinding(command, binding, sizeof binding);
        constexpr const char* kDefault = "!%s";
        text_FormatData(line, sizeof line, ovlText("VIRAVIV_ARMORY_INFO", kDefault), "s", kDefault, binding);
    }
    ovlPrint(ovlMediumFont(), 512, 280, line, ovl_State.hintColour, OVL_CENTRE);
}

void ovlDrawBriefing() {
    OverlayState& s = ovl_State;
    const Canvas2D* screen = &draw2d_State.screen;
    ovlBox(screen, 200, 40, 824, 728, nullptr, 255);
    const char* briefing = text_GetMission("info", "briefing2");
    // "briefing2" takes precedence; "briefing" is looked up only when the first text is empty.
    if (!briefing[0]) briefing = text_GetMission("info", "briefing");
    char text[8192];
    std::snprintf(text, sizeof text, "%s", briefing);
    int32_t x1 = 235, y1 = 75, x2 = 789, y2 = 693;
    // font_DrawWrapped is given screen pixels, so both corners are converted in place; the record
    // below keeps the canvas position.
    draw2d_ToScreen(screen, &x1, &y1);
    draw2d_ToScreen(screen, &x2, &y2);
    // The networked information pages share this cursor, so it is clamped before it serves as an
    // index into pageStarts.
    const int32_t page = std::clamp(s.pageCursor, 0, kOvlPages - 1);
    const int32_t next = font_DrawWrapped(text, ovlTextFont(), x1, y1, x2, y2, 0, kOvlDrawWhite, s.pageStarts[page]);
    ovlRecordWrapped(235, 75, kOvlDrawWhite, text);
    // The returned position becomes the start of the next page and is what allows
    // ovl_MovePageCursor to step forward. The last page has no entry after it, so its result is
    // dropped.
    if (page + 1 < kOvlPages) s.pageStarts[page + 1] = next;
}

void ovlDrawObjectives(int32_t x, int32_t y, int32_t alpha) {
    uint32_t shown = 0, unused = 0, winBits = 0, loseBits = 0;
    event_GetObjectiveBits(&shown, &unused);
    event_GetWinLoseBits(&winBits, &loseBits);
    // Only the low 8 bits of alpha reach the colour's top byte: 128 turns white into 0x80FFFFFF.
    const uint32_t a = uint32_t(alpha & 0xFF) << 24;
    struct Row {
        char text[256];
        bool met;
        int32_t height;
    };
    Row rows[8];
    int32_t count = 0, widest = 0, heights = 0;
    for (int32_t n = 1; n <= 8; ++n) {
        const uint8_t number = world_State.missionHeader.raw[187 + n];
        // A 0 or 255 ends the list, so positions behind it are not looked at even if they hold
        // numbers.
        if (number == 0 || number == 255) break;
        // Bit n belongs to position n, so position 1 is bit 1 and bit 0 is not used. Hidden
        // objectives take no row.
        if (!((shown >> n) & 1)) continue;
        Row& r = rows[count++];
        char key[32];
        std::snprintf(key, sizeof key, "STRWINCOND%03i", int(number));
        std::snprintf(r.text, sizeof r.text, "%s", text_GetMission("WinConditions", key));
        r.met = (winBits >> n) & 1;
        // The check box is 16 units high, so a row is at least that high and neighbouring boxes do
        // not overlap.
        r.height = std::max(ovlHeight(r.text, ovlMediumFont()), 16);
        widest = std::max(widest, ovlWidth(r.text, ovlMediumFont()));
        heights += r.height;
    }
    // Drawn after the measuring loop because its size depends on the rows, and before the texts
    // because it lies under them. The 72 is the 48 units left of the text plus a margin of 24.
    ovlBox(&draw2d_State.screen, x, y - 24, x + widest + 72, y + heights + 48, nullptr, alpha);
    ovlPrintAlpha(ovlTextFont(), x + 24, y, ovlText("VIRAVIV_MISSIONOBJECTIVES", ""), a | 0xFFFFFFu, OVL_LEFT);
    int32_t row = y + 24;
    for (int32_t i = 0; i < count; ++i) {
        // The check box and the cross keep full opacity; only the window, its heading and the
        // objective texts follow alpha.
        const uint32_t box = 0xFFE0E0E0u;
        ovlLine(x + 24, row, x + 40, row, box);
        ovlLine(x + 40, row, x + 40, row + 16, box);
        ovlLine(x + 40, row + 16, x + 24, row + 16, box);
        ovlLine(x + 24, row + 16, x + 24, row, box);
        if (rows[i].met) {
            // A thick cross: three parallel strokes each way.
            for (int32_t d = -1; d <= 1; ++d) {
                ovlLine(x + 24 + d, row, x + 40 + d, row + 16, 0xFFFF0000u);
                ovlLine(x + 40 + d, row, x + 24 + d, row + 16, 0xFFFF0000u);
            }
        }
        // Met objectives turn grey and the others stay white, both with the window's alpha.
        const uint32_t colour = a | (rows[i].met ? 0x808080u : 0xFFFFFFu);
        ovlPrintAlpha(ovlMediumFont(), x + 48, row - 2, rows[i].text, colour, OVL_LEFT);
        row += rows[i].height;
    }
}

void ovlDrawSlotList() {
    OverlayState& s = ovl_State;
    const int32_t n = ovl_CountSavedGames();
    ovlBox(&draw2d_State.screen, 128, 60, 896, 140 + 24 * n, ovlText("VIRAVIV_SLOTTITLE_LOAD", ""), 255);
    for (int32_t slot = 1; slot <= mission_State.savesAllowed && slot <= 9; ++slot) {
        char line[256];
        ovl_GetSlotInfo(slot, line, sizeof line);
        // The row follows from the slot number, not from the count of saves: slot 3 is at 104 + 48
        // = 152.
        ovlPrint(ovlTextFont(), 200, 104 + 24 * (slot - 1), line, s.textColour, OVL_LEFT);
    }
}

void ovlDrawScorePage() {
    MissionStats m{};
    // The figures are fetched anew on each draw, so the page follows the running mission.
    mission_GetStats(&m);
    ovlBox(&draw2d_State.screen, 128, 280, 896, 620, text_GetOr("Score", "SCORE_TITLE", ""), 255);
    char values[5][48];
    std::snprintf(values[0], sizeof values[0], "%d/%d", m.objectivesMet, m.objectivesTotal);
    std::snprintf(values[1], sizeof values[1], "%d/%d", mission_EnemiesDowned(m), m.totalEnemies);
    std::snprintf(values[2], sizeof values[2], "%d", m.teamUnits[0] + m.teamUnits[1]);
    std::snprintf(values[3], sizeof values[3], "%d", m.friendlyUnits[0] + m.friendlyUnits[1]);
    std::snprintf(values[4], sizeof values[4], "%d", m.savesLeft);
    // Labels and values are paired by index; a row added or moved here needs the same change in
    // the values above.
    static const char* const labels[5] = {"STREPILOG_OBJECTIVEBONUS", "STREPILOG_ENEMYUNITS", "STREPILOG_TEAMUNITS",
                                          "STREPILOG_FRIENDLYUNITS", "STREPILOG_SAVEGAME_BONUS"};
    for (int32_t i = 0; i < 5; ++i) {
        // The five rows run from y 328 to 520, with labels starting at 200 and figures ending at
        // 620.
        const int32_t y = 280 + 48 + 48 * i;
        ovlPrint(ovlMediumFont(), 200, y, text_GetOr("Epilog", labels[i], ""), kOvlDrawWhite, OVL_LEFT);
        ovlPrint(ovlMediumFont(), 620, y, values[i], kOvlDrawWhite, OVL_RIGHT);
    }
}

void ovlDrawEmotes() {
    ovlBox(&draw2d_State.screen, 128, 180, 896, 550, ovlText("VIRAVIV_EMOTES", "!Emotes"), 255);
    for (int32_t n = 1; n <= 9; ++n) {
        char key[16], line[200];
        std::snprintf(key, sizeof key, "EMO%i", int(n));
        // The name is cut to 180 characters, which fits the line together with the number and
        // dash. A missing name still leaves its number listed.
        std::snprintf(line, sizeof line, "%i - %.180s", int(n), text_GetOr("Emotes", key, ""));
        ovlPrint(ovlTextFont(), 200, 235 + 30 * (n - 1), line, ovl_State.textColour, OVL_LEFT);
    }
}

void ovlDrawGameOver() {
    // Runs on each game-over frame, in single play too, although end pages are drawn here only for
    // a networked game.
    file_SetLooseFirst(1);
    if (server_IsNetworked()) ovl_DrawEndGame();
}

void ovlDrawTextEntry(Canvas2D* canvas) {
    const TextEntryLine& e = console_State.entry;
    char typed[128];
    ovlWithCursor(e.text, typed, sizeof typed);
    if (e.mode == 3) {
        // Mode 3 types straight into a row without box or prompt: row 2 is at 80 + 60 = 140. The
        // 64-bit product and the clamp keep an extreme row number from overflowing the coordinate.
        const int64_t y = 80 + int64_t(30) * e.row;
        ovlPrint(ovlMediumFont(), 230, int32_t(std::clamp<int64_t>(y, INT32_MIN / 2, INT32_MAX / 2)), typed,
                 kOvlDrawWhite, OVL_LEFT);
        return;
    }
    ovlBox(canvas, 50, 608, 974, 672, console_GetInputPrompt(), 255);
    ovlPrint(ovlTextFont(), 82, 632, typed, ovl_State.textColour, OVL_LEFT);
}

}  // namespace

// ---- shared drawing helpers ----

void ovlBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
            int32_t alpha) {
    mission_DrawCaptionBox(canvas, x1, y1, x2, y2, caption, alpha);
    // A box has no colour of its own, so the record's colour field carries its alpha.
    ovlRecord(OVL_DRAWN_BOX, x1, y1, x2, y2, uint32_t(alpha), caption);
}

void ovlPrint(const FontHandle* font, int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align) {
    // A null text is neither drawn nor recorded, while an empty one is still recorded.
    if (!text) return;
    if (align == OVL_CENTRE) font_DrawCenterV(font, x, y, text, colour, 0);
    else if (align == OVL_RIGHT) font_DrawRightV(font, x, y, text, colour, 0);
    else font_DrawLeftV(font, x, y, text, colour, 0);
    // For a text the record's x2 holds the alignment, not a coordinate.
    ovlRecord(OVL_DRAWN_TEXT, x, y, align, 0, colour, text, font);
}

void ovlPrintAlpha(const FontHandle* font, int32_t x, int32_t y, const char* text, uint32_t colour, int32_t align) {
    if (!text) return;
    int32_t sx = x, sy = y;
    // The alpha font calls are given screen pixels, unlike the calls in ovlPrint, so the anchor is
    // converted first. The copies keep x and y in canvas units for the record.
    draw2d_ToScreen(&draw2d_State.screen, &sx, &sy);
    if (align == OVL_CENTRE) font_DrawCenterAlpha(font, sx, sy, text, colour, 0);
    else if (align == OVL_RIGHT) font_DrawRightAlpha(font, sx, sy, text, colour, 0);
    else font_DrawLeftAlpha(font, sx, sy, text, colour, 0);
    ovlRecord(OVL_DRAWN_TEXT, x, y, align, 0, colour, text, font);
}

void ovlRecordWrapped(int32_t x, int32_t y, uint32_t colour, const char* text) {
    // Records the start of the whole text, so the record is the same on each page of a briefing.
    ovlRecord(OVL_DRAWN_TEXT, x, y, OVL_LEFT, 0, colour, text, ovlTextFont());
}

void ovlLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour) {
    const Canvas2D* screen = &draw2d_State.screen;
    // draw2d_ToScreen overwrites its arguments; the copies leave the canvas coordinates for the
    // record.
    int32_t ax = x1, ay = y1, bx = x2, by = y2;
    draw2d_ToScreen(screen, &ax, &ay);
    draw2d_ToScreen(screen, &bx, &by);
    // The line call takes no colour, so it has to be set before each line.
    ghw_SetDrawColor(colour);
    ghw_DrawLine(ax, ay, bx, by);
    ovlRecord(OVL_DRAWN_LINE, x1, y1, x2, y2, colour, nullptr);
}

void ovlBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, float fraction) {
    const Canvas2D* screen = &draw2d_State.screen;
    int32_t ax = x1, ay = y1, bx = x2, by = y2;
    draw2d_ToScreen(screen, &ax, &ay);
    draw2d_ToScreen(screen, &bx, &by);
    hud_DrawBarFrame(ax, ay, bx, by, colour, colour, fraction, 1);
    char text[16];
    // The record holds the fraction in thousandths as its text: 0.75 becomes "750".
    std::snprintf(text, sizeof text, "%d", int(fraction * 1000.0f));
    ovlRecord(OVL_DRAWN_BAR, x1, y1, x2, y2, colour, text);
}

int32_t ovlWidth(const char* text, const FontHandle* font) {
    const int32_t w = draw2d_State.screen.width > 0 ? draw2d_State.screen.width : 1024;
    // Turns pixels back into canvas units: 200 pixels on a 1280-wide screen are 160 units. An
    // unset screen width counts as 1024, which avoids a division by zero.
    return int32_t(int64_t(font_TextWidth(text, font)) * 1024 / w);
}

int32_t ovlHeight(const char* text, const FontHandle* font) {
    int32_t w = 0, h = 0;
    font_TextSize(text, font, &w, &h);
    const int32_t sh = draw2d_State.screen.height > 0 ? draw2d_State.screen.height : 768;
    // The same conversion for heights, rounded down: 27 pixels on a 1080-high screen give 19
    // units.
    return int32_t(int64_t(h) * 768 / sh);
}

// ---- windows ----

int32_t ovl_ZoneDepth() {
    const int32_t type = mission_State.gameType;
    const DCB* player = ovlLocalPlayer();
    // Outside the two king-of-the-hill types, without a local player or with the no-lists flag
    // set, there is no depth to report.
    if ((type != GAMETYPE_TEAM_KING_OF_THE_HILL && type != GAMETYPE_KING_OF_THE_HILL) || !player ||
        (player->flags & kOvlNoOverlayLists))
        return -1;
    int32_t best = -1;
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        const DCB& o = dcb_Arrays.items[i];
        // Skips unused entries, other items and zones whose side is not 0. Requiring a positive
        // radius also protects the division below.
        if (!o.def_index || !o.def || o.def->id != kOvlZoneItem || o.radius <= 0 || o.side != 0) continue;
        // Widened before subtracting, since two far-apart 32-bit positions could overflow. Height
        // is left out, so only the ground distance counts.
        const int64_t dx = int64_t(o.pos[0]) - player->pos[0], dy = int64_t(o.pos[1]) - player->pos[1];
        // A cheap square test ahead of the square root. Points in the square's corners pass it and
        // are dropped by the circle test that follows.
        if (std::llabs(dx) > o.radius || std::llabs(dy) > o.radius) continue;
        const double d = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
        if (d > o.radius) continue;
        // The centre gives 100 and the rim 0: at distance 250 in a radius of 1000 the depth is 75.
        // Where zones overlap the deepest one wins.
        best = std::max(best, int32_t((o.radius - d) * 100.0 / o.radius));
    }
    return best;
}

void ovl_DrawQuitPrompt(Canvas2D* canvas) {
    // Three wordings: single play, the host of a networked game and a client that is not the host.
    const char* key = !server_IsNetworked() ? "VIRAVIV5"
                      : server_IsHost()     ? "VIRAVIV_QUITSERVER"
                                            : "VIRAVIV_QUITCLIENT";
    ovlBox(canvas, 280, 340, 744, 428, nullptr, 255);
    ovlPrint(ovlLargeFont(), 512, 364, ovlText(key, ""), ovl_State.promptColour, OVL_CENTRE);
}

void ovl_DrawInputLine(Canvas2D* canvas, int32_t x, int32_t y) {
    // The right edge mirrors the left, so x = 50 gives a box from 50 to 974.
    ovlBox(canvas, x, y, 1024 - x, y + 64, console_GetInputPrompt(), 255);
    char typed[128];
    ovlWithCursor(console_State.entry.text, typed, sizeof typed);
    ovlPrint(ovlTextFont(), x + 32, y + 24, typed, ovl_State.textColour, OVL_LEFT);
}

void ovl_DrawMessageLines(Canvas2D*, int32_t x, int32_t, int32_t y) {
    const int32_t list = client_HasLocalPlayer ? MSG_CHAT_HISTORY : MSG_HISTORY;
    for (int32_t i = 0; i < 4; ++i) {
        // Index 0 is the newest line, so 3 - i puts the oldest of the four at the top and the
        // newest at the bottom.
        const MessageLine& m = console_State.messages[list][3 - i];
        char text[sizeof m.text + 1];
        // A full message field may have no end, so the length is bounded by the field and the copy
        // has one byte more.
        std::snprintf(text, sizeof text, "%.*s", int(strnlen(m.text, sizeof m.text)), m.text);
        ovlPrint(ovlTextFont(), x, y + 8 + 24 * i, text, m.colour, OVL_LEFT);
    }
}

void ovl_DrawRecentMessages(Canvas2D* canvas) {
    const int32_t w = canvas->width > 0 ? canvas->width : 1024;
    // Row height and top both scale with the screen width. At 1024 the rows are 1024 * 12 / 640 =
    // 19 pixels high and the block spans 120 to 424.
    const int32_t h = w * 12 / 640;
    const int32_t y0 = w * 120 / 1024;
    // The box in canvas units around the sixteen rows (screen pixels).
    int32_t top = y0, bottom = y0 + 16 * h, zero = 0;
    draw2d_ToVirtual(canvas, &zero, &top);
    // The conversion writes to both arguments, so the dummy x must be 0 again before the second
    // call.
    zero = 0;
    draw2d_ToVirtual(canvas, &zero, &bottom);
    ovlBox(canvas, 8, top - 32, 1016, bottom + 32, ovlText("VIRAVIV43", ""), 255);
    for (int32_t k = 0; k < 16; ++k) {
        const int32_t line = 15 - k;  // the oldest of the sixteen at the top
        const int32_t y = y0 + w * 10 / 1024 + k * h;
        const MessageLine& m = console_State.messages[MSG_HISTORY][line];
        // The same index is read from both histories: general messages on the left, chat on the
        // right half.
        const MessageLine& c = console_State.messages[MSG_CHAT_HISTORY][line];
        char text[sizeof m.text + 1];
        std::snprintf(text, sizeof text, "%.*s", int(strnlen(m.text, sizeof m.text)), m.text);
        font_DrawLeft(ovlTextFont(), w * 32 / 1024 + 2, y, text, m.colour, 0);
        // These positions are screen pixels, so the record carries a 1 in y2 where ovlPrint stores
        // 0.
        ovlRecord(OVL_DRAWN_TEXT, w * 32 / 1024 + 2, y, OVL_LEFT, 1, m.colour, text);
        std::snprintf(text, sizeof text, "%.*s", int(strnlen(c.text, sizeof c.text)), c.text);
        font_DrawLeft(ovlTextFont(), w * 512 / 1024 + 2, y, text, c.colour, 0);
        ovlRecord(OVL_DRAWN_TEXT, w * 512 / 1024 + 2, y, OVL_LEFT, 1, c.colour, text);
    }
}

void ovl_Draw(Canvas2D* canvas) {
    OverlayState& s = ovl_State;
    // Cleared even when recording is off, so the records never mix two frames.
    s.drawnCount = s.drawnTotal = 0;
    const CmdActState& a = cmdact_State;
    const bool over = mission_gameover != 0;
    const bool networked = server_IsNetworked();
    // Comes before the windows, so the end page drawn later in this frame already has its page
    // range.
    ovl_FollowGameOver();
    if (!over) ovlDrawStatusMeter(512, 80);
    ovlDrawZoneMeter(622, 660);
    // The silence warning is for a client waiting on its server; the host and single play do not
    // show it.
    if (networked && !server_IsHost() && !over) ovlDrawLinkSilence();
    const int32_t delay = client_GetStartDelay();
    if (delay) ovlDrawStartDelay(delay);
    // Without a hook the loadout screen counts as closed and the hint may show.
    const bool loadoutOpen = s.hooks.loadoutOpen && s.hooks.loadoutOpen();
    // The hint appears inside an armory and also during the start delay, but not while the loadout
    // screen is open.
    if (((ovlLocalFlags() & kOvlInArmory) || delay) && !loadoutOpen) ovlDrawArmoryHint();
    if (!(ovlLocalFlags() & kOvlNoOverlayLists)) client_DrawOverlayLists(canvas);
    if (a.briefing) {
        const FrameTextOwner owner(networked ? "serverinfo" : "briefing");
        if (networked) ovl_DrawServerInfo();
        else ovlDrawBriefing();
        framerep_Note(FDRAW_OVERLAY, networked ? "serverinfo" : "briefing");
    }
    if (a.objectives) {
        const FrameTextOwner owner("objectives");
        // The flag's value doubles as the window's alpha, so it is more than an on/off switch and
        // 0 draws nothing.
        ovlDrawObjectives(8, 160, a.objectives);
        framerep_Note(FDRAW_OVERLAY, "objectives", "", a.objectives);
    }
    keyhelp_Draw();
    if (a.quitPrompt) {
        const FrameTextOwner owner("quit");
        ovl_DrawQuitPrompt(canvas);
        // The slot list joins the prompt only in single play and when at least one save can be
        // read.
        if (!networked && ovl_CountSavedGames() > 0) ovlDrawSlotList();
        framerep_Note(FDRAW_OVERLAY, "quit");
    }
    // Once the game is over the end page replaces the score, message and emote windows, even if
    // their flags are still set.
    if (!over) {
        if (a.scorePage) {
            const FrameTextOwner owner("score");
            ovlDrawScorePage();
        }
        if (a.recentMessages) {
            const FrameTextOwner owner("messages");
            ovl_DrawRecentMessages(canvas);
        }
        if (a.emoteMenu) {
            const FrameTextOwner owner("emotes");
            ovlDrawEmotes();
        }
        if (a.scorePage) framerep_Note(FDRAW_OVERLAY, "score");
        if (a.recentMessages) framerep_Note(FDRAW_OVERLAY, "messages");
        if (a.emoteMenu) framerep_Note(FDRAW_OVERLAY, "emotes");
    } else {
        const FrameTextOwner owner("gameover");
        ovlDrawGameOver();
        framerep_Note(FDRAW_OVERLAY, "gameover");
    }
    if (client_ConnectionLost()) {
        if (!over) {
            ovlBox(canvas, 310, 200, 714, 300, nullptr, 255);
            ovlPrint(ovlMediumFont(), 512, 240, ovlText("VIRAVIV6", ""), s.alertColour, OVL_CENTRE);
        } else {
            // After the game's end no box is shown; command 3 is executed instead, on each frame
            // that the connection still counts as lost.
            cmd_Execute(3, 0, 0, 0, 0);
        }
    }
    // Drawn after the windows above, so the pause box lies over them.
    if (mission_paused) {
        const FrameTextOwner owner("paused");
        ovlBox(canvas, 310, 320, 714, 448, nullptr, 255);
        ovlPrint(ovlLargeFont(), 512, 364, ovlText("VIRAVIV7", ""), s.promptColour, OVL_CENTRE);
        framerep_Note(FDRAW_OVERLAY, "paused");
    }
    // The last draw of the frame, which keeps the line being typed visible even over the pause
    // box.
    if (console_IsInputActive()) {
        ovlDrawTextEntry(canvas);
        framerep_Note(FDRAW_OVERLAY, "input", console_GetInputText());
    }
}
