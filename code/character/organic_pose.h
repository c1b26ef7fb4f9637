// A person's final pose: the animated bones bent by the person's own orientation words (legs
// after the body yaw, upper body towards the aim, riding, recoil sway), and the points read from
// it: launch points, the weapon frame. Also the network-driven animation step.
#pragma once

#include <cstdint>

#include "engine/math.h"
#include "engine/mathf.h"

struct DCB;
struct ModelPoint;
struct RenderModel;
struct AnimInstance;

constexpr int32_t kPoseParts = 64;

// The part matrices of the person's model (`out` holds kPoseParts, renderer axes), and the hand,
// second hand and head matrices when asked for (the weapon-frame rotation, placed at the point).
// Without a model only the three outputs are written, each the person's own object matrix.
void organic_ComputePose(MatrixF* out, DCB* person, MatrixF* hand, MatrixF* hand2, MatrixF* head);

// The recoil sway of the upper body: the pitch (`w`) and yaw (`k`) offsets for the arm dip and
// the firing-pose countdown `shotSteps`.
void organic_RecoilSway(int32_t armDip, int32_t shotSteps, int32_t* w, int32_t* k);

// The pose of an animation instance placed by `world` (the first-person weapon): the part
// matrices, the parts past the animated bones set to `world`, then every part times `world`.
// `out` holds kPoseParts matrices. Returns the bone count.
int32_t anim_EvalPoseToWorld(MatrixF* out, const MatrixF* world, const RenderModel* rm, const AnimInstance* instance);

// The world place of user point `point` (low byte, 1-based) of the person's model through its
// pose, with the person's own angles. A riding person takes the ridden weapon's launch point; a
// point 0, past the model's points or a model without points gives the person's own place.
void organic_GetLaunchPoint(PosRecord* out, DCB* person, int32_t point);

// The frame the person's weapon fires from: the out matrix and the pose with its angles taken
// from that matrix. `point` (may be null) picks a part of the first-person weapon.
void organic_GetWeaponFrame(DCB* person, const ModelPoint* point, FixMatrix* outMatrix, PosRecord* outPose,
                            int32_t useViewWeapon);

// Animation and vertical move of a person whose motion comes from the network.
void organic_NetAnimStep(DCB* person);

// The move kind of the person's last decision pass.
int32_t organic_GetMoveKind(const DCB* person);
