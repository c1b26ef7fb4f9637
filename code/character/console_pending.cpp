#include "character/console_pending.h"

#include "engine/util.h"

// Until the console exists a chat line goes to the log.
void console_AddChatMessage(const char* text, uint32_t, int32_t) {
    if (text && text[0]) util_ErrLog(text);
}
