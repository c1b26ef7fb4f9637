// The session's settings as the client holds them, for the command map's settings page: the
// names from the session record and the server information, the rest from the client's copy of
// the game settings summary (0x02). Values neither record carries (time limits, lives, kills, the
// replay mode, the death messages) read 0.
#include "client/client.h"
#include "client/cmaplink.h"
#include "client/mp_controls.h"
#include "client/session_info.h"
#include "engine/containers.h"
#include "wire/mpwire.h"

namespace {

// The summary's values in the order the server packs them.
enum : int32_t {
    kRuleMaxPlayers = 0,
    kRuleStartDelay = 4,
    kRuleOptions = 6,
    kRuleDestroyBuildings = 9,
};

ClientHostSettings g_clientHostSettings;

}  // namespace

void client_SendWeaponRequest() {
    const uint8_t zero[4] = {};
    client_Send(WIRE_C_WEAPON_CHOICE, zero, 4, 1, 0);
}

const ClientHostSettings& client_HostSettings() {
    ClientHostSettings& h = g_clientHostSettings;
    h = ClientHostSettings{};
    util_StrCopy(h.gameName, session_State.serverName, sizeof h.gameName);
    util_StrCopy(h.hostName,
                 session_State.info.serverName[0] ? session_State.info.serverName : session_State.serverName,
                 sizeof h.hostName);
    const int32_t* r = client_State.rules;
    h.maxPlayers = r[kRuleMaxPlayers];
    h.startDelay = r[kRuleStartDelay];
    h.options = static_cast<uint32_t>(r[kRuleOptions]);
    h.destroyBuildings = r[kRuleDestroyBuildings] ? 0 : 1;  // label index: 0 "!Yes", 1 "!No"
    return h;
}
