// The HUD's pictures from the pack: single pictures into {material, width, height} slots, the
// layout record's stance, plate and horizon pictures, the display picture and the two pictures of
// square cells (the map icon atlas and the waypoint level indicator). A picture that is missing or
// unreadable is logged once at load and leaves its slot empty, so every element that needs it is
// skipped instead of drawing garbage.
#include <strings.h>
#include <cctype>
#include <cstdio>
#include <string>

#include "engine/file.h"
#include "engine/util.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/material.h"
#include "gfx/r3d.h"
#include "gfx/texture.h"
#include "hud/hud.h"
#include "hud/hud_draw.h"
#include "hud/hud_state.h"
#include "hud/keyhelp.h"

namespace {

// The blend of the HUD's pictures: alpha-blended, lit by the vertex colour.
constexpr uint32_t kHudPictureBlend = 0x631;
constexpr uint32_t kHudImageWhiteAlpha = 0x200000;

void hudPictureLog(const char* name, const char* why) {
    char text[160];
    std::snprintf(text, sizeof text, "hud: picture \"%.60s\" %s", name ? name : "", why);
    util_ErrLog(text);
}

bool hudNameHas(const char* name, const char* extension) {
    std::string upper(name);
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(extension) != std::string::npos;
}

bool hudPowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }

}  // namespace

int32_t hud_LoadPicture(const char* name, HudPicture* slot) {
    if (!slot) return 0;
    *slot = HudPicture{};
    if (!name || !name[0]) return 0;
    if (!file_Exists(name)) return hudPictureLog(name, "missing"), 0;
    int32_t w = 0, h = 0;
    GTexture* t = hud_LoadTexture(name, &w, &h);
    if (!t) return hudPictureLog(name, "unreadable"), 0;
    *slot = HudPicture{ghw_MaterialCreate(t, kHudPictureBlend), w, h};
    return slot->material ? 1 : 0;
}

GImage* hud_LoadImage(const char* site, const char* name, uint32_t materialFlags, uint32_t imageFlags) {
    if (!name || !name[0]) return nullptr;
    ImageRec image{};
    const bool tga = hudNameHas(name, ".TGA");
    if ((tga ? image_ReadTGA(&image, name) : image_ReadPCX(&image, name)) != 0 || !image.pixels || image.width <= 0 ||
        image.height <= 0) {
        image_Free(&image);
        hudPictureLog(name, "unreadable");
        return nullptr;
    }
    if (!tga && (imageFlags & kHudImageWhiteAlpha))
        for (int64_t i = 0; i < int64_t(image.width) * image.height; ++i)
            image.pixels[i] = image.pixels[i] << 24 | 0xffffffu;
    GImage* g = ghw_ImageCreate(site ? site : "hud");
    const int32_t r = g ? ghw_ImageSetCells(g, image.pixels, image.width, image.height, image.width, materialFlags,
                                            imageFlags & ~kHudImageWhiteAlpha)
                        : -1;
    image_Free(&image);
    if (r != 0) {
        if (g) ghw_ImageFree(g);
        hudPictureLog(name, "could not be made");
        return nullptr;
    }
    return g;
}

void hud_LoadMfdPicture() {
    HudPictureSlot& s = hud_State.mfdPicture;
    s = HudPictureSlot{};
    int32_t w = 0, h = 0;
    GTexture* t = hud_LoadTexture("MFD1.PCX", &w, &h);
    if (!t) return hudPictureLog("MFD1.PCX", "unreadable");
    s.width = w, s.height = h;
    // The displays tile the picture, which only power-of-two sides allow.
    if (hudPowerOfTwo(w) && hudPowerOfTwo(h)) s.material = ghw_MaterialCreate(t, kHudPictureBlend);
}

void hud_LoadLayoutPictures() {
    const HudLayout& l = hud_State.layout;
    hud_LoadMfdPicture();
    for (int32_t i = 0; i < kHudStances; ++i) hud_LoadPicture(l.stance[i].name, &hud_State.stancePicture[i]);
    for (int32_t i = 0; i < kHudStatePlates; ++i) hud_LoadPicture(l.statePlate[i].name, &hud_State.platePicture[i]);
    hud_LoadPicture(l.horizonFront, &hud_State.horizonFront);
    hud_State.horizonBack = HudPictureSlot{};
    if (l.horizonBack[0]) {
        GTexture* t = r3d_LoadTexture(l.horizonBack, 0, 0);
        if (t) hud_State.horizonBack = HudPictureSlot{ghw_MaterialCreate(t, kHudPictureBlend), 128, 128};
        else hudPictureLog(l.horizonBack, "missing");
    }
    hud_State.iconImage = hud_LoadImage("hud icons", "TSDicon.tga", kHudPictureBlend, 0);
    hud_State.waypointImage = hud_LoadImage("hud waypoint", "WPIndctr.tga", kHudPictureBlend, 0);
    for (GMaterial*& m : hud_State.plain) m = ghw_MaterialCreatePlain(nullptr, kHudPictureBlend);
}

void hud_FreeImages() {
    for (GImage** g : {&hud_State.iconImage, &hud_State.waypointImage}) {
        if (*g) ghw_ImageFree(*g);
        *g = nullptr;
    }
}

GImage* hud_GetIconImage() { return hud_State.iconImage; }

GImage* hud_GetWaypointImage() { return hud_State.waypointImage; }

// A loaded picture by file name: the named pictures, then the stance and state-plate pictures the
// layout names. Null when it is not one of them or did not load.
const HudPictureSlot* hud_FindPicture(const char* file) {
    if (!file || !file[0]) return nullptr;
    const HudState& s = hud_State;
    const HudPictureSlot* found = nullptr;
    for (int32_t i = 0; i < kHudPictures && !found; ++i)
        if (strcasecmp(file, kHudPictureFiles[i]) == 0) found = &s.picture[i];
    for (int32_t i = 0; i < kHudStances && !found; ++i)
        if (strcasecmp(file, s.layout.stance[i].name) == 0) found = &s.stancePicture[i];
    for (int32_t i = 0; i < kHudStatePlates && !found; ++i)
        if (strcasecmp(file, s.layout.statePlate[i].name) == 0) found = &s.platePicture[i];
    return found && found->material ? found : nullptr;
}
