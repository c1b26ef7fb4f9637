// Menu file parser: any text either parses or fails with a trace line; every delivered string lies
// inside the buffer and every block holds at most the pair limit.
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/menu_parse.h"

namespace {

struct FuzzMenuSpan {
    const char* begin;
    const char* end;
};

void fuzzMenuInside(const FuzzMenuSpan* span, const char* s) {
    if (!s) return;
    if (s < span->begin || s >= span->end) __builtin_trap();
    if (!std::memchr(s, 0, static_cast<size_t>(span->end - s))) __builtin_trap();
}

int fuzzMenuClient(const MenuBlock* block, void* user) {
    const auto* span = static_cast<const FuzzMenuSpan*>(user);
    if (block->count > kMenuMaxPairs) __builtin_trap();
    fuzzMenuInside(span, block->type);
    fuzzMenuInside(span, block->name);
    for (uint32_t i = 0; i < block->count; ++i) {
        fuzzMenuInside(span, block->pairs[i].key);
        fuzzMenuInside(span, block->pairs[i].value);
    }
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<char> buf(data, data + size);
    buf.push_back('\0');  // only for the span check: the parser is given `size` bytes
    const FuzzMenuSpan span{buf.data(), buf.data() + size};
    menu_ParseFile(buf.data(), size, fuzzMenuClient, const_cast<FuzzMenuSpan*>(&span));
    return 0;
}
