// The people's functions in the world's class tables.
#pragma once

// Gives the world's class tables the soldiers' and the player's functions; start-up calls it before
// the item classes are bound.
void character_RegisterClasses();
