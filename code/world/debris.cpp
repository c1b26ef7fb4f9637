#include "world/debris.h"

#include <strings.h>

namespace {
const char* const kDebrisNames[kDebrisClassCount] = {"HULL",   "WHEEL",  "CHUNK_S",   "CHUNK_M",   "CHUNK_L",   "ROCK_S",
                                                     "ROCK_M", "ROCK_L", "CHUNKNP_S", "CHUNKNP_M", "CHUNKNP_L", "CHUNKSF_M"};
}

int32_t debris_FindClass(const char* name) {
    if (!name) return 0;
    for (int32_t i = 0; i < kDebrisClassCount; ++i)
        if (strcasecmp(kDebrisNames[i], name) == 0) return i;
    return 0;
}

const char* debris_ClassName(int32_t index) {
    return index >= 0 && index < kDebrisClassCount ? kDebrisNames[index] : kDebrisNames[0];
}
void debris_Update() {}
