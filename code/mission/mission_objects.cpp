// Mission start's passes over the loaded objects: the map labels and marker kinds, the models'
// lights, and the standing particle effects of items and decorations.
#include <cstring>

#include "engine/text.h"
#include "gfx/light.h"
#include "mission/mission.h"
#include "particles/pfx.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

constexpr uint32_t kObjectiveFlag = 0x8000;

struct LabelKey {
    int32_t id;
    const char* key;
};
// Item ids whose objects carry a label of the game text bank's "Overlays" section.
constexpr LabelKey kLabelKeys[] = {
    {4091, "VIRAVIV20"}, {4093, "VIRAVIV19"}, {4095, "VIRAVIV60"}, {4098, "VIRAVIV21"},
    {4100, "VIRAVIV22"}, {4102, "VIRAVIV68"}, {4103, "VIRAVIV67"}, {6026, "VIRAVIV23"},
    {6027, "VIRAVIV24"}, {6028, "VIRAVIV25"}, {6092, "VIRAVIV69"}, {6093, "VIRAVIV70"},
};
constexpr int32_t kFirstMarkedId = 6026;  // ids from here up also get the item marker

const char* labelKeyOf(int32_t id) {
    for (const LabelKey& k : kLabelKeys)
        if (k.id == id) return k.key;
    return nullptr;
}

void labelObject(DCB* o) {
    const ItemDef* def = o->def;
    const char* key = nullptr;
    if (def->attributes & kObjectiveFlag) {
        if (!o->map_marker_kind) o->map_marker_kind = def->category == ITEM_BUILDING ? 6 : 4;
        key = o->side == 1 ? "VIRAVIV71" : "VIRAVIV72";
    } else {
        key = labelKeyOf(def->id);
        if (key && def->id >= kFirstMarkedId && !o->map_marker_kind) o->map_marker_kind = 3;
    }
    if (key) str_Copy(o->name, sizeof o->name, text_Get("Overlays", key));
}

// Every used item, then every used decoration.
template <typename Fn>
void forItemsAndDecorations(Fn fn) {
    for (const DcbSpan span : {dcb_ObjectArrays()[1], dcb_ObjectArrays()[2]})
        for (int32_t i = 0; span.array && i < span.count; ++i)
            if (span.array[i].def_index && span.array[i].def) fn(&span.array[i]);
}

}  // namespace

void mission_SetObjectLabels() {
    for (const DcbSpan span : {dcb_ObjectArrays()[1], dcb_ObjectArrays()[2], dcb_ObjectArrays()[3]})
        for (int32_t i = 0; span.array && i < span.count; ++i)
            if (span.array[i].def) labelObject(&span.array[i]);
}

void mission_AttachAllLights() {
    forItemsAndDecorations([](DCB* o) { light_AttachModelLights(o); });
}

void mission_StartObjectEffects(DCB* object) {
    if (!object) return;
    const ItemDef* def = object->def;
    if (def && def->particlefx[0]) {
        ParticleSystem* first = nullptr;
        const int32_t atPoints =
            object->model && def->particlefx2[0]
                ? pfx_SpawnAtModelPointsList(object, object->model, def->particlefx2, def->particlefx, &first, 1)
                : 0;
        if (atPoints == 0)
            first = pfx_SpawnOnObject(object, nullptr, object->pos[0], object->pos[1], object->pos[2], def->particlefx);
        object->effect = first;
    }
    dcb_SetLiveFlag(object);
}

void mission_StartAllObjectEffects() { forItemsAndDecorations(mission_StartObjectEffects); }
