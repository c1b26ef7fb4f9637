// The server's mission-start steps the mission flow calls through its hooks: the host's own player
// record. (Stand-in until the server's player table lands: single play's
// one-slot host.)
#pragma once

// Fills the host's own player record (single play, unless kept across a mission link).
void server_InitHostPlayer();
