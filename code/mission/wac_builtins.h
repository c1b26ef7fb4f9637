// The mission script's built-ins: the operations behind the two keyword tables (conditions and
// actions, in table order), and the few lookups of the interpreter that read other modules.
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;

// Calls the built-in a call word names with the argument words that follow it (already checked
// against the tables) and their resolved cells (null: look the word up); the value it returns
// joins the script's result.
int32_t wac_CallBuiltin(uint32_t callWord, const uint32_t* argWords, int32_t* const* argCells);
// The running music script's variable n, or null when there is none.
int32_t* wac_MusicCell(int32_t n);
// The sound set a script value names (as the compiler resolved it), or null.
SndTrigSet* wac_SoundSetOf(int32_t value);
// Context lookups of a person that the character code keeps.
int32_t wac_PersonModeByte(const DCB* person);
int32_t wac_PersonFiringWord(const DCB* person);
