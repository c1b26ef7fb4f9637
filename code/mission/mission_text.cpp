#include "character/console.h"
#include "engine/text.h"
#include "gfx/font.h"
#include "mission/mission.h"
#include "platform/bytes.h"

void mission_ShowTriggeredText(int32_t id) {
    char key[24];
    str_Format(key, sizeof key, "ID%03i", int(id));
    const char* text = text_GetMission("Triggered Text", key);
    if (text && text[0]) console_AddChatMessage(text, 0xFFFFFFFFu, 930);
}

void mission_FontPlan(int32_t width, const char* names[4], int32_t scales[4]) {
    const int64_t w = width;
    if (width >= 1024) {
        names[0] = "Arial16n.fnt";
        names[1] = "Arial16b.fnt";
        scales[0] = scales[1] = int32_t(w * 65536 / 1024);
    } else if (width == 800) {
        names[0] = "Arial14n.fnt";
        names[1] = "Arial14b.fnt";
        scales[0] = scales[1] = 65536;
    } else {  // 640 or less, and the widths between that name no set of their own
        names[0] = "Arial14n.fnt";
        names[1] = "Arial12b.fnt";
        scales[0] = scales[1] = int32_t(w * 65536 / 640);
    }
    names[2] = "Impac22b.fnt";
    names[3] = "Impac38b.fnt";
    scales[2] = scales[3] = int32_t(w * 65536 / 800);
}

void mission_LoadFonts(int32_t screenWidth) {
    const char* names[4];
    int32_t scales[4];
    mission_FontPlan(screenWidth, names, scales);
    for (int i = 0; i < FONT_SHARED_COUNT; ++i) font_LoadShared(i, names[i], scales[i]);
    // The HUD draws the message lines in the bold font: the message areas wrap with it.
    console_SetMessageFont(&font_State.shared[FONT_BOLD]);
}

void mission_FreeFonts() { font_FreeShared(); }
