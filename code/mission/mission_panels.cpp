// The mission's panels: "stdbox" with its caption gap, the roster of a networked team game and
// the dead player's panel with its timers, respawn texts and opening command map.
#include "mission/mission_panels.h"

#include <cmath>
#include <cstring>

#include "character/player.h"
#include "engine/text.h"
#include "gfx/box.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "mission/mission.h"
#include "mission/mission_frame.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/local_person.h"
#include "world/services.h"

MissionPanelState mpanel_State;

namespace {

constexpr uint32_t kPanelWhite = 0xFFFFFFFF;
constexpr uint32_t kPanelClassColour = 0xFFFFFFA0;
constexpr uint32_t kPanelNameColour = 0xFF00FF00;
constexpr int32_t kPanelDeathDelay = 60;  // frames before the dead player's map opens
constexpr int32_t kPanelRunGap = 8;       // frames without the panel that end its run

bool mpanelNoPlayer(int32_t, const char**, int32_t*) { return false; }
void mpanelNoTimers(int32_t out[4]) { out[0] = out[1] = out[2] = out[3] = 0; }
const char* mpanelNoKey() { return nullptr; }
// Counts from deadSince, so mission_DrawOverlays has to update that field before the map asks for
// the frames.
int32_t mpanelPanelFrames() { return mission_tick - mpanel_State.deadSince; }
void mpanelNoMap(float, float, float, float) {}
void mpanelNothing() {}

// Game types without teams: deathmatch, king of the hill and the open type 9.
bool mpanelTeamless(int32_t gameType) { return gametype_IsFreeForAll(gameType); }

// The box over a virtual rectangle; `indent` is the caption's offset in the gap rule (12 or 24),
// `captionX` where the caption stands, `emptyOpens` whether an empty caption still opens a gap.
void mpanelBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
               int32_t alpha, int32_t indent, int32_t captionX, bool emptyOpens) {
    const Canvas2D* target = canvas ? canvas : &draw2d_State.screen;
    // The factor is 1/1600: a target 1600 pixels wide gives scale 1, one of 1024 gives 0.64.
    const float scale = float(target->width) * 0.000625f;
    // The rectangle is turned into target pixels in place for the box, while x1 and y1 stay
    // virtual because the caption call below still needs them.
    int32_t rect[4] = {x1, y1, x2, y2};
    draw2d_ToScreen(target, &rect[0], &rect[1]);
    draw2d_ToScreen(target, &rect[2], &rect[3]);
    const FontHandle* bold = &font_State.shared[FONT_BOLD];
    const bool gap = caption && (caption[0] || emptyOpens);
    const int32_t width = gap ? mission_CaptionGap(font_TextWidth(caption, bold), scale, indent) : 0;
    // Without the style the frame is skipped, but the caption is still drawn.
    if (const BoxStyle* style = box_Find("stdbox")) box_Draw(style, rect, width, scale, alpha);
    if (caption && caption[0]) font_DrawLeftV(bold, x1 + captionX, y1 + 2, caption, kPanelWhite, 0);
}

void mpanelTimer(int32_t value, const char* key, int32_t labelY, int32_t valueY) {
    if (value <= 0) return;
    char digits[16];
    str_Format(digits, sizeof digits, "%i", value);
    font_DrawCenterV(&font_State.shared[FONT_BOLD], 920, labelY, text_Get("Overlays", key), kPanelWhite, 0);
    font_DrawCenterV(&font_State.shared[FONT_DISPLAY_LARGE], 920, valueY, digits, kPanelWhite, 0);
}

// The running timers and the call for a medic of the dead player's side panel.
void mpanelTimers() {
    int32_t t[4] = {};
    mpanel_State.hooks.timers(t);
    mpanelTimer(t[0], "VIRAVIV_PENALTYTIMER", 160, 180);
    mpanelTimer(t[1], "VIRAVIV_PSPRESPAWN", 260, 280);
    // A set medic word or a stopped medic timer hides both the countdown and the call line; the
    // two timers above are unaffected.
    if (t[2] <= 0 || t[3]) return;
    mpanelTimer(t[2], "VIRAVIV_MEDICTIMER", 360, 380);
    char line[160];
    if (const char* key = mpanel_State.hooks.callMedicKey())
        str_Format(line, sizeof line, text_Get("Overlays", "VIRAVIV_CALLMEDIC"), key);
    else str_Copy(line, sizeof line, text_Get("Overlays", "VIRAVIV_CALLMEDIC_NOKEY"));
    font_DrawCenterV(&font_State.shared[FONT_BOLD], 920, 460, line, kPanelWhite, 0);
}

