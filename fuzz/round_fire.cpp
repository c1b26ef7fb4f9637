// Shots as peers send them: an "ammo.def" text, then fire requests (layout in
// tools/lib/fire_request_writer.h) with arbitrary indices, aim bits, speed scales, muzzles, preset
// ids and shooters through round_Fire, 64 ticks of flight and blasts among a few people, and
// arbitrary slot indices and round ids into the reload and the id look-up.
#include <cstdint>
#include <cstring>
#include <string>

#include "ammo_text.h"
#include "character/player.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "platform/bytes.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/round_hit.h"
#include "weapons/weapondef.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace {

constexpr size_t kRecord = 40;
constexpr int32_t kPeople = 6;
constexpr int32_t kTicks = 64;

// The people's rig, whose posed parts are the bones the rounds meet.
ModelNode g_body{};

bool setUpWorld() {
    math_InitSinTable();
    model_State.caps = {1, 1, 1, 1};
    const std::vector<uint8_t> rig = fixtures::mdl_Write(fixtures::mdl_SamplePerson("BODY.TGA"));
    if (model_ReadMemory(&g_body, rig.data(), rig.size()) != 0) return false;
    if (dcb_AllocArrays() != 1) return false;
    ItemDef* unused = itemdef_Grow();
    ItemDef* soldier = itemdef_Grow();
    if (!unused || !soldier) return false;
    soldier->category = 3;
    soldier->hp = 100;
    return true;
}

void placePeople() {
    dcb_ClearAll();
    for (int32_t i = 0; i < kPeople; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        p->def_index = 1;
        p->def = itemdef_Get(1);
        p->pos[0] = (10 + 5 * i) << 16;
        p->pos[1] = (i % 2) << 16;
        p->pos[2] = 2 << 16;
        p->model = &g_body;
        p->radius = 2 << 16;
        p->hit_points = 100;
        p->side = static_cast<uint8_t>(i % 2);
        p->flags = i == 0 ? DCB_PLAYER_SLOT : 0;
    }
    dcb_Arrays.peopleCount = kPeople;
    localperson_State.object = &dcb_Arrays.people[0];  // reloads then reach the local block
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = setUpWorld();
    if (!ready || size < 4) return 0;
    const size_t textLength = std::min<size_t>(get_u32le(data), size - 4);
    const std::string text(reinterpret_cast<const char*>(data + 4), textLength);
    if (!fuzz_LoadAmmoText(text)) return 0;
    placePeople();
    round_ClearAll();
    for (size_t at = 4 + textLength; at + kRecord <= size; at += kRecord) {
        const uint8_t* r = data + at;
        PosRecord origin{get_i32le(r + 12), get_i32le(r + 16), get_i32le(r + 20),
                         get_i32le(r + 24), get_i32le(r + 28), 0};
        FireRecord f{};
        f.origin = &origin;
        f.ammo = r[0];
        f.weaponKind =
            r[1] % 3 == 1 ? FireWeapon::kDefinition : (r[1] % 3 == 2 ? FireWeapon::kNoSpread : FireWeapon::kNone);
        f.weapon = f.weaponKind == FireWeapon::kDefinition ? wpn_GetDef(r[1] >> 2) : nullptr;
        if (!f.weapon && f.weaponKind == FireWeapon::kDefinition) f.weaponKind = FireWeapon::kNone;
        f.speedScale = r[2];
        f.shooter = r[3] < kPeople ? &dcb_Arrays.people[r[3]] : nullptr;
        f.aim = get_i32le(r + 4);
        f.weaponId = get_u16le(r + 10);
        round_State.presetId = get_u16le(r + 8);
        round_Fire(&f);
        round_State.presetId = kRoundIdGenerate;
        wpn_ReloadClip(&dcb_Arrays.people[0], get_i32le(r + 32));
        round_FindById(get_i32le(r + 36));
    }
    for (int32_t t = 0; t < kTicks; ++t) {
        round_TickAll();
        round_ApplyBlasts();
    }
    round_ClearAll();
    ammodef_FreeAll();
    return 0;
}
