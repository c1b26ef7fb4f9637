// Object shadows baked into a terrain tile: the static objects (and the few fixed dynamic ones)
// standing on the tile are drawn flat grey into the terrain's shadow target, sheared along a fixed
// light so that each leaves its outline on the ground; the tile then multiplies its colour by it.
#include <algorithm>
#include <cstdint>

#include "gfx/ghw.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/target.h"
#include "render/shadow.h"
#include "render/shadow_local.h"
#include "render/trn_draw.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

// The dynamic objects that bake into tiles: the fixed bases of the flag games.
bool bakesFromItems(const ItemDef* def) { return def && (def->id == 4098 || (def->id >= 4100 && def->id <= 4103)); }

bool casts(const DCB& o) {
    return o.def_index && o.def && !(o.draw_flags & DCB_DRAW_HIDDEN) && !(o.def->attributes & ITEMATTR_NOSHADOW) &&
           dcb_ShownModel(&o);
}

bool touches(const DCB& o, int64_t lowX, int64_t highX, int64_t lowY, int64_t highY) {
    const int64_t r = int64_t(double(model_GetRadius(dcb_ShownModel(&o))) * 65536.0);
    return int64_t(o.pos[0]) + r >= lowX && int64_t(o.pos[0]) - r <= highX && int64_t(o.pos[1]) + r >= lowY &&
           int64_t(o.pos[1]) - r <= highY;
}

constexpr int32_t kMaxBaked = 256;  // objects baked into one tile; more are left out

}  // namespace

int32_t trn_RenderTileShadows(const TileCacheEntry* tile) {
    if (!tile || tile->key == -1 || tile->level < 0 || (uint32_t(tile->key) & TRN_KEY_NO_TERRAIN)) return 0;
    GTarget* target = trndraw_State.shadowTarget;
    GMaterial* flat = shadow_FlatMaterial();
    if (!target || !flat || !ghw_GetDevice()) return 0;
    int64_t lowX, highX, lowY, highY;
    trn_TileSquare(tile, &lowX, &highX, &lowY, &highY);
    DCB* found[kMaxBaked];
    int32_t count = 0;
    auto gather = [&](DCB* objects, int32_t n, bool items) {
        for (int32_t i = 0; objects && i < n && count < kMaxBaked; ++i) {
            DCB& o = objects[i];
            if (!casts(o) || (items && !bakesFromItems(o.def))) continue;
            if (touches(o, lowX, highX, lowY, highY)) found[count++] = &o;
        }
    };
    gather(dcb_Arrays.decorations, dcb_Arrays.decorationCount, false);
    gather(dcb_Arrays.items, dcb_Arrays.itemCount, true);
    if (!count) return 0;

    if (ghw_TargetSelect(target, 0xFFFFFFFF, 1.0f) != 0) return 0;
    const int64_t centreX = (lowX + highX) / 2, centreY = (lowY + highY) / 2;
    const Vec3F light{-0.0f, 1.0f, -0.7f};
    r3d_SetOrthoCameraDir(&light, float(double(highX - lowX) / 65536.0 / 2.0));
    // Models take the texture factor from the sun's colour: a half-bright sun gives 0x808080.
    const SceneLightSetup saved = r3d_SceneLights();
    SceneLightSetup grey{};
    grey.sunOn = 1;
    grey.sun[0] = grey.sun[1] = grey.sun[2] = 128.5f / 255.0f;
    r3d_SetSceneLights(grey);
    const uint32_t oldFactor = ghw_SetTextureFactor(0xFF808080);
    r3d_PushState();
    R3dState* st = r3d_CurState();
    st->useMeshMaterial = 0;
    st->overrideMaterial = flat;
    st->alphaRef = 128;
    for (int32_t k = 0; k < count; ++k) {
        DCB* o = found[k];
        const int64_t ground = trn_GetHeight(o->pos[0], o->pos[1]);
        const int32_t at[3] = {int32_t(std::clamp<int64_t>(o->pos[0] - centreX, INT32_MIN, INT32_MAX)),
                               int32_t(std::clamp<int64_t>(o->pos[1] - centreY, INT32_MIN, INT32_MAX)),
                               int32_t(std::clamp<int64_t>(o->pos[2] - ground, INT32_MIN, INT32_MAX))};
        shadow_DrawObjectAt(o, dcb_ShownModel(o), 0, at);
    }
    r3d_PopState();
    ghw_SetTextureFactor(oldFactor);
    r3d_SetSceneLights(saved);
    ghw_TargetDeselect(target);
    return 1;
}
