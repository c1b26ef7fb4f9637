#include <cstdio>
#include <cstring>

#include "engine/file.h"
#include "engine/mem.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "mission/wac_compile.h"
#include "mission/wac_run.h"

namespace {

// Compiles one script file when it exists and loads; the text block is freed afterwards.
void compileFile(const char* name, int32_t* pos) {
    if (!file_Exists(name)) return;
    const int32_t size = file_FileSizeEx(name);
    void* text = size > 0 ? file_LoadFileEx(name) : nullptr;
    if (!text) return;
    wac_Compile(name, pos, WAC_CODE_LIMIT, static_cast<const char*>(text), size);
    mem_Free(text);
}

// The mission's own script: the mission file's name with its extension changed to "wac" (one is
// added when the name has none); false when no mission is named.
bool missionScriptName(char* out, size_t size) {
    const char* file = mission_State.missionFile[0] ? mission_State.missionFile : mission_Name;
    if (!file[0]) return false;
    size_t stem = std::strlen(file);
    for (size_t i = stem; i > 0; --i) {
        const char ch = file[i - 1];
        if (ch == '/' || ch == '\\' || ch == ':') break;
        if (ch == '.') {
            stem = i - 1;
            break;
        }
    }
    return std::snprintf(out, size, "%.*s.wac", int(stem), file) < int(size);
}

}  // namespace

void wac_Load() {
    wac_Unload();
    wacc_BeginLoad();
    if (!wacc_State.resolver.effect) wacc_Reset();
    wacc_State.code = static_cast<uint32_t*>(mem_AllocNamed(WAC_BUFFER_BYTES, 4, 0, "WacScript"));
    if (!wacc_State.code) return;
    for (int32_t i = 0; i < WAC_BUFFER_WORDS; ++i) wacc_State.code[i] = 0;
    int32_t pos = 0;
    compileFile("game.wac", &pos);
    char mission[80];
    if (missionScriptName(mission, sizeof mission)) compileFile(mission, &pos);
    wacc_State.code[pos++] = WAC_END_WORD;
    wacc_State.codeWords = pos;
    if (wacc_State.error[0]) std::fprintf(stderr, "Script error: %s\n", wacc_State.error);
    wac_Start();
}

void wac_Unload() {
    if (mission_ExitCode != 0) wac_State.endCode = mission_ExitCode;
    wac_ForgetSpeech();
    wac_State.checked = 0;
    wac_State.nearPerson = nullptr;
    wac_State.vars[WACV_SEATBELT] = 0;
    if (wacc_State.code) mem_Free(wacc_State.code);
    wacc_State.code = nullptr;
    wacc_State.codeWords = 0;
}
