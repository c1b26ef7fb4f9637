/*
 * Writes the text of a networked game's loading picture straight into a pixel buffer.
 * loadscr_DrawDescription asks the hook in loadscrnet_State for the game's values, turns the game
 * type into text keys, loads two fonts aimed at the buffer, draws the headings, the body and the
 * server's message, and frees the fonts. The default hook supplies just the game type, so the
 * names and the message stay empty and are not drawn.
 */
#include "mission/loadscr_net.h"

#include <cstring>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/font.h"
#include "mission/mission.h"
#include "platform/bytes.h"
#include "world/game_type.h"

LoadscrNetState loadscrnet_State;

namespace {

constexpr int32_t kLsnTabSize = 120;

void lsnDescribe(LoadscrGame* out) {
    *out = LoadscrGame{};
    out->gameType = mission_State.gameType;
}

// A font drawn by the processor into the pixels; none when its file is missing or damaged.
GFont* lsnFont(const char* file, uint32_t* pixels, int32_t width, int32_t height) {
    // A size of zero or less counts as no file: the loader is then not called and the caller gets
    // null.
    const int32_t size = file_FileSizeEx(file);
    void* image = size > 0 ? file_LoadFileEx(file) : nullptr;
    if (!image) return nullptr;
    GFont* font = ghw_FontCreate();
    if (font) {
        font->keepCopies = 1;
        if (ghw_FontLoad(font, image, size_t(size)) != 0) {
            ghw_FontFree(font);
            font = nullptr;
        } else {
            // The pitch is the width itself, so the buffer's rows must follow one another without
            // padding. The font holds the caller's pointer and must be freed before the buffer
            // goes.
            font->targetBuffer = pixels;
            font->targetPitch = width;
            font->targetRows = height;
        }
    }
    // Reached on success and failure alike, so the file's bytes are released even when no font
    // came of them.
    mem_Free(image);
    return font;
}

void lsnText(GFont* font, const char* text, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t type) {
    // A font that failed to load arrives here as null, so callers need no test of their own.
    if (!font || !text || !text[0]) return;
    char line[1024];
    str_Copy(line, sizeof line, text);
    font_DrawWrappedEx(line, font, left, top, right, bottom, type, 0xFFFFFFFF, 0, 0, 0);
}

// "<cFFFFFF>" and the text, when the text is not empty.
void lsnWhite(GFont* font, const char* text, int32_t type) {
    if (!text || !text[0]) return;
    char line[160];
    str_Format(line, sizeof line, "<cFFFFFF>%s", text);
    // The three headings share this box and differ by `type` alone, which puts them at the left,
    // centre and right of the same line.
    lsnText(font, line, 28, 24, 772, 500, type);
}

}  // namespace

LoadscrNetHooks loadscr_DefaultNetHooks() { return {lsnDescribe}; }

void loadscrnet_Reset() { loadscrnet_State = LoadscrNetState{}; }

void loadscr_GameTypeKeys(int32_t gameType, const char** title, const char** primary) {
    static constexpr const char* kTitles[9] = {"LTGT_DM", "LTGT_TDM", "LTGT_COOP", "LTGT_TKOTH", "LTGT_KOTH",
                                               "LTGT_SD", "LTGT_AD",  "LTGT_CTF",  "LTGT_FB"};
    static constexpr const char* kPrimaries[9] = {"LT_PRIMARY_DM",    "LT_PRIMARY_TDM",  "LT_PRIMARY_COOP",
                                                  "LT_PRIMARY_TKOTH", "LT_PRIMARY_KOTH", "LT_PRIMARY_SD",
                                                  "LT_PRIMARY_AD",    "LT_PRIMARY_CTF",  "LT_PRIMARY_FB"};
    // Both tables are indexed by the game type and must keep the same order; a new type needs an
    // entry in each and a higher bound here.
    const bool known = gameType >= 0 && gameType <= 8;
    *title = known ? kTitles[gameType] : "??";
    *primary = known ? kPrimaries[gameType] : "??";
}

bool loadscr_IsTeamGame(int32_t gameType) { return gametype_IsTeamVersus(gameType) || gameType == GAMETYPE_COOP; }

void loadscr_DrawDescription(uint32_t* pixels, int32_t width, int32_t height) {
    if (!pixels || width <= 0 || height <= 0) return;
    LoadscrGame game;
    loadscrnet_State.hooks.describe(&game);
    GFont* small = lsnFont("Arials18.fnt", pixels, width, height);
    GFont* large = lsnFont("Arial22.fnt", pixels, width, height);
    if (small) small->SetTabSize(kLsnTabSize);
    const char *titleKey, *primaryKey;
    loadscr_GameTypeKeys(game.gameType, &titleKey, &primaryKey);
    const bool known = std::strcmp(titleKey, "??") != 0;
    lsnWhite(large, game.serverName, 0);
    lsnWhite(large, game.missionName, FONT_BOX_CENTER);
    lsnWhite(large, known ? text_Get("LoadingText", titleKey) : "??", FONT_BOX_RIGHT);
    // The objective and the legends, each with its two colour arguments expanded.
    static const char* const kArgs[2] = {"<cE0E0E0>\t", "<cFC8932>"};
    char body[1024] = {};
    const char* keys[6] = {primaryKey, "LT_ARMORY", nullptr, nullptr, "LT_EWEAPS", "LT_MAPLEGEND"};
    // Slots 2 and 3 stay null outside team games and the loop skips them, which keeps the order of
    // the legends fixed.
    if (loadscr_IsTeamGame(game.gameType)) keys[2] = "LT_MEDICS", keys[3] = "LT_PSPS";
    for (const char* key : keys) {
        if (!key) continue;
        const char* text = std::strcmp(key, "??") == 0 ? "??" : text_Get("LoadingText", key);
        const char* expanded = util_ExpandArgs(text, kArgs, 2);
        str_Append(body, sizeof body, expanded ? expanded : text);
    }
    lsnText(small, body, 28, 52, 772, 500, 0);
    if (game.customText[0]) {
        // The markup takes 21 characters and the server's text at most 255, which leaves 235 of
        // the 511 for the label.
        char message[512];
        str_Format(message, sizeof message, "<c80E0FF>%s:\r\n<cFFFFFF>%s",
                   text_GetOr("LoadingText", "LT_SERVERMSG", "Message from Game Server"), game.customText);
        lsnText(small, message, 28, 528, 772, 580, 0);
    }
    if (small) ghw_FontFree(small);
    if (large) ghw_FontFree(large);
}
