// Character attributes, as start-up uses them.
// (Placeholder until the characters exist.)
#pragma once

// Reads "charattr.def" into the character attribute records.
void charattr_Load();

#include <cstdint>

// Camouflage codes: 10 jungle, 11 desert, 12 arctic.
constexpr int32_t kCharAttrClasses = 256;
// The item id (bare) of each character class's person for camouflage codes 10, 11 and 12, as
// "charattr.def" gives them; 0 when not given.
extern int32_t charattr_CammoIds[kCharAttrClasses][3];
// The item id of the character class's person for the camouflage code; 0 when unknown.
int32_t charattr_GetCammo(int32_t charClass, int32_t code);
