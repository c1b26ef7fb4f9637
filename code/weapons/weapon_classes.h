// The ordnance's functions in the world's class tables.
#pragma once

// Gives the world's class tables the functions of the emplaced guns, grenades, charges, mines,
// missiles, flares and power-ups, and the action functions of the weapons, the gunship and the
// power-ups, with the readers of the weapon and ammunition definitions; start-up calls it before the item classes are bound and the weapons are read.
void weapons_RegisterClasses();
