// The skin registers of a person: the fade of a dead body and the gun pitch.
#include <gtest/gtest.h>

#include "gfx/ctrlreg.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/objdraw_skin.h"

namespace {

// The expected values follow a straight ramp from timer 62 to timer 248, cut to whole numbers: 155
// gives (155 - 62) * 65536 / 186 = 32768, and 247 gives 65183. Timers outside that span are
// clamped to 0 or 0xFFFF, and without flag 0x4 the timer has no effect.
TEST(SkinRegisters, DeathFadesWithTheBodyCountdown) {
    struct Case {
        uint32_t flags;
        int32_t timer, value;
    } cases[] = {{0x4, 155, 32768}, {0x4, 248, 0xFFFF}, {0x4, 500, 0xFFFF}, {0x4, 62, 0},
                 {0x4, 10, 0},      {0x4, -5, 0},       {0, 100, 0xFFFF},   {0x4, 247, 65183}};
    for (const Case& c : cases) {
        DCB p{};
        p.flags = c.flags;
        p.timer = c.timer;
        EXPECT_EQ(c.value, objdraw_DeathRegister(&p)) << c.timer;
    }
}

// Minus a quarter turn maps to 0, level to 0x7FFF and plus a quarter turn to 0xFFFF, with anything
// beyond clamped. 0xE0000000 is minus an eighth of a turn, a quarter of the way up: 65535 / 4 =
// 0x3FFF.
TEST(SkinRegisters, GunPitchStaysWithinItsRange) {
    struct Case {
        uint32_t pitch;
        int32_t value;
    } cases[] = {{0, 0x7FFF},      {0x40000000u, 0xFFFF}, {0xC0000000u, 0},
                 {0xBF000000u, 0}, {0x41000000u, 0xFFFF}, {0xE0000000u, 0x3FFF}};
    for (const Case& c : cases) EXPECT_EQ(c.value, objdraw_GunPitchRegister(int32_t(c.pitch))) << std::hex << c.pitch;
}

TEST(SkinRegisters, SetSkinLightingWritesTheRegisters) {
    DCB p{};
    p.flags = 0x4;
    p.timer = 155;
    p.pitch = 0x40000000;
    objdraw_SetSkinLighting(&p);
    EXPECT_EQ(0, model_State.ctrlRegs[model_CtrlRegIndex("TALK")]);
    EXPECT_EQ(32768, model_State.ctrlRegs[model_CtrlRegIndex("DEATH")]);
    EXPECT_EQ(0xFFFF, model_State.ctrlRegs[model_CtrlRegIndex("ORG_GUNPITCH")]);
    objdraw_SetSkinLighting(nullptr);  // nothing to light
    // The registers are global, so they must not carry over into other tests.
    model_CtrlRegReset();
}
}  // namespace
