// Save-slot thumbnails (see snapshot.h). The file is the image writer's 24-bit PCX with the grey
// 16-entry header palette: 10, 5, 1, 8, the picture's extent, 75 x 75, the palette (entry i =
// 15 - i), 3 planes, the even line length, 1; rows from the top, each row's red, green and blue
// planes run-length encoded together, a run cut only at the row's end.
#include "render/snapshot.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "engine/mem.h"
#include "engine/path.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/ghw.h"
#include "gfx/imagefile.h"
#include "gfx/model_draw.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "platform/bytes.h"
#include "render/optics.h"
#include "render/render_state.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/trn_view.h"
#include "render/view_setup.h"
#include "render/water.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "world/local_person.h"

// An existing target is kept, so repeated calls are harmless. It must have run before
// render_WriteSnapshotPcx, which fails without a target.
void render_Snapshot() {
    if (!render_State.snapshotTarget) render_State.snapshotTarget = ghw_TargetCreateEx(SNAPSHOT_EDGE, SNAPSHOT_EDGE, 1);
}

void render_FreeSnapshot() {
    if (render_State.snapshotTarget) ghw_TargetFree(render_State.snapshotTarget);
    render_State.snapshotTarget = nullptr;
}

namespace {

// The picture as a record of the image writer (which only reads it); false for a size the
// record cannot hold.
bool asImage(const uint32_t* pixels, int32_t width, int32_t height, ImageRec* image) {
    // The side limit is checked before the sizes are narrowed to 16 bits below.
    if (!pixels || width < 1 || height < 1 || width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE) return false;
    image_Clear(image);
    image->width = int16_t(width);
    image->height = int16_t(height);
    image->pixelCount = width * height;
    // The record only borrows the caller's pixels, so they must outlive its use.
    image->pixels = const_cast<uint32_t*>(pixels);
    return true;
}

constexpr PcxWriteOptions kThumbnail{true};
constexpr size_t kNameCapacity = 260;

}  // namespace

std::vector<uint8_t> render_EncodeSnapshotPcx(const uint32_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    ImageRec image;
    // A failure at either step yields an empty vector, never a partly encoded picture.
    if (!asImage(pixels, width, height, &image) || image_EncodePCX(&image, kThumbnail, &out) != IMAGE_OK) out.clear();
    return out;
}

int32_t render_WriteSnapshotFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
    ImageRec image;
    if (!path || !*path || !asImage(pixels, width, height, &image)) return -1;
    return image_WritePCX(&image, path, kThumbnail) == IMAGE_OK ? 0 : -1;
}

// Draws one square view into the snapshot target, borrowing the global frustum and 2D screen and
// putting both back. The order is sky, view weapon, terrain, world, then overlays; night vision
// replaces all of these but the overlays.
void render_DrawSnapshot(const ViewCamera* camera) {
    GTarget* target = render_State.snapshotTarget;
    if (!camera || !target) return;
    const ViewFrustum saved = view_State.current;
    const TerrainView v = render_CullSquareView(*camera, SNAPSHOT_EDGE);
    if (ghw_TargetSelect(target, env_State.skyFog.current, 0.999969482421875f) == 0) {
        // If the scene does not open, drawing goes on, but ghw_EndScene is skipped so that the
        // calls stay paired.
        const bool opened = ghw_BeginScene() == 0;
        render_SetSquareCamera(v, SNAPSHOT_EDGE);
        r3d_EndModelDraw();
        ghw_SetFogMode(0);
        const Canvas2D screen = draw2d_State.screen;
        // The overlays take their size from the 2D screen, so a square copy stands in for it while
        // they are drawn.
        Canvas2D square = screen;
        square.width = square.height = SNAPSHOT_EDGE;
        draw2d_SetClip(&square, 0, 0, SNAPSHOT_EDGE, SNAPSHOT_EDGE);
        draw2d_SetScreen(square);
        const bool binoculars = cmdact_State.binocularsInUse != 0;
        const bool scoped = optics_IsActive() && player_IsScopedIn();
        if (cmdact_State.nightVision) {
            optics_DrawNightView();
            if (binoculars) optics_DrawBinocularOverlay();
            else if (scoped) optics_DrawScopeMask();
        } else {
            sky_DrawDomeWithSkyFog();
            // The weapon appears only when the view is from the local player's own object and
            // neither an optic nor binoculars are in use.
            if (localperson_State.viewObject == localperson_State.object && !optics_IsActive() && !binoculars) {
                player_RenderViewWeapon(0.75f);
                // The square camera is set again after the weapon, so that terrain and world are
                // drawn with it.
                render_SetSquareCamera(v, SNAPSHOT_EDGE);
            }
            trn_DrawSnapshotView(1.0f, 0.75f);
            render_World(&view_State.current);
            r3d_LightingOff();
            if (binoculars) optics_DrawBinocularOverlay();
            else if (optics_IsActive() && player_IsSightedIn()) player_DrawWeaponOverlays();
            else if (scoped) optics_DrawScopeMask();
        }
        draw2d_SetScreen(screen);
        if (opened) ghw_EndScene();
        ghw_TargetDeselect(target);
    }
    // Stands outside the branch so that the frustum is restored even when the target cannot be
    // selected.
    view_SetFrustum(saved);
}

int32_t render_WriteSnapshotPcx(const char* name) {
    if (!name) return -1;
    char file[kNameCapacity];
    // Names of up to 259 characters fit with their terminator; longer ones are refused rather than
    // cut, which could name another file.
    if (std::strlen(name) >= sizeof file) return -1;
    str_Copy(file, sizeof file, name);
    util_SetExtension(file, sizeof file, "pcx");
    GTarget* target = render_State.snapshotTarget;
    if (!target || target->width < 1 || target->height < 1) return -1;
    const int32_t count = target->width * target->height;
    auto* pixels = static_cast<uint32_t*>(mem_AllocNamed(size_t(count) * 4, 0, 0, "Snap Buffer for PCX ss"));
    if (!pixels) return -1;
    const ViewCamera c = render_MainCamera();
    // The view is drawn afresh before the pixels are read back, so the file shows the present
    // moment, not an earlier drawing.
    render_DrawSnapshot(&c);
    int32_t result = target->GetSnapshot(nullptr, pixels, count, 1);
    if (result == 0)
        result = render_WriteSnapshotFile(path_Resolve(file).c_str(), pixels, target->width, target->height);
    // Reached whether reading and writing worked or not, so the buffer is freed on both paths. Any
    // failure code is then returned as -1.
    mem_Free(pixels);
    return result == 0 ? 0 : -1;
}
