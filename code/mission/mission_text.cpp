#include "character/console.h"
#include "engine/text.h"
#include "mission/mission.h"
#include "platform/bytes.h"

void mission_ShowTriggeredText(int32_t id) {
    char key[24];
    str_Format(key, sizeof key, "ID%03i", int(id));
    const char* text = text_GetMission("Triggered Text", key);
    if (text && text[0]) console_AddChatMessage(text, 0xFFFFFFFFu, 930);
}
