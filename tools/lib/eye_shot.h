// The first-person view of the tools: a local player whose eye is the scene camera holds a small
// box as its first-person weapon (the sample data has no first-person model) with one sight
// overlay in the top-left corner, drawn over the frame being made.
#pragma once

#include <cstdint>

struct RenderModel;
struct WeaponDef;

namespace fixtures {
struct MdlFile;
}

namespace fixtures {

class EyeWeapon {
public:
    // Loads the box model (the model system set up by the caller, who builds its buffers and
    // materials afterwards); the scene camera stands `distance` back along game x.
    explicit EyeWeapon(float distance);
    // The same with a model of the caller's (its textures as the model names them) held at the view
    // offset `at` (x ahead, y left, z down negative; 1/256 units) with the field of view `fov`.
    EyeWeapon(float distance, const MdlFile& model, const int32_t at[3], float fov);
    ~EyeWeapon();
    EyeWeapon(const EyeWeapon&) = delete;
    EyeWeapon& operator=(const EyeWeapon&) = delete;
    bool ok() const { return ok_; }
    // Makes the player at the eye the local player, holding the weapon (with a fresh record).
    void Hold();
    // Hold(), then draws the weapon and its overlay inside the scene begun by the caller; the
    // draws made.
    int32_t Draw();
    WeaponDef& weapon();
    RenderModel* model();

private:
    struct State;
    State* state_;
    bool ok_ = false;
};

}  // namespace fixtures
