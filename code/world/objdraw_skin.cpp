// The control registers a person's skin is drawn with: the speaker's mouth, the fade of a body
// and the gun pitch.
#include <algorithm>

#include "engine/mixer.h"
#include "gfx/ctrlreg.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw_skin.h"
#include "world/speaker.h"

int32_t objdraw_DeathRegister(const DCB* p) {
    if (!(p->flags & 0x4) || p->timer >= 248) return 0xFFFF;
    return int32_t(int64_t(std::max(0, p->timer - 62)) * 65536 / 186);
}

int32_t objdraw_GunPitchRegister(int32_t pitch) {
    // Exactly -90 degrees would wrap to 0x1FFFF: the value stays within 0..0xFFFF.
    const uint32_t raw = (uint32_t(pitch) + 0x3FFFFFC0u) >> 15;
    return raw >= 0x18000 ? 0 : int32_t(std::min<uint32_t>(raw, 0xFFFF));
}

int32_t objdraw_TalkRegister(const DCB* p) {
    if (!p || p != wac_CurrentSpeaker()) return 0;
    const uint32_t level = uint32_t(audio_SpeechLevel1());
    return (level & 0x3FFFFFF) > 1024 ? 0x10000 : int32_t(level * 64);
}

void objdraw_SetSkinLighting(DCB* p) {
    if (!p) return;
    // The register table is fixed: each name is looked up once.
    static const int32_t talk = model_CtrlRegIndex("TALK"), death = model_CtrlRegIndex("DEATH"),
                         gunPitch = model_CtrlRegIndex("ORG_GUNPITCH");
    model_SetCtrlReg(talk, objdraw_TalkRegister(p));
    model_SetCtrlReg(death, objdraw_DeathRegister(p));
    model_SetCtrlReg(gunPitch, objdraw_GunPitchRegister(p->pitch));
}
