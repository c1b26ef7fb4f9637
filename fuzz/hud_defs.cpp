// "hudpos.def" and "hudfx.def" from memory (the input cut at its first zero byte: layout, then
// models), plain or scrambled, through the HUD's definition load; then the HUD's threat ring and
// marker picture drawn on the null device from the layout just read, and a whole HUD frame with the
// map inside the HUD and a chat line over it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "character/cmdact.h"
#include "character/console.h"
#include "character/player.h"
#include "engine/file.h"
#include "gfx/canvas.h"
#include "hud/hud_controls.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "null_device.h"
#include "terrain/view.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool drawn = fuzz_NullDevice();
    const uint8_t* cut = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t posSize = cut ? size_t(cut - data) : size;
    std::vector<uint8_t> pos(data, data + posSize);
    std::vector<uint8_t> fx = cut ? std::vector<uint8_t>(cut + 1, data + size) : std::vector<uint8_t>();
    file_SetMemoryFile("hudpos.def", pos.data(), int32_t(pos.size()));
    file_SetMemoryFile("hudfx.def", fx.data(), int32_t(fx.size()));
    hud_ResetState();
    hud_LoadDefs();
    file_SetMemoryFile("hudpos.def", nullptr, 0);
    file_SetMemoryFile("hudfx.def", nullptr, 0);
    for (int32_t level = 0; level < 4; ++level) hud_SetDeclutter(level);
    if (drawn) {
        const int32_t* v = hud_State.layout.values;
        hud_DrawThreatRingAt(v[HL_HUDSPINMAPX1], v[HL_HUDSPINMAPY1], v[HL_HUDSPINMAPX2], v[HL_HUDSPINMAPY2]);
        hud_DrawMarkerQuad(v[HL_AMMOCOUNTX], v[HL_AMMOCOUNTY], v[HL_HUDHLTHXS], v[HL_HUDHLTHYS], nullptr, 0xffffffffu);
        static ItemDef def{};
        static DCB player{};
        def.category = 3;
        player.def = &def;
        player.def_index = 1;
        player.hit_points = 50;
        localperson_State.object = &player;
        draw2d_State.screen = Canvas2D{64, 48, 0, 0, 63, 47};
        view_State.current.width = 64, view_State.current.height = 48;
        cmdact_State.viewWord = 3;
        MessageLine& chat = console_State.messages[MSG_CHAT_LINES][0];
        std::memcpy(chat.text, "chat", 5);
        chat.ticks = 100;
        hud_DrawFrame();
        localperson_State.object = nullptr;
    }
    return 0;
}
