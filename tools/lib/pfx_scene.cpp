/*
 * Renders one particle effect through a hidden window and captures the pixels together with the
 * quads' indices and vertices. A pack is mounted in archive slot 0 and a device opened first; a
 * shot then loads the definitions, spawns the effect, steps it and draws it, and the result can be
 * turned into PCX bytes. The open flag and the size set on opening are shared: shooting is refused
 * without the flag, and drawing takes its projection, viewport and picture size from the stored
 * width and height.
 */
#include "pfx_scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "gfx/display.h"
#include "gfx/draw2d.h"
#include "gfx/ghw.h"
#include "gfx/ghw_objects.h"
#include "image8_writer.h"
#include "mission/event.h"
#include "particles/pfx.h"
#include "particles/pfx_device.h"
#include "platform/gfxdev_null.h"
#include "platform/window.h"
#include "terrain/env.h"

namespace fixtures {

namespace {
bool g_open = false;
int g_width = 0, g_height = 0;

// Row-vector perspective looking along +z: horizontal field of view 90 degrees, depth 0..1.
GfxMatrix projection(int width, int height) {
    GfxMatrix p{};
    const float zn = 0.1f, zf = 1000.0f;
    p.m[0][0] = 1.0f;
    // The x scale of 1 is the cotangent of half of 90 degrees. Scaling y by the aspect keeps
    // shapes square: 640 x 480 gives 1.333.
    p.m[1][1] = float(width) / float(height);
    p.m[2][2] = zf / (zf - zn);
    p.m[2][3] = 1.0f;
    // With w equal to z, this term puts depth 0 at z = 0.1 and depth 1 at z = 1000.
    p.m[3][2] = -zn * zf / (zf - zn);
    return p;
}
}  // namespace

bool pfxScene_MountPack(const std::string& folder) {
    if (!mem_State.sysHeap.region && mem_InitSys() != 0) return false;
    if (!mem_State.mainHeap.region) mem_Init();
    const std::string path = folder + "/resource.pff";
    if (!file_ExistsOnDisk(path.c_str())) return false;
    // The new pack is opened before the old one is touched, so a failure leaves the earlier pack
    // mounted.
    PffArchive* pack = pff_Open(path.c_str());
    if (!pack) return false;
    if (PffArchive* old = file_GetArchive(0)) {
        // Slot 0 is emptied before the close so that it never refers to a closed archive.
        file_MountArchive(0, nullptr);
        pff_Close(old);
    }
    file_MountArchive(0, pack);
    file_SetLooseFirst(1);
    return true;
}

bool pfxScene_Open(GfxBackend backend, int width, int height) {
    if (g_open) pfxScene_Close();
    gfx_SetDefaultBackend(backend);
    gfxnull_ResetConfig();
    ghw_InstallObjectHooks();
    // Being static, the window is made on the first call and reused by later ones, whatever size
    // they ask for. A null result is kept too, so after a failed first try each later open fails.
    static PlatWindow* window =
        plat_VideoStart() ? plat_WindowCreate("pfx", 0, 0, 64, 48, PLAT_WINDOW_HIDDEN) : nullptr;
    if (!window || ghw_Init() != 0) return false;
    if (ghw_CreateDevice(nullptr, window, 0, width, height, 1, 1, 3, 0) != 0) {
        ghw_Shutdown();
        return false;
    }
    // Set only once the device exists, so closing after a failed open does not try to destroy one.
    g_open = true;
    g_width = width;
    g_height = height;
    // The display's size, as the program's video mode sets it: what drawing restores its
    // viewport to.
    main_Display().width = width;
    main_Display().height = height;
    return true;
}

void pfxScene_Close() {
    // Runs even when no scene is open, and ahead of the device's destruction, so the particle
    // system is shut down while its device still exists.
    pfx_Shutdown();
    if (!g_open) return;
    ghw_DestroyDevice();
    ghw_Shutdown();
    ghw_SetObjectHooks(GhwObjectHooks{});
    gfxnull_ResetConfig();
    main_Display().width = main_Display().height = 0;
    g_open = false;
}

void pfxScene_Load(const std::string& folder, uint32_t seed) {
    pfx_Shutdown();
    pfx_SetProgramFolder(folder.c_str());
    pfx_LoadDefinitions(kScrambleDefinitionSeed);
    pfx_ResolveStockEffects();
    pfx_BuildTexturePages();
    pfx_InitGfx();
    pfx_Prepare();
    // A daylight scene: full outdoor light, the gain colour that leaves colours as they are.
    env_State.sky.current = env_State.sun.current = 0xFF808080u;
    env_State.gainTint.current = 0xFF404040u;
    missionclock_State.paused = 0;
    // Seeded after loading and before any spawn, so the same seed starts the effect from the same
    // point in the random sequence.
    particle_SeedRandom(seed);
}

ParticleSystem* pfxScene_Start(const std::string& effect) {
    EffectSpawn r{};
    r.name = effect.c_str();
    // Positions and directions are 16.16 fixed point: 10 << 16 is 10.0 and 1 << 16 is 1.0.
    r.pos[0] = 10 << 16;
    r.flags = 1;
    r.dir[2] = 1 << 16;
    return pfx_Spawn(&r, nullptr);
}

void pfxScene_Draw(uint32_t background, float lodScale, PfxShot* out) {
    GfxDevice* dev = ghw_GetDevice();
    _ParticleManager* m = pfx_Manager();
    // On this return out keeps whatever it held before.
    if (!dev || !m || !out) return;
    ghw_BeginScene();
    ghw_SetClearColor(background);
    ghw_Clear(nullptr, 3);
    GfxMatrix identity{};
    for (int k = 0; k < 4; ++k) identity.m[k][k] = 1.0f;
    dev->SetTransform(GFXTS_VIEW, identity);
    dev->SetTransform(GFXTS_PROJECTION, projection(g_width, g_height));
    dev->SetViewport(GfxViewport{0, 0, uint32_t(g_width), uint32_t(g_height), 0.0f, 1.0f});
    out->live = 0;
    // Both lists may end in a null or in a sentinel node, whose data must not be read as a system
    // or an emitter.
    for (ParticleList::Node* n = m->systems.First(); n && !n->sentinel; n = n->next)
        for (ParticleList::Node* e = static_cast<ParticleSystem*>(n->data)->emitters.First(); e && !e->sentinel;
             e = e->next)
            out->live += static_cast<ParticleEmitter*>(e->data)->count;
    pfx_SetLodScale(lodScale);
    pfx_Draw();
    ghw_EndScene();
    out->width = g_width;
    out->height = g_height;
    // The picture starts as zeros and only the GL backend fills it in; with another backend the
    // geometry below is what a shot has to show.
    out->pixels.assign(size_t(g_width) * size_t(g_height), 0);
    if (gfx_DefaultBackend() == GFX_BACKEND_GL)
        ghw_GetSnapshot(nullptr, out->pixels.data(), int32_t(out->pixels.size()), 1);
    out->quads = m->quads_drawn;
    out->drawCalls = m->draw_calls;
    out->indices.clear();
    out->vertices.clear();
    // The drawn count is held to the buffers' capacity so that the locks stay inside them.
    // out->quads keeps the full count and can therefore exceed the quads copied.
    const int32_t quads = std::min(m->quads_drawn, m->capacity);
    void* bytes = nullptr;
    // A quad takes six 16-bit indices, 12 bytes, and four vertices: 10 quads lock 120 bytes and
    // give 60 indices and 40 vertices. If a lock fails, its vector stays empty.
    if (m->ib && quads > 0 &&
        dev->LockIndexBuffer(m->ib, 0, uint32_t(quads) * 12, &bytes, GFXLOCK_READONLY) == GFX_OK) {
        out->indices.resize(size_t(quads) * 6);
        std::memcpy(out->indices.data(), bytes, out->indices.size() * 2);
        dev->UnlockIndexBuffer(m->ib);
    }
    if (m->vb && quads > 0 &&
        dev->LockVertexBuffer(m->vb, 0, uint32_t(quads) * 4 * sizeof(ParticleVertex), &bytes, GFXLOCK_READONLY) ==
            GFX_OK) {
        out->vertices.resize(size_t(quads) * 4);
        std::memcpy(out->vertices.data(), bytes, out->vertices.size() * sizeof(ParticleVertex));
        dev->UnlockVertexBuffer(m->vb);
    }
}

bool pfxScene_Shoot(const std::string& folder, const std::string& effect, int steps, uint32_t seed, uint32_t background,
                    PfxShot* out) {
    if (!g_open || !out) return false;
    pfxScene_Load(folder, seed);
    if (!pfxScene_Start(effect)) return false;
    // With steps at 0 the effect is drawn just as it was spawned.
    for (int i = 0; i < steps; ++i) pfx_Update();
    pfxScene_Draw(background, 1.0f, out);
    return true;
}

std::vector<uint8_t> pfxScene_Pcx(const PfxShot& shot) {
    std::vector<uint8_t> palette;
    // The palette is fixed at three bits of red, three of green and two of blue, so a pixel's
    // index is computed directly, with no search for a near colour.
    for (int i = 0; i < 256; ++i) {
        palette.push_back(uint8_t(((i >> 5) & 7) * 255 / 7));
        palette.push_back(uint8_t(((i >> 2) & 7) * 255 / 7));
        palette.push_back(uint8_t((i & 3) * 255 / 3));
    }
    std::vector<uint8_t> px;
    px.reserve(shot.pixels.size());
    // Keeps each channel's top bits and drops alpha: 0xFF808080 gives 4, 4 and 2, index 146, which
    // the palette shows as 145, 145, 170.
    for (uint32_t c : shot.pixels) px.push_back(uint8_t(((c >> 21) & 7) << 5 | ((c >> 13) & 7) << 2 | ((c >> 6) & 3)));
    return buildPcx(uint16_t(shot.width), uint16_t(shot.height), px, palette);
}

}  // namespace fixtures
