/*
 * Answers the net code's questions about the game from variables that tests set. A static object
 * installs the hooks during start-up, and they read the variables on each call, so later changes
 * count.
 */
#include "fake_game.h"

#include "net/net.h"

namespace fakegame {

int32_t isHost = 0;
int32_t isNetworked = 0;
static int s_lanMode = 0;
static PlayerLookup s_lookup = nullptr;

void setLanMode(int lanMode) { s_lanMode = lanMode; }
void setPlayerLookup(PlayerLookup lookup) { s_lookup = lookup; }

namespace {
struct Install {
    Install() {
        NetGameHooks hooks{};
        hooks.isHost = [] { return int(isHost); };
        hooks.isNetworked = [] { return int(isNetworked); };
        hooks.lanMode = [] { return s_lanMode; };
        hooks.findPlayer = [](uint32_t id) { return s_lookup ? s_lookup(id) : nullptr; };
        net_SetGameHooks(&hooks);
    }
} install;
}  // namespace

}  // namespace fakegame
