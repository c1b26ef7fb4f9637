// Save-slot thumbnails (see snapshot.h).
//
// PCX file as written (little-endian):
//   0   u8   10 (manufacturer)          1  u8  5 (version)
//   2   u8   1 (run-length encoding)    3  u8  8 (bits per pixel and plane)
//   4   u16  0, 0 (x min, y min)        8  u16 width - 1, height - 1
//   12  u16  75, 75 (resolution)
//   16  48   16-entry palette, entry i = (15 - i) in red, green and blue
//   64  u8   0                          65 u8  3 (planes)
//   66  u16  bytes per plane line: the width rounded up to an even number
//   68  u16  1 (palette information)    70 58 bytes of zero
// Rows from the top: red plane, green plane, blue plane of the row (each padded with zeros to
// the line length) encoded together. A run of 2..63 equal bytes is 0xC0 | length, value; a single
// byte of 192 or more is 0xC1, value; any other single byte is itself. Runs end at a row's end.
#include "render/snapshot.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "character/cmdact.h"
#include "character/player_local.h"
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
#include "render/env.h"
#include "render/optics.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/trn_lod.h"
#include "render/trn_placeholder.h"
#include "render/trn_view.h"
#include "render/view_setup.h"
#include "render/world_pass.h"
#include "world/view.h"

GTarget* render_SnapshotTarget = nullptr;

namespace {

constexpr size_t kNameCapacity = 260;

}  // namespace

void render_Snapshot() {
    if (!render_SnapshotTarget) render_SnapshotTarget = ghw_TargetCreateEx(SNAPSHOT_EDGE, SNAPSHOT_EDGE, 1);
}

void render_FreeSnapshot() {
    if (render_SnapshotTarget) ghw_TargetFree(render_SnapshotTarget);
    render_SnapshotTarget = nullptr;
}

std::vector<uint8_t> render_EncodeSnapshotPcx(const uint32_t* pixels, int32_t width, int32_t height) {
    std::vector<uint8_t> out;
    if (!pixels || width < 1 || height < 1 || width > 65535 || height > 65535) return out;
    const uint32_t line = (uint32_t(width) + 1) & ~1u;
    out.assign(SNAPSHOT_PCX_HEADER, 0);
    uint8_t* h = out.data();
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    put_u16le(h + 8, uint16_t(width - 1));
    put_u16le(h + 10, uint16_t(height - 1));
    put_u16le(h + 12, 75);
    put_u16le(h + 14, 75);
    for (int i = 0; i < 16; ++i) std::memset(h + 16 + 3 * i, 15 - i, 3);
    h[65] = 3;
    put_u16le(h + 66, uint16_t(line));
    put_u16le(h + 68, 1);
    std::vector<uint8_t> row(size_t(line) * 3);
    for (int32_t y = 0; y < height; ++y) {
        std::fill(row.begin(), row.end(), 0);
        const uint32_t* src = pixels + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x) {
            row[size_t(x)] = uint8_t(src[x] >> 16);
            row[line + size_t(x)] = uint8_t(src[x] >> 8);
            row[2 * size_t(line) + size_t(x)] = uint8_t(src[x]);
        }
        const size_t at = out.size();
        out.resize(at + 2 * row.size());
        out.resize(at + image_EncodePcxRow(row.data(), row.size(), out.data() + at));
    }
    return out;
}

int32_t render_WriteSnapshotFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height) {
    if (!path || !*path) return -1;
    const std::vector<uint8_t> bytes = render_EncodeSnapshotPcx(pixels, width, height);
    if (bytes.empty()) return -1;
    const std::string temp = std::string(path) + ".tmp";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) return -1;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}

void render_DrawSnapshot(const ViewCamera* camera) {
    GTarget* target = render_SnapshotTarget;
    if (!camera || !target) return;
    const ViewFrustum saved = view_Current;
    const TerrainView v = render_CullSquareView(*camera, SNAPSHOT_EDGE);
    if (ghw_TargetSelect(target, env_State.skyFog.current, 0.999969482421875f) == 0) {
        const bool opened = ghw_BeginScene() == 0;
        render_SetSquareCamera(v, SNAPSHOT_EDGE);
        r3d_EndModelDraw();
        ghw_SetFogMode(0);
        const Canvas2D screen = draw2d_Screen;
        draw2d_Screen.width = draw2d_Screen.height = SNAPSHOT_EDGE;
        draw2d_SetClip(&draw2d_Screen, 0, 0, SNAPSHOT_EDGE, SNAPSHOT_EDGE);
        const bool binoculars = cmd_Act.binocularsInUse != 0;
        const bool scoped = optics_IsActive() && player_IsScopedIn();
        if (cmd_Act.nightVision) {
            optics_DrawNightView();
            if (binoculars) optics_DrawBinocularOverlay();
            else if (scoped) optics_DrawScopeMask();
        } else {
            sky_DrawDomeWithSkyFog();
            if (player_ViewObject == player_Object && !optics_IsActive() && !binoculars) {
                player_RenderViewWeapon(0.75f);
                render_SetSquareCamera(v, SNAPSHOT_EDGE);
            }
            trn_DrawSnapshotView(1.0f, 0.75f);
            render_World(&view_Current);
            r3d_LightingOff();
            if (binoculars) optics_DrawBinocularOverlay();
            else if (optics_IsActive() && player_IsSightedIn()) player_DrawWeaponOverlays();
            else if (scoped) optics_DrawScopeMask();
        }
        draw2d_Screen = screen;
        if (opened) ghw_EndScene();
        ghw_TargetDeselect(target);
    }
    view_Current = saved;
}

int32_t render_WriteSnapshotPcx(const char* name) {
    if (!name) return -1;
    char file[kNameCapacity];
    if (std::strlen(name) >= sizeof file) return -1;
    str_Copy(file, sizeof file, name);
    util_SetExtension(file, sizeof file, "pcx");
    GTarget* target = render_SnapshotTarget;
    if (!target || target->width < 1 || target->height < 1) return -1;
    const int32_t count = target->width * target->height;
    auto* pixels = static_cast<uint32_t*>(mem_AllocNamed(size_t(count) * 4, 0, 0, "Snap Buffer for PCX ss"));
    if (!pixels) return -1;
    const ViewCamera c = render_MainCamera();
    render_DrawSnapshot(&c);
    int32_t result = target->GetSnapshot(nullptr, pixels, count, 1);
    if (result == 0) result = render_WriteSnapshotFile(path_Resolve(file).c_str(), pixels, target->width, target->height);
    mem_Free(pixels);
    return result == 0 ? 0 : -1;
}
