/*
 * Answers the menu callback and string calls from two name-keyed maps, with no menu file or
 * registry behind them. Names must match exactly, case included, and both maps start empty, so
 * callbacks are bound and strings set before a lookup finds anything.
 */
#include "frontend/fe_loadout.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>

FeLoadoutSettings fe_Loadout{};
int32_t fe_CharacterChanges = 0;

namespace {
std::map<std::string, std::pair<MenuCallback, int32_t>>& callbacks() {
    static std::map<std::string, std::pair<MenuCallback, int32_t>> m;
    return m;
}
std::map<std::string, std::string>& strings() {
    static std::map<std::string, std::string> m;
    return m;
}
}  // namespace

void menu_BindCallback(const char* name, MenuCallback callback, int32_t integer) {
    callbacks()[name] = {callback, integer};
}

int32_t menu_RunCallback(const char* name, MenuElement* element, int32_t argument) {
    auto it = callbacks().find(name);
    return it == callbacks().end() || !it->second.first ? 0 : it->second.first(element, it->second.second, argument);
}

bool menu_HasCallback(const char* name) { return callbacks().count(name) != 0; }

void menu_SetString(const char* name, const char* text) { strings()[name] = text ? text : ""; }

// The pointer reaches into the map's own string, so a later change to that name's text can
// invalidate it.
const char* menu_GetString(const char* name) {
    auto it = strings().find(name ? name : "");
    return it == strings().end() ? "" : it->second.c_str();
}

// An unknown name gains an empty entry here, which holds no "%i" and so stays empty.
void menu_FormatString(const char* name, int32_t value) {
    std::string& s = strings()[name];
    const size_t at = s.find("%i");
    if (at != std::string::npos) s.replace(at, 2, std::to_string(value));
}

void changecharacter() { ++fe_CharacterChanges; }
