// Menu files through the whole menu system on the null device: every builder, binding of the
// front end's callback table, every screen activated with ten updates and renders, then a key
// stream into a bound field. Anything the file says is refused or built; nothing crashes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/sys.h"
#include "frontend/menu.h"
#include "input_file.h"
#include "null_device.h"

namespace {

unsigned g_fuzzMenuMs = 0;
unsigned fuzzMenuMs() { return g_fuzzMenuMs += 33; }
int32_t g_fuzzMenuTick = 0;
int32_t fuzzMenuTick() { return ++g_fuzzMenuTick; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool drawn = fuzz_NullDevice();
    const FuzzMemoryFile file("fuzz.mnu", data, size);
    menu_Reset();
    menu_State.draw = drawn ? 1 : 0;
    menu_State.msTick = fuzzMenuMs;
    menu_State.timerTick = fuzzMenuTick;
    menu_Init(640, 480);
    if (menu_LoadFile(file.name())) {
        menu_BindCallbacks(menu_CallbackTable());
        std::vector<std::string> screens;
        for (int32_t i = 0; i < menu_State.screen.count; ++i) {
            screens.emplace_back(static_cast<MenuScreenElement*>(menu_State.screen.entries[i].record)->screen);
        }
        for (const std::string& name : screens) {
            menu_ActivateScreen(name.c_str(), 5);
            for (int u = 0; u < 10; ++u) {
                input_State.mouse.x = (u * 97) % 640;
                input_State.mouse.y = (u * 53) % 480;
                input_State.mouse.buttons = u & 1;
                menu_Update();
                menu_Render();
            }
            menu_DeactivateScreen(name.c_str());
        }
        // A key stream into a field of the input's own capacity and width.
        if (menu_State.text.count > 0) {
            auto* t = static_cast<MenuText*>(menu_State.text.entries[0].record);
            char buffer[64] = {};
            const int32_t capacity = size ? 1 + data[0] % 63 : 8;
            t->width = size > 1 ? data[1] * 4 : 0;
            if (menu_BindTextField(t->name, buffer, capacity, nullptr, nullptr)) {
                menu_FocusText(t->name);
                for (size_t i = 0; i + 1 < size && i < 256; i += 2) {
                    menu_TextKey(static_cast<uint32_t>(data[i]) | static_cast<uint32_t>(data[i + 1]) << 8);
                    if (!menu_IsTextFocused()) menu_FocusText(t->name);
                    if (std::strlen(buffer) >= static_cast<size_t>(capacity)) __builtin_trap();
                }
            }
        }
    }
    menu_Reset();
    return 0;
}
