// Option buttons with hostile PARAM1 and PARAM2 texts: a menu file whose buttons and sliders name
// the options callbacks, each button activated with its table integer and refreshed, each slider
// asked for its range and given positions inside and outside it. Settings stay in their ranges'
// arithmetic: nothing crashes or overflows.
#include <cstdint>
#include <cstring>
#include <string>

#include "frontend/cfg.h"
#include "frontend/menu.h"
#include "frontend/options.h"
#include "frontend/profile.h"
#include "input_file.h"

namespace {

// Callbacks whose act restarts the sound output, plays a movie or switches screens: refreshed only.
bool fuzzOptionsActs(const char* name) {
    return std::strcmp(name, "wdmsound") != 0 && std::strcmp(name, "play_bink_now") != 0 &&
           std::strcmp(name, "playcreditsnow") != 0;
}

const MenuCallbackEntry* fuzzOptionsEntry(const char* name) {
    for (const MenuCallbackEntry* e = menu_CallbackTable(); e->name[0]; ++e)
        if (std::strcmp(e->name, name) == 0) return e;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzMemoryFile file("opts.mnu", data, size);
    menu_Reset();
    menu_State.draw = 0;
    options_Reset();
    options_State.sleepMs = [](int32_t) {};
    cfg_SetDefaults();
    profile_SetDefaults(&profile_State.pilots[0]);
    profile_State.current = &profile_State.pilots[0];
    menu_Init(640, 480);
    if (menu_LoadFile(file.name())) {
        menu_BindCallbacks(menu_CallbackTable());
        for (int32_t i = 0; i < menu_State.button.count; ++i) {
            auto* b = static_cast<MenuButton*>(menu_State.button.entries[i].record);
            const MenuCallbackEntry* e = fuzzOptionsEntry(b->callback);
            if (!e || !e->fn) continue;
            if (fuzzOptionsActs(b->callback)) e->fn(b, e->integer == 0 ? 1 : e->integer);
            e->fn(b, 0);
        }
        for (int32_t i = 0; i < menu_State.scrollbar.count; ++i) {
            auto* bar = static_cast<MenuScrollBar*>(menu_State.scrollbar.entries[i].record);
            if (!bar->callback) continue;
            bar->callback(bar, -1);
            for (int32_t p : {0, 1, 255, 256, 600, -5, 2147483647}) bar->callback(bar, p);
        }
        // Screens build their sliders from the scroll definitions.
        for (int32_t i = 0; i < menu_State.screen.count; ++i) {
            const std::string name = static_cast<MenuScreenElement*>(menu_State.screen.entries[i].record)->screen;
            menu_ActivateScreen(name.c_str(), 1);
            menu_DeactivateScreen(name.c_str());
        }
    }
    menu_Reset();
    profile_Reset();
    return 0;
}
