/*
 * Answers the dynamic lights' questions about objects, buildings, flicker and cell visibility
 * through plain functions gathered in one hook record. The lights pass objects as untyped pointers
 * and the functions cast them back to DCB, so nothing but a DCB may be handed over. The owner that
 * a building lookup returns is such a pointer too and fits the visibility hook.
 */
#include "render/light_hooks.h"

#include "engine/math.h"
#include "engine/mathf.h"
#include "gfx/light.h"
#include "render/cellvis.h"
#include "render/immediate.h"
#include "terrain/env.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/volume.h"

namespace {

bool modelOf(void* object, const ModelNode** model, MatrixF* placement) {
    const DCB* o = static_cast<const DCB*>(object);
    if (!o->model) return false;
    const PosRecord pos{o->pos[0], o->pos[1], o->pos[2], o->yaw, o->pitch, o->roll};
    math_ObjectMatrixF(placement, &pos);
    *model = o->model;
    return true;
}

bool isBuilding(void* object) {
    const DCB* o = static_cast<const DCB*>(object);
    return o->def && o->def->category == ITEM_BUILDING;
}

// The first building volume holding the point: the word's high 12 bits name the building's
// decoration slot, the 5 bits from bit 12 its cell.
bool buildingAt(const int32_t point[3], const void** owner, int32_t* key) {
    int32_t hits[4] = {};
    int32_t count = 0;
    world_QueryBuildingVolumes(point, hits, &count);
    for (int32_t i = 0; i < count && i < 4; ++i) {
        const uint32_t w = uint32_t(hits[i]);
        if ((w & 0xFFFF) == 0) continue;
        // For the word 0x00325001 the slot is 3 and the cell is 0x325 & 31 = 5.
        const int32_t slot = int32_t(w >> 20);
        // A slot outside the decoration array ends the search; later hits are not tried.
        if (!dcb_Arrays.decorations || slot >= dcb_Arrays.decorationCount) return false;
        *owner = &dcb_Arrays.decorations[slot];
        *key = int32_t((w >> 12) & 31);
        return true;
    }
    return false;
}

uint16_t* handleField(void* object) { return &static_cast<DCB*>(object)->light_handle; }

// The mask wraps the index round the table, which works while ENV_FLICKER is a power of two.
int32_t flicker(int32_t index) { return env_State.flicker[(env_State.flickerIndex + index) & (ENV_FLICKER - 1)]; }

uint32_t terrainLightColor() { return env_State.vertexColour; }

bool cellVisible(const void* owner, int32_t key) { return render_IsCellVisible(static_cast<const DCB*>(owner), key); }

}  // namespace

void render_InstallLightHooks() {
    const LightObjectHooks hooks{modelOf, isBuilding,        buildingAt,  handleField,
                                 flicker, terrainLightColor, cellVisible, render_DrawImmediate};
    light_SetObjectHooks(&hooks);
}
