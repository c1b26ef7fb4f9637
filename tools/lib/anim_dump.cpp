/*
 * Runs the animation registry through one whole life, from start to shutdown, and records what it
 * sees as text. The map is loaded and one person bound to it, then the slot rings are listed, the
 * action is stepped, and the pose left by the last update is printed. The registry is shared state
 * outside this function, so each return after a successful start shuts it down first.
 */
#include "anim_dump.h"

#include <cstdarg>
#include <cstdio>

#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/dcb.h"

namespace fixtures {

namespace {

// A piece longer than 511 characters is cut, so long lines are built from several calls.
void add(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

}  // namespace

std::string animDumpReport(const char* map, int32_t action, int32_t updates) {
    std::string out;
    animmap_Init();
    if (!animmap_Registry()) return out;
    const int32_t read = animmap_Load(map, kAnimMapSeed, nullptr);
    DCB person{};
    AnimInstance* instance = animmap_CreateInstance(&person);
    add(out, "map %s read %d fallback %s\n", map, read, animmap_Registry()->fallback ? "yes" : "no");
    // The map line is already in the report here, so the caller gets that line and "unanimated",
    // not an empty text.
    if (!instance) {
        out += "unanimated\n";
        animmap_Shutdown();
        return out;
    }
    for (int32_t s = 0; s < kAnimSlots; ++s) {
        const SequenceRecord* head = instance->slots[s];
        // A slot with the same ring as slot 0 is skipped, so a shared ring is listed once, under
        // slot 0.
        if (s > 0 && head == instance->slots[0]) continue;
        add(out, "slot %3d %-24s", s, anim_GetName(s));
        const SequenceRecord* r = head;
        // The records form a closed ring with no null at its end. The test comes last because the
        // walk starts on the very record that ends it, and a ring of one must still print.
        do {
            // The cast comes first so that the division is not done in integers: 15 fps and 30
            // frames give 15 / 62 / 30 = 0.008065.
            add(out, " %s(fps %u frames %u rate %.6f)", r->name, r->bones->fps, r->bones->frames,
                static_cast<double>(r->bones->fps) / 62.0 / r->bones->frames);
            r = r->next;
        } while (r != head);
        out += "\n";
    }
    // Set before the loop so that the first update already sees the request. With 0 updates no
    // update line is printed, and the pose is that of the fresh instance.
    person.goal_id = action;
    for (int32_t u = 0; u < updates; ++u) {
        AnimMotion m;
        anim_Update(&m, instance, &person);
        add(out, "update %d action %d phase %.5f dx %d dy %d dz %d bottom %d top %d events 0x%X\n", u + 1,
            instance->action, static_cast<double>(instance->track.phase), m.dx, m.dy, m.dz, m.bottom, m.top,
            anim_State.lastEvents);
    }
    MatrixF pose[kBoneMaxBones];
    bone_EvalPose(instance, pose);
    const BonesData* skeleton = instance->skeleton;
    // Without a skeleton the loop ends at once and the report has no bone lines.
    for (int32_t b = 0; skeleton && b < skeleton->boneCount(); ++b) {
        add(out, "bone %2d %-12s", b, skeleton->bones[static_cast<size_t>(b)].name);
        for (int i = 0; i < 4; ++i)
            add(out, " [%.4f %.4f %.4f %.4f]", static_cast<double>(pose[b].m[i][0]),
                static_cast<double>(pose[b].m[i][1]), static_cast<double>(pose[b].m[i][2]),
                static_cast<double>(pose[b].m[i][3]));
        out += "\n";
    }
    animmap_Shutdown();
    return out;
}

}  // namespace fixtures
