// Restocking a person's ammunition (a powerup's "allammo"): the same restock as the hidden restock
// command (player_RestockWeapons): on a host the server's record of the person, else the local
// player's block and pools; the clips are emptied, the pools set to the start rounds of the
// person's character class for the weapons held, and the clips loaded again. Any other person is
// left alone.
#pragma once

#include <cstdint>

struct DCB;

void player_RefillAmmo(DCB* person);
