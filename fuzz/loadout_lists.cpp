// The loadout reader over "weapon.def" lines from memory, then the remaining bytes as a weapon list
// and as a limit list through loadout_ApplyList, stepping, list rebuilding and loadout_SetLimits.
// Input: the definition text, a zero byte, then the list bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/util.h"
#include "weapons/loadout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t textSize = split ? static_cast<size_t>(split - data) : size;
    std::string text(reinterpret_cast<const char*>(data), textSize);
    loadout_ResetReader();
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), loadout_ParseLine);
    const uint8_t* rest = split ? split + 1 : data + size;
    const size_t restSize = static_cast<size_t>(data + size - rest);
    // The list lives in a 600-byte settings field, whatever its bytes.
    char list[kLoadoutListBytes] = {};
    std::memcpy(list, rest, restSize < sizeof list ? restSize : sizeof list);
    loadout_Reset();
    loadout_State.settings.characterType = restSize ? 5 + rest[0] % 8 : 5;
    loadout_State.settings.singlePlayer = restSize > 1 ? rest[1] & 1 : 0;
    loadout_State.screen.list = list;
    loadout_ApplyList(list);
    loadout_Step(1, -1);
    loadout_Step(2, 1);
    loadout_Step(0, -1);
    loadout_RebuildList();
    int32_t values[kLoadoutMax];
    loadout_SetLimits(values, nullptr, rest, restSize);
    loadout_SetLimits(values, values, nullptr, 0);
    loadout_Reset();
    return 0;
}
