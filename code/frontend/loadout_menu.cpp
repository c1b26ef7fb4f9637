#include "frontend/loadout_menu.h"

#include <cstdlib>
#include <cstring>

#include "frontend/menu.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "platform/bytes.h"
#include "weapons/loadout.h"

namespace {

// The game starts from the loadout screen's activation: nothing more of that screen is set up.
void loadoutMenuStartNewGame() {
    newgame_Start();
    menu_State.stop = 1;
}

int32_t loadoutMenuMoviePlayed() { return spmenu_State.moviePlayed; }

// The pilot's next character class, as the pilot screen's class button steps it.
void loadoutMenuChangeCharacter() { profile_NextCharacterClass(); }

}  // namespace

const char* menu_GetString(const char* name) {
    const MenuString* s = name ? menu_GetStringRecord(name) : nullptr;
    return s && s->text ? s->text : "";
}

void menu_FormatString(const char* name, int32_t value) {
    MenuString* s = name ? menu_GetStringRecord(name) : nullptr;
    const char* at = s && s->text ? std::strstr(s->text, "%i") : nullptr;
    if (!at) return;
    // The new text: the part before "%i", the number (at most 11 characters) and the rest.
    const size_t length = std::strlen(s->text) + 12;
    char* text = static_cast<char*>(std::malloc(length));
    if (!text) return;
    str_Format(text, length, "%.*s%d%s", static_cast<int>(at - s->text), s->text, static_cast<int>(value), at + 2);
    std::free(s->text);
    s->text = text;
}

void fe_InstallLoadoutHooks() {
    loadout_SetMenuHooks({menu_GetString, menu_FormatString, loadoutMenuStartNewGame, loadoutMenuChangeCharacter,
                          loadoutMenuMoviePlayed});
}
