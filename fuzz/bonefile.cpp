// Sequence files from memory: what loads is played for 200 updates (every action slot holds it),
// posed, turned into part and skinned matrices, and posed on the sample person.
#include <cstdint>

#include "character/organic_pose.h"
#include "gfx/model.h"
#include "model_writer.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The comma expression runs bone_Init on the first input only; the static keeps it from
    // running again.
    static const bool started = (bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB), true);
    (void)started;
    // Built once and kept for the whole process; a non-zero read result leaves it null, and the
    // person below then has no model.
    static ModelNode* const model = [] {
        static ModelNode node{};
        const std::vector<uint8_t> file = fixtures::mdl_Write(fixtures::mdl_SamplePerson("FUZZ.TGA"));
        return model_ReadMemory(&node, file.data(), file.size()) == 0 ? &node : nullptr;
    }();
    BonesData* bones = bonefile_ParseBones(data, size, "fuzz.bad");
    if (!bones) return 0;
    SequenceRecord record{"fuzz.bad", bones, nullptr};
    // Linked to itself, the record forms a ring of one, so following next leads back to this
    // sequence.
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
        // Changes every 20 steps and crosses zero: steps 0 to 19 give -40, 20 to 39 give -11, 40
        // to 59 give 18, and the last 20 give 221.
        owner.goal_id = (step / 20) * 29 - 40;
        owner.orders = step == 50 ? 7 : 0;
        anim_Update(&motion, &instance, &owner);
        // True at steps 0, 50, 100 and 150, so the single step with orders 7 is also posed.
        if (step % 50 == 0) {
            anim_Advance(&instance);
            bone_EvalPose(&instance, out);
            anim_EvalPoseMatrices(&instance, out, parts, 3);
            anim_EvalSkinMatrices(&instance, out, joints, 2);
            DCB person{};
            person.model = model;
            person.anim = &instance;
            person.shot_steps = static_cast<uint8_t>(step);
            MatrixF pose[kPoseParts], hand;
            organic_ComputePose(pose, &person, &hand, nullptr, nullptr);
        }
    }
    // Freed only after the loop, since record and instance hold plain pointers to bones.
    bonefile_Free(bones);
    return 0;
}
