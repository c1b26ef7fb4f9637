// The class restrictions a session imposes at mission start: each of the session's four restriction
// flags switches one character attribute off for every character.
#pragma once

// Flag 1 the attribute mask, 2 recoil, 3 crosshair, 4 scope: a flag that is on sets that attribute
// to 0 for characters 1 to 14 and marks it disabled (the class-restriction word 0x3f then carries
// it). Attributes whose flag is off are left as they are.
void client_ApplyClassRestrictions();
