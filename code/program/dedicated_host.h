// The host's start for a networked game: the server module starts as host with the player table
// the settings ask for, and a host with no local player (a dedicated host) keeps no own client.
#pragma once

// Installs the mission's start-server hook.
void program_InstallHostStart();
// The host's server information block rebuilt from the settings and the mission (a new version).
void program_BuildHostServerInfo();
