// Cinematic scripts: text files of keyword lines (CR LF or LF, words split at blanks, tabs and
// commas, "//" and ";" comments, keywords in any case), optionally in the engine's scrambled form.
//
//   header lines (anywhere): BACKUP_DIR folder | EDITOR_FLAGS Show_Ticks Use_System_Events |
//                            PRIMARYCAMERA_INDEX CAMERAn
//   blocks:                  BEGIN kind ... END, kind one of CHAPTERMARKER EDITFADE IMAGEFADE
//                            LETTERBOX MOVECAMERA MOVEOBJECT TELETYPE TEXTFADE
//   block lines:             TICKS_START n, TICKS_DURATION n, FLAGS RENDER_LAST, FILENAME name,
//                            FADETYPE FADEIN|FADEOUT|FADESTAY, FADESOURCE IMAGE|RGB, RGB r g b,
//                            PAUSETICKS n, CINDEX|CINDEX_BEGIN|CINDEX_END CAMERAn,
//                            CBEGIN|CEND x y z heading pitch roll,
//                            CBEGIN_COM|CEND_COM pmode pobj dx dy dz amode aobj a1 a2 a3 b1 b2 b3,
//                            FOV n, CURVE_TYPE n, CURVE_PARAM x, TTID id, TEXT_POINT x y,
//                            TEXT_DIMENSION w h, FONTINDEX n, FADEIN_TICKS n, FADEOUT_TICKS n
//
// A block line stages a value that stays for later blocks (END resets only the start, the duration
// and the open block); END makes the block's event. END outside a block, or closing MOVEOBJECT, stops
// the file there (the events made so far stay). Positions are decimal world units (x 65536), angles
// whole degrees (x 11930465, wrapping as angle words). Unknown lines are ignored; a value out of its
// range (a camera outside CAMERA0-3, a font outside -3..5) leaves the staged value as it was.
#include <strings.h>
#include <algorithm>
#include <cstring>

#include "character/cmd.h"
#include "engine/file.h"
#include "engine/util.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "mission/mission.h"
#include "net/netmode.h"
#include "world/dcb.h"

