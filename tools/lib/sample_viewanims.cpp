#include "sample_viewanims.h"

#include <cmath>

#include "anim_writer.h"

namespace fixtures {

namespace {

// The view model's parts: the weapon and the flash at its muzzle (which follows the weapon).
constexpr int kViewAnimParts = 2;

// A turn about the model's x axis (to the right) by `pitch` degrees, positive dipping the muzzle,
// then about its z axis (ahead) by `roll` degrees.
BadQuat viewAnimTurn(float pitch, float roll) {
    const float p = pitch * 3.14159265f / 360.0f;
    const float r = roll * 3.14159265f / 360.0f;
    // q = qx(pitch) * qz(roll)
    const float px = std::sin(p), pw = std::cos(p);
    const float rz = std::sin(r), rw = std::cos(r);
    return {px * rw, -px * rz, pw * rz, pw * rw};
}

// A sequence of `frames` frames at 15 a second through the turns given as (pitch, roll) keys spread
// evenly over it; every part takes the same whole turn.
std::vector<uint8_t> viewAnimSequence(uint32_t frames, bool loop, const std::vector<std::pair<float, float>>& turns) {
    BadSpec layout;
    layout.fps = 15;
    layout.frames = frames;
    layout.flags = loop ? 1u : 0u;
    const size_t intervals = turns.size() - 1;
    for (int b = 0; b < kViewAnimParts; ++b) {
        BadBone bone;
        bone.name = b == 0 ? "weapon" : "flash";
        bone.part_slot = static_cast<uint8_t>(b);
        bone.parent = b - 1;
        uint32_t used = 0;
        for (size_t i = 0; i < intervals; ++i) {
            const uint32_t next = static_cast<uint32_t>((i + 1) * frames / intervals);
            bone.durations.push_back(static_cast<uint16_t>(next - used));
            used = next;
        }
        for (const auto& [pitch, roll] : turns) bone.keys.push_back(viewAnimTurn(pitch, roll));
        layout.bones.push_back(bone);
    }
    layout.roots.assign(frames / layout.frames_per_sample + 1, BadRoot{});
    return badFile(layout);
}

constexpr const char* kViewAnimMaps[VIEWWPN_KINDS] = {"FPRIFLE.ADM",    "FPSCOPED.ADM",  "FPPISTOL.ADM",
                                                      "FPLAUNCHER.ADM", "FPGRENADE.ADM", "FPKNIFE.ADM"};

}  // namespace

std::string sample_ViewWeaponAnimFile(SampleViewWeapon kind) {
    return kind >= 0 && kind < VIEWWPN_KINDS ? kViewAnimMaps[kind] : "";
}

void sample_AnimateViewWeapon(WeaponDefBlock& block, SampleViewWeapon kind, bool reload) {
    block.keys.push_back({"animadm", sample_ViewWeaponAnimFile(kind)});
    const auto animate = [&block](const char* state, const char* anim) {
        WeaponActionBlock* action = nullptr;
        for (WeaponActionBlock& a : block.actions)
            if (a.state == state) action = &a;
        if (!action) {
            block.actions.push_back({state, {}});
            action = &block.actions.back();
        }
        bool start = false, end = false;
        for (const std::string& line : action->lines) {
            start = start || line.rfind("delaystart", 0) == 0 || line.rfind("delay ", 0) == 0;
            end = end || line.rfind("delayend", 0) == 0 || line.rfind("delay ", 0) == 0;
        }
        action->lines.push_back(std::string("anim ") + anim);
        if (!start) action->lines.push_back("delaystart 0");
        if (!end) action->lines.push_back("delayend 0");
    };
    animate("fire", "anim_wpn_fire");
    animate("switchto", "anim_wpn_switchto");
    animate("switchfrom", "anim_wpn_switchfrom");
    if (reload) animate("reload", "anim_wpn_reload");
}

void sample_AddViewWeaponAnimations(std::vector<PffWriterEntry>& entries) {
    // At rest a slow sway; a shot starts with the muzzle kicked up and lets it settle; a reload
    // dips and rolls the weapon, holds it there while the magazine changes and brings it back;
    // lowering starts with the weapon dipped and swings it down out of view, raising brings it
    // back up from there. A state shows its sequence's first frame at once and plays the rest
    // while the state's countdown runs.
    entries.push_back({"FPW_IDLE.BAD", viewAnimSequence(30, true, {{0, 0}, {1.5f, 0.5f}, {0, 0}}), false});
    entries.push_back({"FPW_FIRE.BAD", viewAnimSequence(4, false, {{-6, 0}, {-3, 0}, {0, 0}}), false});
    entries.push_back(
        {"FPW_RELOAD.BAD", viewAnimSequence(16, false, {{0, 0}, {30, 25}, {34, 25}, {30, 25}, {0, 0}}), false});
    entries.push_back({"FPW_SWITCHTO.BAD", viewAnimSequence(8, false, {{35, 0}, {0, 0}}), false});
    entries.push_back({"FPW_SWITCHFROM.BAD", viewAnimSequence(8, false, {{35, 0}, {60, 0}}), false});
    const std::vector<AdmLine> map = {
        {"anim_wpn_idle", {"fpw_idle"}},         {"anim_wpn_empty_idle", {"fpw_idle"}},
        {"anim_wpn_fire", {"fpw_fire"}},         {"anim_wpn_reload", {"fpw_reload"}},
        {"anim_wpn_switchto", {"fpw_switchto"}}, {"anim_wpn_switchfrom", {"fpw_switchfrom"}},
    };
    // Every kind turns about its own anchor, so the kinds share the sequences.
    for (const char* name : kViewAnimMaps) entries.push_back({name, admFile(map, true), false});
}

}  // namespace fixtures