// The map of the whole area opening from the player's position, with the respawn texts under it.
void mpanelDeathMap(const DCB* player) {
    const int32_t frames = mpanel_State.hooks.framesSinceDeath();
    // Until the delay has passed the respawn texts are held back too, not just the map.
    if (frames < kPanelDeathDelay) return;
    mission_DrawCaptionBox(&draw2d_State.screen, 212, 96, 812, 740, nullptr, 255);
    // Object positions are fixed point with 16 fraction bits, so 65536 is one world unit.
    const float at[2] = {float(player->pos[0]) / 65536.0f, float(player->pos[1]) / 65536.0f};
    // With no static list the area is just the player's point, which mission_DeathMapRect widens
    // to 40 units a side.
    float area[4] = {at[0], at[1], at[0], at[1]};
    if (world_HasStaticList()) {
        int32_t lo[3], hi[3];
        world_GetStaticBounds(lo, hi);
        area[0] = float(lo[0]) / 65536.0f, area[1] = float(lo[1]) / 65536.0f;
        area[2] = float(hi[0]) / 65536.0f, area[3] = float(hi[1]) / 65536.0f;
    }
    float rect[4];
    mission_DeathMapRect(area, at, frames, rect);
    mpanel_State.hooks.drawMap(rect[0], rect[1], rect[2], rect[3]);
    const FontHandle* large = &font_State.shared[FONT_DISPLAY_LARGE];
    font_DrawCenterV(large, 512, 632, text_Get("Overlays", "VIRAVIV_RESPAWN"), kPanelWhite, 0);
    if (world_HasStaticList())
        font_DrawCenterV(large, 512, 672,
                         text_Get("Overlays", player->side == 1 ? "VIRAVIV_RESPAWNBLUE" : "VIRAVIV_RESPAWNRED"),
                         kPanelWhite, 0);
}

}  // namespace

// Fills every hook in the order of the struct's fields. The panels call hooks without testing for
// null, so a replacement set must fill them all as well.
MissionPanelHooks mpanel_DefaultHooks() {
    return {mpanelNoPlayer, mpanelNoTimers, mpanelNoKey, mpanelPanelFrames, mpanelNoMap, mpanelNothing};
}

// Also drops hooks the program installed, which must then be installed again, and ends the current
// run of the dead player's panel.
void mpanel_Reset() { mpanel_State = MissionPanelState{}; }

// A 100 pixel caption at scale 1 with indent 12 gives 102 - 12 = 90. A 5 pixel caption gives 7,
// since taking 12 off would make the gap negative.
int32_t mission_CaptionGap(int32_t captionWidth, float scale, int32_t indent) {
    const int32_t wide = captionWidth + 2;
    const int32_t scaled = int32_t(float(indent) * scale);
    return scaled < wide ? wide - scaled : wide;
}

void mission_DeathMapRect(const float area[4], const float player[2], int32_t framesSinceDeath, float out[4]) {
    const float lo[2] = {std::fmin(area[0], player[0] - 20.0f), std::fmin(area[1], player[1] - 20.0f)};
    const float hi[2] = {std::fmax(area[2], player[0] + 20.0f), std::fmax(area[3], player[1] + 20.0f)};
    // Progress runs from 0 at frame 60 to 1 at frame 120 and is clamped outside that. At frame 90
    // it is 0.5, so c is about 0.71 and grow is (0.5 + 0.25) / 2 = 0.375.
    float t = float(framesSinceDeath - kPanelDeathDelay) / float(kPanelDeathDelay);
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    const float c = std::cos(t * 1.5707963f);
    const float grow = (t + t * t) / 2.0f;
    for (int i = 0; i < 2; ++i) {
        // The centre slides from the player (c = 1) to the middle of the area (c = 0) while the
        // half size grows. The opening view is therefore 32 units square around the player, and
        // the last one is the whole area plus 16 units on each side.
        const float centre = (1.0f - c) * (lo[i] + hi[i]) / 2.0f + c * player[i];
        const float half = grow * (hi[i] - lo[i]) / 2.0f + 16.0f;
        out[i] = centre - half;
        out[i + 2] = centre + half;
    }
}

