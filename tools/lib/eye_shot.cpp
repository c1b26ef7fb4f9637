/*
 * Draws a first-person weapon for a made-up local player and tells how many draws it took. The
 * constructor loads the model from memory and links a player, an inventory slot and a weapon; Hold
 * publishes that player through the global player state, and Draw calls Hold itself. If the model
 * does not load, ok() stays false and Draw does nothing.
 */
#include "eye_shot.h"

#include <vector>

#include "character/local_player.h"
#include "character/player.h"
#include "gfx/canvas.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "gfx/translucent.h"
#include "model_writer.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"

namespace fixtures {

namespace {
// At file scope because the reader callback gets no context; each new EyeWeapon overwrites it.
std::vector<uint8_t> g_bytes;
constexpr int32_t kEyeBoxAt[3] = {128, -38, -26};  // ahead, to the right, below the eye (1/256 units)
int32_t readBox(ModelNode* node, const char*) { return model_ReadMemory(node, g_bytes.data(), g_bytes.size()); }
}  // namespace

// These objects point at one another, so they live in one heap block whose address does not
// change.
struct EyeWeapon::State {
    ItemDef personDef{};
    DCB me{};
    WeaponDef w{};
    InventorySlot slot{};
    int overlayTexture = 0;
};

EyeWeapon::EyeWeapon(float distance) : EyeWeapon(distance, mdl_SampleBox(0.04f, "T.TGA"), kEyeBoxAt, 60.0f) {
    // The box's sight overlay in the top-left corner.
    if (!ok_) return;
    State& s = *state_;
    s.w.sightCount = 1;
    s.w.sights[0].texture = reinterpret_cast<GTexture*>(&s.overlayTexture);
    s.w.sights[0].values[0] = 0, s.w.sights[0].values[1] = 0;  // the top-left corner
    s.w.sights[0].values[2] = 128, s.w.sights[0].values[3] = 96;
}

EyeWeapon::EyeWeapon(float distance, const MdlFile& model, const int32_t at[3], float fov) : state_(new State) {
    g_bytes = mdl_Write(model);
    // The memory reader is set for this one load only, so that later loads do not get these bytes.
    model_SetReader(readBox);
    ModelNode* node = model_Load("EYEWEAPON", nullptr);
    model_SetReader(nullptr);
    if (!node || node->renderModelCount < 1) return;
    State& s = *state_;
    s.me.def = &s.personDef;
    s.me.def_index = 1;
    // Positions are 16.16: a distance of 2 gives -131072.
    s.me.pos[0] = -static_cast<int32_t>(distance * 65536.0f);
    s.w.flags = kPlayerWpnAlwaysDraw;
    s.w.viewModel = node;
    s.w.renderFov = fov;
    for (int32_t i = 0; i < 3; ++i) s.w.viewPos[i] = s.w.currentViewPos[i] = at[i];
    s.slot.def = &s.w;
    s.slot.owner = &s.me;
    s.me.inventory = &s.slot;
    ok_ = true;
}

EyeWeapon::~EyeWeapon() {
    // Cleared only if it still points here, so another EyeWeapon's hold is left alone.
    if (localperson_State.object == &state_->me) localperson_State.object = nullptr;
    delete state_;
}

void EyeWeapon::Hold() {
    player_State.local = LocalPlayer{};
    wpnplayer_State = PlayerWeaponState{};
    localperson_State.object = &state_->me;
}

WeaponDef& EyeWeapon::weapon() { return state_->w; }
RenderModel* EyeWeapon::model() { return ok_ ? state_->w.viewModel->renderModels[0] : nullptr; }

int32_t EyeWeapon::Draw() {
    if (!ok_) return 0;
    Hold();
    int32_t before = 0, after = 0, unused = 0;
    // The draw count is a running total, so the result is the difference. The translucent flush
    // comes before the second reading so that its draws are counted.
    r3d_GetFrameStats(&unused, &unused, &before);
    player_DrawViewWeapon();
    r3d_FlushTranslucent();
    player_DrawWeaponOverlays();
    r3d_GetFrameStats(&unused, &unused, &after);
    localperson_State.object = nullptr;
    return after - before;
}

}  // namespace fixtures
