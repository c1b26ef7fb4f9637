// Sound sets by name across the two world sound banks, as the weapon definitions resolve them.
#pragma once

struct SndTrigSet;

// The set of that name in the first bank, else the second; null for "", "none" or a missing name.
SndTrigSet* wpnsnd_Find(const char* name);
// Preloads a set's samples through the bank that holds it; nothing for null.
void wpnsnd_Preload(SndTrigSet* set);
// True when either world sound bank holds a set.
bool wpnsnd_AnyBank();
