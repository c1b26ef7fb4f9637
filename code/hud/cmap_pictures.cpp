// The command map's pictures: the widget strips (four frames stacked vertically) and the mission's
// map picture "<mission>_cmap.tga" with its alternative "<mission>_cmap2.tga". All are optional:
// a widget without its picture is drawn from lines and its text (cmap_widgets.cpp), a mission
// without a map picture leaves the map box in its clear colour.
#include <cstring>

#include "engine/file.h"
#include "gfx/picture_slot.h"
#include "hud/cmap.h"
#include "hud/hud.h"
#include "mission/mission_env.h"
#include "platform/bytes.h"

namespace {

struct CmapPictureFile {
    const char* file;
    CmapPicture CmapState::*slot;
};
const CmapPictureFile kCmapPictureFiles[] = {
    {"cmap_up.tga", &CmapState::upArrow},       {"cmap_dn.tga", &CmapState::downArrow},
    {"cmap_tool.tga", &CmapState::toolPicture}, {"cmap_alt.tga", &CmapState::altPicture},
    {"cmap_ctr.tga", &CmapState::centre},       {"cmap_rcv.tga", &CmapState::receive},
    {"cmap_chat.tga", &CmapState::chat},
};

// The picture's material when the file is there and loads; null (silently) when it is absent.
GMaterial* cmapLoadMaterial(const char* name, int32_t* width, int32_t* height) {
    if (!file_Exists(name)) return nullptr;
    HudPicture p{};
    if (!hud_LoadPicture(name, &p)) return nullptr;
    if (width) *width = p.width;
    if (height) *height = p.height;
    return p.material;
}

}  // namespace

void cmap_LoadPictures() {
    CmapState& s = cmapscr_State;
    for (const CmapPictureFile& f : kCmapPictureFiles) {
        CmapPicture& p = s.*f.slot;
        p = CmapPicture{};
        p.material = cmapLoadMaterial(f.file, &p.width, &p.height);
        if (!p.material) p = CmapPicture{};
    }
    // "<mission>_cmap.tga": the mission's name without its extension.
    char base[64];
    str_Copy(base, sizeof base, mission_Name);
    if (char* dot = std::strrchr(base, '.')) *dot = 0;
    s.mapPicture = s.mapPictureAlt = nullptr;
    if (!base[0]) return;
    char name[80];
    str_Format(name, sizeof name, "%s_cmap.tga", base);
    s.mapPicture = cmapLoadMaterial(name, nullptr, nullptr);
    str_Format(name, sizeof name, "%s_cmap2.tga", base);
    s.mapPictureAlt = cmapLoadMaterial(name, nullptr, nullptr);
}
