// Debris classes as the item definitions name them per husk part.
#pragma once

#include <cstdint>

constexpr int32_t kDebrisClassCount = 12;
// The class index of a debris class name (case-insensitive); 0 ("HULL") when unknown.
int32_t debris_FindClass(const char* name);
// The name of a class index; "HULL" outside the table.
const char* debris_ClassName(int32_t index);
// Moves the live debris pieces one world step (stand-in: there are none yet).
void debris_Update();