void mission_DrawCaptionBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                            int32_t alpha) {
    mpanelBox(canvas, x1, y1, x2, y2, caption, alpha, 12, 15, false);
}

void mission_DrawTitleBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption) {
    // Unlike the caption box, an empty but non-null title still opens a gap, 2 pixels wide when
    // the scaled indent is 2 or more.
    mpanelBox(canvas, x1, y1, x2, y2, caption, 255, 24, 20, true);
}

void mission_DrawBox(const Canvas2D* canvas, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const char* caption,
                     int32_t alpha) {
    mission_DrawCaptionBox(canvas, x1, y1, x2, y2, caption, alpha);
}

void mission_Present() {
    // The hook runs before the present call, while the frame can still be added to.
    mpanel_State.hooks.beforePresent();
    ghw_Present();
    ++mpanel_State.presented;
}

void mission_DrawClientStatus() {
    if (mpanelTeamless(mission_State.gameType)) return;
    static constexpr const char* kTeamKeys[4] = {"strcli05", "strcli06", "strcli17", "strcli18"};
    static constexpr const char* kClassKeys[4] = {"STROVR_CQB", "STROVR_MEDIC", "STROVR_VUDAVO", "STROVR_GUNNER"};
    const DCB* player = localperson_State.object;
    // A missing player or a side outside 1 to 4 leaves the caption empty, and the frame then stays
    // closed.
    const int32_t team = player ? player->side : 0;
    mission_DrawCaptionBox(&draw2d_State.screen, 24, 64, 240, 704,
                           team >= 1 && team <= 4 ? text_Get("client", kTeamKeys[team - 1]) : "", 255);
    int32_t y = 96;
    for (int32_t c = 0; c < 4; ++c) {
        font_DrawLeftV(&font_State.shared[FONT_BOLD], 64, y, text_Get("Overlays", kClassKeys[c]), kPanelClassColour, 0);
        y += 18;
        const char* name = nullptr;
        int32_t classValue = 0;
        // The roster is walked from the start for each class, so the hook must answer repeated
        // passes and return false past the end, or the loop does not stop.
        for (int32_t n = 0; mpanel_State.hooks.rosterPlayer(n, &name, &classValue); ++n) {
            // Each class answers to two values four apart: the first row takes 5 and 9, the last 8
            // and 12. Players with other values are not listed.
            if (classValue != c + 5 && classValue != c + 9) continue;
            font_DrawLeftV(&font_State.shared[FONT_TEXT], 64, y, name ? name : "", kPanelNameColour, 0);
            y += 16;
        }
        y += 10;
    }
}

// Does not test whether the player is dead: each call counts as a frame of the dead player's
// panel, so the caller must call it only then.
void mission_DrawOverlays() {
    const DCB* player = localperson_State.object;
    if (mission_gameover || !player) return;
    MissionPanelState& s = mpanel_State;
    const int32_t now = mission_tick;
    // A new run starts after more than 8 frames without a draw, or when the tick has gone
    // backwards, as it does when a mission start sets it to 0. After a draw at 100, one at 108
    // continues the run and one at 109 restarts it. The initial deadLast of -1000 makes the first
    // draw start a run.
    if (now < s.deadLast || now - s.deadLast > kPanelRunGap) s.deadSince = now;
    s.deadLast = now;
    mission_DrawCaptionBox(&draw2d_State.screen, 820, 96, 1020, 720, nullptr, 255);
    mpanelTimers();
    if (mpanelTeamless(mission_State.gameType)) {
        // Teamless games never open the map; with a static list they show only the side panel.
        if (world_HasStaticList()) return;
        mission_DrawCaptionBox(&draw2d_State.screen, 252, 640, 772, 710, "", 255);
        font_DrawCenterV(&font_State.shared[FONT_DISPLAY_LARGE], 512, 660, text_Get("Overlays", "VIRAVIV_RESPAWN"),
                         kPanelNameColour, 0);
        return;
    }
    mpanelDeathMap(player);
}
