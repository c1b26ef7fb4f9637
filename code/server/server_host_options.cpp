/*
 * Copies one set of host choices into the separate state records that the server's session, kill,
 * message, model-check, status and listing code keep. Numbers are clamped and switches reduced to
 * 0 or 1 on the way, so those records hold only values in range. Nothing is sent from here, and a
 * repeated call overwrites the earlier choices.
 */
#include "server/server_host_options.h"

#include "engine/bytes.h"
#include "server/server_checks.h"
#include "server/server_handlers.h"
#include "server/server_kill.h"
#include "server/server_listing.h"
#include "server/server_player.h"
#include "server/server_status.h"

void server_ApplyHostOptions(const ServerHostOptions& o) {
    ServerSettings& s = server_State.settings;
    s.connectionType = o.connectionType;
    s.onlineLogin = o.onlineLogin ? 1 : 0;
    // Out-of-range delays go to the nearest bound: -1 becomes 0 and 7 becomes 3.
    s.startDelayMinutes = o.startDelayMinutes < 0 ? 0 : o.startDelayMinutes > 3 ? 3 : o.startDelayMinutes;
    for (int32_t t = 0; t < 4; ++t) str_Copy(s.teamPasswords[t], sizeof s.teamPasswords[t], o.teamPasswords[t]);
    srvkill_State.killNotices = o.killNotices ? 1 : 0;
    srvkill_State.respawnDelaySetting = o.respawnWait < 0 ? 0 : o.respawnWait > 120 ? 120 : o.respawnWait;
    srvmsg_State.noWeaponDrop = o.noWeaponDrop ? 1 : 0;
    srvchk_State.skinsAllowed = o.customSkins ? 1 : 0;
    srvmsg_State.lowPingLimit = o.lowPingLimit > 0 ? o.lowPingLimit : 0;
    srvmsg_State.highPingLimit = o.highPingLimit > 0 ? o.highPingLimit : 0;
    str_Copy(srvstat_State.serverName, sizeof srvstat_State.serverName, o.serverName);
    ListingSettings& l = srvlist_State.settings;
    str_Copy(l.serverName, sizeof l.serverName, o.serverName);
    str_Copy(l.missionTitle, sizeof l.missionTitle, o.missionTitle);
    str_Copy(l.coopTitle, sizeof l.coopTitle, o.missionTitle);
    str_Copy(l.password, sizeof l.password, o.password);
    str_Copy(l.country, sizeof l.country, o.country);
    str_Copy(l.message, sizeof l.message, o.message);
    // Reads back the value stored above, so the model-check assignment must stay ahead of this
    // one.
    l.skins = srvchk_State.skinsAllowed;
    l.allowPing = o.allowPing ? 1 : 0;
    l.listPlayers = o.listPlayers ? 1 : 0;
    l.tracersOff = o.tracersOff & 1;
}
