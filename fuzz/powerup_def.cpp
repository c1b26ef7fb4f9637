// "powerup.def" text from memory through the counting and parsing passes; every loaded definition is
// bound to an item and touched by a person, and the item is thought about until it comes back.
#include <cstdint>
#include <cstring>
#include <string>

#include "net/netmode.h"
#include "weapons/powerup.h"
#include "world/action.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

ItemDef* g_person = nullptr;
ItemDef* g_box = nullptr;

bool setUp() {
    if (g_box) return true;
    if (!dcb_AllocArrays()) return false;
    itemdef_FreeAll();
    itemdef_Grow();  // index 0: no definition
    itemdef_Grow();
    itemdef_Grow();
    g_person = itemdef_Get(1);  // after growing: the table may have moved
    g_box = itemdef_Get(2);
    std::strcpy(g_person->name, "soldier");
    g_person->category = 3;
    g_person->hp = 100;
    std::strcpy(g_box->name, "box");
    g_box->category = 6;
    g_box->attributes = ITEMATTR_POWERUP;
    server_SetHost(1);
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!setUp()) return 0;
    action_ClearAll();
    powerup_FreeDefs();
    std::string text(reinterpret_cast<const char*>(data), size);
    powerup_AllocDefsFromText(text.data(), static_cast<int32_t>(text.size()));
    dcb_ClearAll();
    DCB* person = &dcb_Arrays.people[0];
    person->def_index = 1;  // the table's second record
    person->def = g_person;
    dcb_Arrays.peopleCount = 1;
    for (int32_t i = 0; i < powerup_DefCount(); ++i) {
        std::snprintf(g_box->kind.powerup.name, sizeof g_box->kind.powerup.name, "%s", powerup_GetDef(i)->name);
        DCB* item = &dcb_Arrays.items[0];
        *item = DCB{};
        item->def_index = 2;  // the third
        item->def = g_box;
        dcb_Arrays.itemCount = 1;
        powerup_BindAll();
        for (int32_t take = 0; take < 3 && item->def_index; ++take) {
            person->hit_points = static_cast<int16_t>(take * 60);
            powerup_Touch(item, person);
            for (int32_t t = 0; t < 4 && item->def_index; ++t) powerup_Think(item);
            if (item->def_index && item->class_state.words[kPupWordCountdown] > 0)
                item->class_state.words[kPupWordCountdown] = 1;  // skip the long wait
            if (item->def_index) powerup_Think(item);
        }
        if (item->def_index) powerup_SaveHook(item, nullptr, 0);
        dcb_Delete(item);
    }
    powerup_FreeDefs();
    return 0;
}
