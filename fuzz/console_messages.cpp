// The message and chat areas: arbitrary texts wrapped with a block font into areas from 4 to 1024
// wide (first two input bytes: the HUD layout's weapon-icon column, where both areas end), in single
// player and networked.
#include <cstdint>
#include <string>
#include <vector>

#include "character/console.h"
#include "font_writer.h"
#include "gfx/font.h"
#include "hud/hud_controls.h"
#include "hud/hud_state.h"
#include "net/netmode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FontHandle handle{nullptr, 1, 1};
    static const bool ready = [] {
        GFont* font = ghw_FontCreate();
        const std::vector<uint8_t> file = fixtures::makeFont(fixtures::blockFont(8, 12));
        if (font && ghw_FontLoad(font, file.data(), file.size()) == 0) handle.font = font;
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    int32_t* layout = hud_State.layout.values;
    layout[HL_HUDSYSTEXT] = layout[HL_HUDCHATTEXT] = 0;
    layout[HL_HUDWPNICON] = 12 + (data[0] | data[1] << 8) % 1013;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    console_State.messageFont = handle.font ? &handle : nullptr;
    server_SetNetworked(0);
    console_AddMessage(text.c_str(), 1, 930);
    console_AddChatMessage(text.c_str(), 2, 930);
    server_SetNetworked(1);
    console_AddChatMessage(text.c_str(), 3, 0x7FFFFFFF);
    server_SetNetworked(0);
    console_TickMessages();
    return 0;
}
