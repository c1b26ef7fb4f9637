/*
 * Forwards two messages' raw payloads to a replaceable pair of callbacks; a null callback drops
 * its message silently, and the result a callback returns is ignored.
 */
#include "client/client_hud_marks.h"

namespace {

ClientHudMarkHooks g_clientHudMarkHooks{};

}  // namespace

void client_SetHudMarkHooks(const ClientHudMarkHooks* hooks) {
    g_clientHudMarkHooks = hooks ? *hooks : ClientHudMarkHooks{};
}

void client_OnHudMark(void*, const uint8_t* payload, int length) {
    if (g_clientHudMarkHooks.mark) g_clientHudMarkHooks.mark(payload, length);
}

void client_OnHudClearMarks(void*, const uint8_t* payload, int length) {
    if (g_clientHudMarkHooks.clearMarks) g_clientHudMarkHooks.clearMarks(payload, length);
}