namespace {

constexpr int64_t kCineDegree = 11930465;
constexpr int32_t kCineMoveLead = 48;  // a camera move starts this many ticks before its script start

struct CineKindName {
    const char* name;
    int32_t kind;
};
constexpr CineKindName kCineKinds[] = {{"CHAPTERMARKER", CINE_CHAPTERMARKER}, {"EDITFADE", CINE_EDITFADE},
                                       {"IMAGEFADE", CINE_IMAGEFADE},         {"LETTERBOX", CINE_LETTERBOX},
                                       {"MOVECAMERA", CINE_MOVECAMERA},       {"MOVEOBJECT", CINE_MOVEOBJECT},
                                       {"TELETYPE", CINE_TELETYPE},           {"TEXTFADE", CINE_TEXTFADE}};

bool cineIs(const char* word, const char* keyword) { return word && strcasecmp(word, keyword) == 0; }

int32_t cineInt(const char* word) { return util_ReadInt(word).value; }

int32_t cineFixed(const char* word) { return util_SaturateInt(util_ReadReal(word) * 65536.0); }

int32_t cineDegrees(const char* word) {
    return int32_t(uint32_t(uint64_t(int64_t(cineInt(word)) * kCineDegree) & 0xFFFFFFFFu));
}

// "CAMERAn" with n 0..3; -1 for anything else.
int32_t cineCameraIndex(const char* word) {
    if (!word || strncasecmp(word, "CAMERA", 6) != 0) return -1;
    const UtilInt n = util_ReadInt(word + 6);
    return n.form == UtilIntForm::Whole && n.value >= 0 && n.value < kCineCameras ? n.value : -1;
}

int32_t cineFadeType(const char* word, int32_t keep) {
    if (cineIs(word, "FADEIN")) return CINE_FADEIN;
    if (cineIs(word, "FADEOUT")) return CINE_FADEOUT;
    if (cineIs(word, "FADESTAY")) return CINE_FADESTAY;
    return keep;
}

void cineReadState(const char* const* w, int32_t state[6]) {
    for (int i = 0; i < 3; ++i) state[i] = cineFixed(w[i]);
    for (int i = 0; i < 3; ++i) state[3 + i] = cineDegrees(w[3 + i]);
}

void cineReadLink(const char* const* w, CineLinkState* link) {
    link->positionMode = cineInt(w[0]);
    const int32_t positionId = cineInt(w[1]);
    for (int i = 0; i < 3; ++i) link->offset[i] = cineFixed(w[2 + i]);
    link->angleMode = cineInt(w[5]);
    const int32_t angleId = cineInt(w[6]);
    for (int i = 0; i < 3; ++i) link->amount[i] = cineDegrees(w[7 + i]);
    for (int i = 0; i < 3; ++i) link->base[i] = cineDegrees(w[10 + i]);
    // An id that names no object leaves the link without one: the fixed state is used.
    link->positionObject = positionId ? dcb_FindById(positionId) : nullptr;
    link->angleObject = angleId ? dcb_FindById(angleId) : nullptr;
}

int32_t cineClampUnits(int32_t v, int32_t high) { return std::clamp(v, 0, high); }

void cineCopyState(const int32_t state[6], CineCamera* camera) {
    std::copy(state, state + 3, camera->pos);
    std::copy(state + 3, state + 6, camera->angles);
}

int32_t cineValidCamera(int32_t camera) { return camera >= 0 && camera < kCineCameras ? camera : 0; }

// END of a block: the block's event from the staged values.
void cineMakeEvent(const CineStage& st) {
    switch (st.block) {
    case CINE_IMAGEFADE: {
        auto e = std::make_unique<CineImageFade>();
        e->start = st.start, e->duration = st.duration;
        e->file = st.name, e->fadeType = st.a, e->source = st.b, e->colour = st.colour, e->pauseTicks = st.c;
        cine_Insert(std::move(e));
        break;
    }
    case CINE_LETTERBOX: {
        auto e = std::make_unique<CineLetterbox>();
        e->start = st.start, e->duration = st.duration, e->fadeType = st.a;
        cine_Insert(std::move(e));
        break;
    }
    case CINE_MOVECAMERA: {
        auto e = std::make_unique<CineMoveCamera>();
        e->start = int32_t(std::max<int64_t>(int64_t(st.start) - kCineMoveLead, INT32_MIN));
        e->duration = st.duration;
        e->temporary = 1;
        e->camera = cineValidCamera(st.a);
        cineCopyState(st.camBegin, &e->begin);
        cineCopyState(st.camEnd, &e->end);
        e->fov = st.b, e->curveType = st.c, e->curveParam = st.curveParam;
        e->linkBegin = st.linkBegin, e->linkEnd = st.linkEnd;
        cine_ShortenStart(e.get());
        cine_Insert(std::move(e));
        break;
    }
    case CINE_EDITFADE: {
        auto e = std::make_unique<CineEditFade>();
        e->start = st.start, e->duration = st.duration;
        e->beginCamera = cineValidCamera(st.a), e->endCamera = cineValidCamera(st.b);
        cine_Insert(std::move(e));
        break;
    }
    case CINE_TELETYPE: {
        auto e = std::make_unique<CineTeletype>();
        e->start = st.start, e->duration = st.duration;
        e->x = st.textX, e->y = st.textY, e->font = st.a;
        e->SetText(st.name);
        cine_Insert(std::move(e));
        break;
    }
    case CINE_TEXTFADE: {
        auto e = std::make_unique<CineTextFade>();
        e->start = st.start, e->duration = st.duration;
        e->x = st.textX, e->y = st.textY, e->font = st.a, e->fadeIn = st.b, e->fadeOut = st.c;
        e->width = st.textW, e->height = st.textH, e->flags = st.flags;
        e->SetText(st.name);
        cine_Insert(std::move(e));
        break;
    }
    case CINE_CHAPTERMARKER: {
        // A mark takes its staged duration, so it never lengthens the cinematic by itself.
        auto e = std::make_unique<CineChapterMarker>();
        e->start = st.start, e->duration = st.duration;
        cine_Insert(std::move(e));
        break;
    }
    default: break;
    }
}

// Header and block structure lines; true when the line was one of them (result in *stop).
bool cineStructureLine(const char* const* w, int32_t count, int32_t* stop) {
    CinePlayer& s = cine_State;
    CineStage& st = s.stage;
    const char* key = w[0];
    *stop = 0;
    if (cineIs(key, "BACKUP_DIR")) {
        st.backupDir = count > 1 ? w[1] : "";
    } else if (cineIs(key, "EDITOR_FLAGS") || cineIs(key, "FLAGS")) {
        const bool editor = cineIs(key, "EDITOR_FLAGS");
        for (int32_t i = 1; i < count; ++i) {
            if (editor && cineIs(w[i], "Show_Ticks")) s.editorFlags |= CINE_SHOW_TICKS;
            if (editor && cineIs(w[i], "Use_System_Events")) s.editorFlags |= CINE_USE_SYSTEM_EVENTS;
            if (!editor && cineIs(w[i], "RENDER_LAST")) st.flags |= CINE_RENDER_LAST;
        }
    } else if (cineIs(key, "PRIMARYCAMERA_INDEX")) {
        const int32_t camera = cineCameraIndex(w[1]);
        if (camera >= 0) s.primaryCamera = camera;
    } else if (cineIs(key, "BEGIN")) {
        for (const CineKindName& k : kCineKinds) {
            if (!cineIs(w[1], k.name)) continue;
            st.block = k.kind;
            if (k.kind == CINE_MOVECAMERA) st.linkBegin = st.linkEnd = CineLinkState{};
        }
    } else if (cineIs(key, "END")) {
        if (st.block == 0 || st.block == CINE_MOVEOBJECT) {
            *stop = 1;
            return true;
        }
        cineMakeEvent(st);
        st.start = st.duration = 0;
        st.block = 0;
    } else if (cineIs(key, "TICKS_START")) {
        st.start = cineInt(w[1]);
    } else if (cineIs(key, "TICKS_DURATION")) {
        st.duration = cineInt(w[1]);
    } else {
        return false;
    }
    return true;
}

// The per-kind lines: each stages its value.
void cineValueLine(const char* const* w, int32_t count) {
    CineStage& st = cine_State.stage;
    const char* key = w[0];
    if (cineIs(key, "FILENAME") || cineIs(key, "TTID")) {
        st.name = w[1];
    } else if (cineIs(key, "FADETYPE")) {
        st.a = cineFadeType(w[1], st.a);
    } else if (cineIs(key, "FADESOURCE")) {
        if (cineIs(w[1], "IMAGE")) st.b = CINE_SOURCE_IMAGE;
        else if (cineIs(w[1], "RGB")) st.b = CINE_SOURCE_RGB;
    } else if (cineIs(key, "RGB")) {
        st.colour = 0xFF000000u | (uint32_t(cineInt(w[1]) & 255) << 16) | (uint32_t(cineInt(w[2]) & 255) << 8) |
                    uint32_t(cineInt(w[3]) & 255);
    } else if (cineIs(key, "PAUSETICKS")) {
        st.c = cineInt(w[1]);
    } else if (cineIs(key, "CINDEX") || cineIs(key, "CINDEX_BEGIN") || cineIs(key, "CINDEX_END")) {
        const int32_t camera = cineCameraIndex(w[1]);
        if (camera >= 0) (cineIs(key, "CINDEX_END") ? st.b : st.a) = camera;
    } else if (cineIs(key, "CBEGIN") && count >= 7) {
        cineReadState(w + 1, st.camBegin);
    } else if (cineIs(key, "CEND") && count >= 7) {
        cineReadState(w + 1, st.camEnd);
        st.c = 0;
        st.b = kCineFov80;
        st.curveParam = 0;
    } else if (cineIs(key, "CBEGIN_COM") && count >= 14) {
        cineReadLink(w + 1, &st.linkBegin);
    } else if (cineIs(key, "CEND_COM") && count >= 14) {
        cineReadLink(w + 1, &st.linkEnd);
    } else if (cineIs(key, "FOV")) {
        st.b = cineInt(w[1]);
    } else if (cineIs(key, "CURVE_TYPE")) {
        st.c = cineInt(w[1]);
    } else if (cineIs(key, "CURVE_PARAM")) {
        st.curveParam = cineFixed(w[1]);
    } else if (cineIs(key, "TEXT_POINT")) {
        st.textX = cineClampUnits(cineInt(w[1]), 1024);
        st.textY = cineClampUnits(cineInt(w[2]), 768);
    } else if (cineIs(key, "TEXT_DIMENSION")) {
        st.textW = cineClampUnits(cineInt(w[1]), 1024);
        st.textH = cineClampUnits(cineInt(w[2]), 768);
    } else if (cineIs(key, "FONTINDEX")) {
        const UtilInt n = util_ReadInt(w[1]);
        if (n.form == UtilIntForm::Whole && n.value >= -3 && n.value < kCineFonts) st.a = n.value;
    } else if (cineIs(key, "FADEIN_TICKS")) {
        st.b = cineInt(w[1]);
    } else if (cineIs(key, "FADEOUT_TICKS")) {
        st.c = cineInt(w[1]);
    }
}

int32_t cineScriptLine(const TokenLine* line, int32_t) {
    if (!line || line->count <= 0) return 0;
    return cine_ParseLine(line->word, line->count);
}

// The script's name, or the mission file's with the extension "cin".
void cineScriptPath(const char* name, char* out, size_t size) {
    if (name && name[0]) {
        std::snprintf(out, size, "%s", name);
        return;
    }
    const char* mission = mission_State.hooks.missionFile ? mission_State.hooks.missionFile() : nullptr;
    std::snprintf(out, size, "%s", mission ? mission : "");
    if (out[0]) util_SetExtension(out, size, "cin");
}

// What every load does after reading: the primary camera, the standard intro events when the
// script asks for them, the fields of view, Prepare.
void cineAfterRead() {
    CinePlayer& s = cine_State;
    s.activeCamera = s.primaryCamera;
    if (s.editorFlags & CINE_USE_SYSTEM_EVENTS) {
        auto& list = s.events;
        for (size_t i = 0; i < list.size();) {
            if (list[i]->temporary && list[i]->Kind() != CINE_MOVECAMERA) {
                list[i]->Release();
                list.erase(list.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
        auto picture = std::make_unique<CineImageFade>();
        picture->start = 0, picture->duration = 93, picture->temporary = 1;
        picture->file = "loadscrn.pcx", picture->fadeType = CINE_FADEOUT, picture->pauseTicks = 23;
        cine_Insert(std::move(picture));
        auto barsIn = std::make_unique<CineLetterbox>();
        barsIn->start = 0, barsIn->duration = 62, barsIn->temporary = 1, barsIn->fadeType = CINE_FADEIN;
        cine_Insert(std::move(barsIn));
        cine_ComputeRange();
        auto barsOut = std::make_unique<CineLetterbox>();
        barsOut->start = s.end, barsOut->duration = 62, barsOut->temporary = 1, barsOut->fadeType = CINE_FADEOUT;
        cine_Insert(std::move(barsOut));
        auto locale = std::make_unique<CineTeletype>();
        locale->start = 93, locale->duration = 372, locale->temporary = 1, locale->x = 40, locale->y = 600;
        locale->font = 0;
        locale->SetText("LOCALE");
        cine_Insert(std::move(locale));
    }
    cine_LookUpFovs();
    cine_PrepareAll();
    cine_ComputeRange();
}

}  // namespace

int32_t cine_ParseLine(const char* const* words, int32_t count) {
    if (!words || count <= 0 || !words[0] || words[0][0] == '/') return 0;
    // Words past the count read as empty texts, so a short line stages zeros, never garbage; no
    // line uses more than 16 words, and the rest are not read.
    constexpr int32_t kCineLineWords = 16;
    const char* w[kCineLineWords];
    for (int32_t i = 0; i < kCineLineWords; ++i) w[i] = i < count && words[i] ? words[i] : "";
    count = std::min(count, kCineLineWords);
    int32_t stop = 0;
    if (cineStructureLine(w, count, &stop)) return stop;
    cineValueLine(w, count);
    return 0;
}

int32_t cine_LoadScript(const char* scriptName) {
    char path[300];
    cineScriptPath(scriptName, path, sizeof path);
    if (!path[0] || !file_Exists(path)) return 1;
    util_ReadTextFile(path, cineScriptLine, kCineScriptSeed);
    cineAfterRead();
    return 0;
}

int32_t cine_LoadScriptText(char* text, int32_t length) {
    if (!text || length < 0) return 1;
    util_ReadTextBuffer(text, length, cineScriptLine);
    cineAfterRead();
    return 0;
}

void cine_Load(const char* scriptName) {
    CinePlayer& s = cine_State;
    cine_ComputeFrame();
    s.active = 1;
    cmd_CloseOverlays();  // a cinematic starts with every command overlay closed
    s.secondViewOn = 0;
    s.barsFading = s.barsShown = 0;
    s.mode = CINE_MODE_PLAIN;
    std::snprintf(s.scriptName, sizeof s.scriptName, "%s", scriptName ? scriptName : "");
    if (cine_LoadScript(s.scriptName) == 0) return;
    char picture[300];
    cineScriptPath(nullptr, picture, sizeof picture);
    if (picture[0]) util_SetExtension(picture, sizeof picture, "pcx");
    if (picture[0] && file_Exists(picture)) {
        for (auto& e : s.events) e->Release();
        s.events.clear();
        cine_FreeFonts();
        s.scriptName[0] = 0;
        s.activeCamera = 0;
        auto fade = std::make_unique<CineImageFade>();
        fade->start = 0, fade->duration = 93, fade->temporary = 1;
        fade->file = picture, fade->fadeType = CINE_FADEOUT;
        cine_Insert(std::move(fade));
        cine_PrepareAll();
        cine_LookUpFovs();
    }
    cine_ComputeRange();
}

std::string cine_WriteScript() {
    std::string out;
    for (const auto& e : cine_State.events) e->Write(&out);
    return out;
}

void mission_LoadCinematic(int32_t restart) {
    cine_Clear();
    if (restart || save_loading || server_IsNetworked()) return;
    cine_Load(nullptr);
    cine_ResetTick();
    cine_Update();
}
