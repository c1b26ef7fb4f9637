// Sequence files from memory: what loads is played for 200 updates (every action slot holds it),
// posed, and turned into part and skinned matrices.
#include <cstdint>

#include "character/animmap.h"
#include "character/bone.h"
#include "character/bonefile.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = (bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB), true);
    (void)started;
    BonesData* bones = bonefile_ParseBones(data, size, "fuzz.bad");
    if (!bones) return 0;
    SequenceRecord record{"fuzz.bad", bones, nullptr};
    record.next = &record;
    SequenceRecord* slots[kAnimSlots];
    for (SequenceRecord*& s : slots) s = &record;
    AnimInstance instance{};
    anim_ResetInstance(&instance, &instance);
    instance.slots = slots;
    instance.skeleton = bones;
    instance.sequence = &record;
    instance.bones = bones;
    anim_StartTrack(&instance, bones, ANIMTRACK_USE_FILE_FLAGS, 0.0f);
    DCB owner{};
    AnimMotion motion;
    MatrixF out[kBoneMaxBones];
    const AnimModelPart parts[3] = {{{0, 0, 0}, -1}, {{1, 2, 3}, 0}, {{0, 1, 0}, 1}};
    const AnimSkinJoint joints[2] = {{0, 0, 0, -1}, {65536, 0, 0, 0}};
    for (int step = 0; step < 200; ++step) {
        owner.goal_id = (step / 20) * 29 - 40;
        owner.orders = step == 50 ? 7 : 0;
        anim_Update(&motion, &instance, &owner);
        if (step % 50 == 0) {
            anim_Advance(&instance);
            bone_EvalPose(&instance, out);
            anim_EvalPoseMatrices(&instance, out, parts, 3);
            anim_EvalSkinMatrices(&instance, out, joints, 2);
        }
    }
    bonefile_Free(bones);
    return 0;
}
