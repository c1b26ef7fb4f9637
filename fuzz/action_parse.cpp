// Arbitrary lines through the action-block parser as an owner file hands them over: nested
// blocks, missing ends, long names and more blocks than the table holds. Every record found is
// then swung and run through the base action.
#include <cstdint>
#include <string>

#include "engine/util.h"
#include "world/action.h"

namespace {
int32_t parseLine(const TokenLine* line, int32_t number) {
    return action_ParseKeyword(line, number, (number & 1) ? "OWNER" : nullptr);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    action_ClearAll();
    action_State.log = [](const char*) { return 0; };
    std::string text(reinterpret_cast<const char*>(data), size);
    util_ReadTextBuffer(text.data(), static_cast<int32_t>(text.size()), parseLine);
    if (ActionDef* a = action_GetCurrent()) {
        action_Queue(a, nullptr, nullptr);
        action_Null(a, nullptr, nullptr);
    }
    for (int i = 0; i < 20; ++i) action_UpdateActive();
    return 0;
}
