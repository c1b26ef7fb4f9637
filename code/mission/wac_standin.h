// The script interpreter's side of a load, until the interpreter exists.
#pragma once

// Resets the script's state block and performs the first run of the compiled code. (Stand-in: does
// nothing, so a loaded script never runs.)
void wac_Start();
// Stops and frees the script's speech sample and forgets the speaker. (Stand-in: nothing plays.)
void wac_ForgetSpeech();
