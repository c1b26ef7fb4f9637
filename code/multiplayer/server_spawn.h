// The server's mission-start steps the mission flow calls through its hooks: the host's own player
// record and the players' persons. (Stand-in until the server's player table lands: single play's
// one-slot host.)
#pragma once

// Fills the host's own player record (single play, unless kept across a mission link).
void server_InitHostPlayer();
// Gives every player in use its person: the host's own slot takes the mission's player-driven
// person (else its first person) and marks it as the local player's.
void server_SpawnPlayers();
