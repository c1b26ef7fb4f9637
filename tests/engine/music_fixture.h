// Helpers shared by the music tests: scripts assembled by the fixture writer and loaded from a
// heap copy.
#pragma once

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/mem.h"
#include "engine/musicvm.h"
#include "music_writer.h"

namespace musictest {

// Loads a script image from a heap copy; the current script or null.
inline MusicScript* load(const fixtures::Bytes& image) {
    void* block = mem_AllocNamed(image.size() ? image.size() : 1, 0, 0, "test script");
    if (!image.empty()) std::memcpy(block, image.data(), image.size());
    return music_LoadScriptImage(block, static_cast<int32_t>(image.size()));
}

// A block with 64 variable bytes and 64 local bytes whose one state starts at the code's start.
inline fixtures::ScriptBlockSpec block(const fixtures::ScriptCode& code, const std::string& name = "kqvmusic") {
    fixtures::ScriptBlockSpec b;
    b.name = name;
    b.varBytes = 64;
    b.localBytes = 64;
    b.code = code;
    b.states = {"start"};
    return b;
}

inline fixtures::Bytes oneBlock(const fixtures::ScriptCode& code, std::vector<std::string> imports = {}) {
    return fixtures::scriptFile({{block(code)}, std::move(imports)});
}

// Loads and begins a one-block script; true when its instance runs.
inline bool begin(const fixtures::ScriptCode& code, std::vector<std::string> imports = {}) {
    if (!load(oneBlock(code, std::move(imports)))) return false;
    music_BeginScript("kqvmusic");
    return music_ScriptRunning() == 1;
}

// Variable word n, INT_MIN when there is none.
inline int32_t var(int n) {
    const int32_t* p = music_ScriptVarAddress(n);
    return p ? *p : INT32_MIN;
}

}  // namespace musictest
