// What the mission script tells the rest of the game while it runs.
#pragma once

struct DCB;

// The character whose speech the script plays; null when none.
DCB* wac_CurrentSpeaker();
