// The gunship's flight model. The collective sets a wanted height above the ground rather than a
// thrust, and the lift follows the height error; cyclic inputs set pitch and roll rates, pedals and
// the pilot's look set the yaw rate, and the attitude tilts the lift into forward and sideways
// acceleration. Everything is integer arithmetic on 16.16 positions, 10.22 sines and 32-bit angle
// words, except the shake and the wobble, which take single-precision sines of the game tick and
// are truncated, so one control sequence gives one flight on every machine.
//
// The frame's results (displacement and the three rates) are left for the think, which applies a
// quarter of them on each of the frame's four world steps; the matrix position the model works
// on is put back to the object's position at the end of the frame.
#include <cmath>
#include <cstring>

#include "ai/gunship.h"
#include "ai/gunship_local.h"
#include "ai/gunship_weapons.h"
#include "ai/gunship_weapons_link.h"
#include "engine/math.h"
#include "terrain/trn.h"
#include "world/dcb.h"
#include "world/ground.h"
#include "world/gunship_shake.h"
#include "world/tick.h"

namespace {

constexpr int32_t kGsUnit = 0x10000;
constexpr double kGsAngleScale = 2147483648.0 / 3.14159265358979323846;  // radians to angle words
// Subtracted from the vertical speed on each update. At full rotor speed a lift of exactly 1336
// holds the height, so it sets the scale for the lift limits in gunship_LiftDemand.
constexpr int32_t kGsGravity = 1336;
constexpr int32_t kGsDegrees15 = 0x0AAAAAAA;
constexpr int32_t kGsLookPitchLimit = 0x18E38E20;    // 35 degrees
constexpr int32_t kGsLookPitchCockpit = 0x0EEEEEE0;  // 21 degrees
constexpr int32_t kGsLookYawLimit = 0x471C7180;      // 100 degrees
// About 3.5 degrees of yaw a frame.
constexpr int32_t kGsSteerOutsideLimit = 0x2800000;
constexpr int32_t kGsTwoDegrees = 0x16C16C0;

// The sine is 10.22, so 1.0 is 0x400000 and gs_Mul22 takes the scale out again. Negative angle
// words are passed as their unsigned equivalents, which are the same angles on the full turn.
int32_t gsSin(int32_t angle) {
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(angle), &s, &c);
    return s;
}
int32_t gsCos(int32_t angle) {
    int32_t s, c;
    math_SinCos(static_cast<uint32_t>(angle), &s, &c);
    return c;
}

// What one frame carries between its steps.
struct GsFrame {
    DCB* g;
    GunshipState* s;
    // Read once at the start of the frame, so gsWobble and the other steps test the hit points
    // from before this frame's strikes and landing damage. gunship_Touchdown reads the object
    // again instead.
    int32_t full, hp;
    bool local;
    int32_t steer;           // the yaw the look and the pedals ask for
    int32_t lookCorrection;  // added to the view yaw at the end (16-bit units)
    // Starts as gunship_LiftDemand's answer; gsTravel then adds the boost and climb shares before
    // gsAccelerate spends it.
    int32_t lift;
    int32_t sideways, forward, speed, sideDrag, climb;
    // Pointers to the translation column of the object's own matrix, so each step moves the matrix
    // directly and the next one sees the moved position.
    int32_t* m[3];  // the matrix position
    GunshipGround ground;
};

void gsDamageThresholds(GsFrame& f) {
    GunshipState* s = f.s;
    PilotControls& pc = gunship_State.pilot;
    // Collective steps take the place of the analog reading and raise the analog bit, so this has
    // to run before gsCollective looks at either.
    if (pc.collectiveSteps) {
        pc.analogCollective = pc.collectiveSteps;
        pc.controlBits |= PILOT_ANALOG;
    }
    // This sets the low sixteen bits before the tests below, so a damage flag among them is
    // already set and its radio call is not made for a gunship with no hit points left.
    if (f.hp < 1) s->damage = 0xFFFF;
    // With 1000 full hit points the three limits fall at 250, 171 and 46. Testing the flag as well
    // as the limit makes each radio call sound once, however long the hit points stay low.
    if (f.hp <= f.full * 16 / 64 && !(s->damage & GSD_ENGINES)) {
        s->damage |= GSD_ENGINES;
        gs_Radio(f.g, "OCV_ENGINESDMG");
    }
    if (f.hp <= f.full * 11 / 64) s->damage |= GSD_HEAVY;
    if (f.hp <= f.full * 3 / 64 && !(s->damage & GSD_TAIL)) {
        s->damage |= GSD_TAIL;
        gs_Radio(f.g, "OCV_FANTAILDMG");
    }
}

void gsLook(GsFrame& f) {
    GunshipState* s = f.s;
    const PilotControls& pc = gunship_State.pilot;
    // In the local pilot's cockpit view the look may drop only 21 degrees, elsewhere 35. The upper
    // limit is 35 degrees in both cases.
    const int32_t low = (f.local && gs_PilotView() && gs_CockpitBit()) ? -kGsLookPitchCockpit : -kGsLookPitchLimit;
    // The sum is scaled to a full angle word in 64 bits, so a large input meets the limit instead
    // of wrapping round to the other side.
    int64_t pitch = (static_cast<int64_t>(s->viewPitch) + pc.lookPitchInput) * 65536;
    pitch = pitch < low ? low : pitch > kGsLookPitchLimit ? kGsLookPitchLimit : pitch;
    s->viewPitch = static_cast<int16_t>(pitch >> 16);
    int64_t yaw = (static_cast<int64_t>(s->viewYaw) + pc.lookYawInput) * 65536;
    yaw = yaw < -kGsLookYawLimit ? -kGsLookYawLimit : yaw > kGsLookYawLimit ? kGsLookYawLimit : yaw;
    s->viewYaw = static_cast<int16_t>(yaw >> 16);
    if (pc.controlBits & PILOT_FREE_LOOK) s->flags ^= GS_FREE_LOOK;
    f.steer = 0;
    f.lookCorrection = 0;
    // In free look the steer and the correction stay 0: the head moves without turning the nose,
    // and only the pedals steer.
    if (s->flags & GS_FREE_LOOK) return;
    // The look pulls the nose round by an eighth of itself a frame; the view is corrected by as
    // much, so the look settles back toward the nose as the gunship turns.
    int32_t steer = (static_cast<int32_t>(s->viewYaw) * 65536 + 4) >> 3;
    // Example: a look of 45 degrees (0x2000) asks for 0x4000000, or 5.6 degrees a frame. In the
    // local outside view that is cut to 0x2800000, and the view correction becomes -640.
    if (f.local && !gs_PilotView()) steer = gs_Clamp(steer, -kGsSteerOutsideLimit, kGsSteerOutsideLimit);
    f.steer = steer;
    // Taken from the limited steer, so the view gives back only what the look can turn. If the
    // pedals win in gsPedals, this value still covers the look's share alone.
    f.lookCorrection = -(steer >> 16);
}

void gsPedals(GsFrame& f) {
    GunshipState* s = f.s;
    // With the tail gone the pedal is dragged by 60 a frame while airborne. Against the decay
    // below it settles near -420, a steady turn of about 0.11 degrees a frame that the pilot has
    // to hold against.
    if (f.hp <= f.full * 3 / 64 && !(s->flags & GS_LANDED)) s->pedal = static_cast<int16_t>(s->pedal - 60);
    int32_t pedal = s->pedal + gunship_State.pilot.pedalInput;
    // An eighth of the pedal bleeds away each frame, so it returns to the centre when the input
    // stops.
    pedal = pedal - ((pedal + 4) >> 3);
    s->pedal = static_cast<int16_t>(gs_Clamp(pedal, INT16_MIN, INT16_MAX));
    // The pedal is limited to 16 bits first, so this product stays within 32 bits; full pedal is
    // about 8.4 degrees a frame.
    const int32_t pedalYaw = s->pedal * 3072;
    // Look and pedals do not add up: the stronger of the two sets the yaw.
    if (gs_Abs(pedalYaw) > gs_Abs(f.steer)) f.steer = pedalYaw;
    // Assigned, not added, so last frame's yaw rate is dropped here. The slip, shake, water and
    // touchdown steps that follow all change this value and must stay after it.
    f.g->spin[0] = f.steer;
}

void gsToggles(GsFrame& f) {
    GunshipState* s = f.s;
    const uint32_t t = gunship_State.pilot.toggleBits;
    if (t & PILOT_TOGGLE_ENGINE) {
        s->flags ^= GS_ENGINE;
        if (s->flags & GS_ENGINE) gs_PlayAt(f.g, "ENG_TVRAK_STRT", gunship_State.options.rotorVolume);
    }
    if (t & PILOT_TOGGLE_GEAR) {
        // Damaged gear refuses the toggle and only reports it. Otherwise the flag flips here and
        // gunship_AnimateParts moves the legs over the following calls.
        if (s->damage & GSD_GEAR) gs_Radio(f.g, "OCV_GEARDMG");
        else s->flags = (s->flags ^ GS_GEAR_DOWN) | GS_GEAR_CHANGED;
    }
    if (t & PILOT_TOGGLE_BAY) {
        if (s->damage & GSD_BAY) gs_Radio(f.g, "OCV_BAYDMG");
        else s->flags ^= GS_BAY_OPEN;
    }
    // The wings are dropped while the stores flag and the station bytes still hold their old
    // values. Clearing the flag afterwards ends the stores' drag and signature, and makes a second
    // jettison do nothing.
    if ((t & PILOT_TOGGLE_JETTISON) && (s->flags & GS_STORES)) {
        gunship_DropStubWings(f.g);
        s->flags &= ~GS_STORES;
        for (int32_t i = 6; i < kGunshipStations; ++i) s->stations[i] &= 0x0F;
        gs_PlayAt(f.g, "EFAMS_OFF", 255);
        if (f.local) gunship_State.feedback.jettison = 1;
    }
    // A toggle acts once: the frame update runs several times on one frame's commands.
    gunship_State.pilot.toggleBits = 0;
}

void gsCollective(GsFrame& f) {
    GunshipState* s = f.s;
    PilotControls& pc = gunship_State.pilot;
    const uint32_t cmd = pc.controlBits & PILOT_COLLECTIVE_MASK;
    // A manual command ends a height hold and takes control from the analog input, which must then
    // move by more than 100 from its last used value to get it back.
    auto endHold = [&] {
        s->holdTarget = 0;
        s->flags &= ~GS_ANALOG;
    };
    // The fine step is 3 in the low range; above it, 6 while the vertical speed is small and 5
    // when it is large.
    const int32_t fine = s->collective < 512 ? 3 : gs_Abs(f.g->vel[2]) < 17339 ? 6 : 5;
    // Commands 1 to 8 are presets 819 apart: 1 gives 0, 5 gives 3276 and 8 gives 5733.
    if (cmd >= 1 && cmd <= 8) {
        s->collective = static_cast<int32_t>(cmd - 1) * 819;
        endHold();
        // Steps left standing would make gsDamageThresholds raise the analog bit again on the next
        // frame.
        pc.collectiveSteps = 0;
    } else if (cmd == 9) {
        s->collective = std::min(s->collective + (s->collective < 512 ? 15 : 25), kGunshipCollectiveMax);
        endHold();
    } else if (cmd == 10) {
        s->collective = std::max(s->collective - (s->collective < 512 ? 15 : 25), 0);
        endHold();
    } else if (cmd == 11) {
        s->collective = std::max(s->collective - fine, 0);
        endHold();
        pc.collectiveSteps = 0;
    } else if (cmd == 12) {
        s->collective = std::min(s->collective + fine, kGunshipCollectiveMax);
        endHold();
        pc.collectiveSteps = 0;
    } else if (cmd >= 13) {
        const GunshipCtrlSettings& c = gunship_State.ctrl;
        const int32_t alt = cmd == 13 ? c.lowAlt : cmd == 14 ? c.medAlt : c.highAlt;
        // Undoes the factor of 2400 in gunship_LiftDemand: a height of 100 units (6553600) becomes
        // a collective of 2730. A target of 0 means no hold, so a setting below 2400 starts none.
        s->holdTarget = alt / 2400;
        s->flags &= ~GS_ANALOG;
        pc.collectiveSteps = 0;
    }
    if (pc.controlBits & PILOT_ANALOG) {
        const int32_t v = pc.analogCollective;
        // The frame in which the input moves far enough only hands over control; the collective
        // starts to follow it on the next one.
        if (!(s->flags & GS_ANALOG)) {
            if (gs_Abs(v - s->lastAnalog) > 100) s->flags |= GS_ANALOG;
        } else {
            s->lastAnalog = v;
            // The divisor turns the input into a change per frame, and a positive input lowers the
            // collective. At a collective of 2000 an input of 1000 takes off 8, and -1000 adds 7.
            int32_t d = 125;
            // In the low range the divisor grows, which makes the control finer near the ground.
            // At a collective of 0 it is 405 for a lowering input but only 150 for a raising one,
            // so lifting off stays brisk.
            if (s->collective < 512) d = std::min(125 + (512 - s->collective) * 140 / 256, v > 0 ? 450 : 150);
            s->collective = gs_Clamp(s->collective - (v + d / 2) / d, 0, kGunshipCollectiveMax);
            s->holdTarget = 0;
        }
    }
    if (s->holdTarget) {
        const int32_t height = std::max((*f.m[2] - f.ground.contact) >> 16, 0);
        // A hold moves the collective by 3 to 9 a frame, more the higher the gunship is. At 8
        // units up the step is 6, or 5 once it sinks faster than 511.
        int32_t k = gs_Clamp(height * 3 / 4, 3, 9);
        // While sinking, the step may reach 0 at heights below 2 units, which pauses the hold near
        // the ground until the descent slows.
        if (f.g->vel[2] < -511) k = gs_Clamp(height * 2 / 3, 0, 9);
        const int32_t diff = s->holdTarget - s->collective;
        // Within one step of the target the collective lands on it exactly and the hold ends;
        // without this it would swing to either side of the target.
        if (gs_Abs(diff) <= k) {
            s->collective = s->holdTarget;
            s->holdTarget = 0;
        } else {
            s->collective += diff > 0 ? k : -k;
        }
    }
}

void gsTurret(GsFrame& f) {
    GunshipState* s = f.s;
    int32_t aim[3];
    DCB* hit = nullptr;
    gunship_AimPoint(f.g, aim, &hit);
    gunship_AimObject(f.g) = hit;
    DCB* target = gunship_LockedTarget(f.g);
    // A locked target replaces the pilot's aim point with a lead computed for the station chosen
    // for the current weapon. The object found along the aim has already been stored and is kept.
    if (target) gunship_TargetLead(f.g, target, gunship_ChooseStation(f.g, s->weaponType), f.g->pos, aim);
    // The differences are taken in double because two 32-bit positions can lie further apart than
    // 32 bits hold.
    const double dx = static_cast<double>(aim[0]) - f.g->pos[0];
    const double dy = static_cast<double>(aim[1]) - f.g->pos[1];
    const double dz = static_cast<double>(aim[2]) - f.g->pos[2];
    // atan2 can return exactly pi, which scales to one past the largest angle word; the wrap turns
    // it into the equal negative angle.
    const int32_t bearing = gs_Wrap(static_cast<int64_t>(std::atan2(dy, dx) * kGsAngleScale));
    const int32_t elevation = gs_Wrap(static_cast<int64_t>(std::atan2(dz, std::hypot(dx, dy)) * kGsAngleScale));
    int32_t limits[4];
    gunship_TurretLimits(f.g, limits);
    int32_t yaw = s->turretYaw, pitch = s->turretPitch;
    // Wrapping the difference before the shift gives the short way round: bearing 170 and yaw -170
    // make -20 degrees, not 340. The rate is larger than any 16-bit difference, so one call
    // reaches the target or a stop.
    const int32_t ry = gunship_SlewToward(&yaw, static_cast<int16_t>(gs_Wrap(int64_t(bearing) - f.g->yaw) >> 16),
                                          0x7FFFFF80, limits[0], limits[1]);
    const int32_t rp = gunship_SlewToward(&pitch, static_cast<int16_t>(gs_Wrap(int64_t(elevation) - f.g->pitch) >> 16),
                                          0x7FFFFF80, limits[2], limits[3]);
    s->turretYaw = static_cast<int16_t>(yaw);
    s->turretPitch = static_cast<int16_t>(pitch);
    uint8_t bits = 0;
    // Bit 2 says the turret is held at a stop on some axis, bit 1 that a target is locked and both
    // axes are on it. The two never appear together.
    if (ry < 0 || rp < 0) bits |= 2;
    if (target && ry > 0 && rp > 0) bits |= 1;
    s->turretBits = bits;
    for (int a = 0; a < 3; ++a) s->aimPoint[a] = aim[a];
}

void gsTravel(GsFrame& f) {
    GunshipState* s = f.s;
    DCB* g = f.g;
    const double travel = std::atan2(static_cast<double>(g->vel[1]), static_cast<double>(g->vel[0]));
    // The nose's heading minus the direction of travel. At a standstill atan2 gives 0 and this is
    // merely the yaw, but the speed factor below then makes both components 0.
    const int32_t slipAngle = gs_Wrap(static_cast<int64_t>(g->yaw) - static_cast<int64_t>(travel * kGsAngleScale));
    int32_t top = slipAngle >> 16;
    // Beyond 90 degrees the displayed slip aims for a fixed 67.5 degrees instead of the true
    // angle. Below a speed of 0x800 it is quartered, and below 0x400 quartered again, since the
    // direction of a very slow drift means little.
    if (slipAngle > 0x40000000) top = 0x3000;
    if (slipAngle < -0x40000000) top = -0x3000;
    // Held to 1.0 unit a frame, which bounds every force and rate derived from it below; the
    // velocity itself is not limited here.
    f.speed = std::min(gs_Speed(g->vel[0], g->vel[1], 0), kGsUnit);
    if (f.speed < 0x800) top /= 4;
    if (f.speed < 0x400) top /= 4;
    s->slip = static_cast<int16_t>(s->slip + (top - s->slip) / 16);
    // Positive sideways is movement to the right of the nose. At a speed of 1.0 and a slip of 30
    // degrees, sideways is 0.5 and forward about 0.87.
    f.sideways = gs_Mul22(f.speed, gsSin(slipAngle));
    f.forward = gs_Mul22(f.speed, gsCos(slipAngle));

    const GunshipOptions& o = gunship_State.options;
    if (!o.slipControl) {
        int32_t sl = slipAngle;
        if (sl > 0x40000000) sl = gs_Wrap(0x80000000LL - sl);
        if (sl < -0x40000000) sl = gs_Wrap(static_cast<int64_t>(sl) + 0x80000000LL);
        // The slip counts for at most 45 degrees in turning the nose. At that limit and a speed of
        // 1.0 the correction is 0x800000, about 0.7 degrees a frame, and it shrinks in proportion
        // to the speed.
        sl = gs_Clamp(sl, -0x20000000, 0x20000000);
        g->spin[0] = gs_Wrap(g->spin[0] - ((static_cast<int64_t>((sl + 32) / 64) * f.speed) >> 16));
    } else {
        // With slip control the sideways movement rolls the gunship instead of turning its nose.
        // gsCyclic keeps this share by adding its own roll rate to it.
        g->spin[2] = gs_Wrap(static_cast<int64_t>(g->spin[2]) + static_cast<int64_t>(f.sideways) * 8192);
    }
    f.sideDrag = f.sideways * 3 / 128;
    const int32_t above = *f.m[2] - f.ground.contact;
    if ((gunship_State.pilot.controlBits & PILOT_BOOST) && f.lift > 0) {
        // Boost turns forward speed into extra lift, up to 3072 at a speed of 1.0, but only within
        // 16 units of the contact height. From there to 48 units it adds at most 1, and above that
        // nothing.
        int32_t gain = gs_Abs(f.forward) * 3 / 64;
        if (above > 48 * kGsUnit) gain = 0;
        else if (above > 16 * kGsUnit) gain = std::min(gain, 1);
        f.lift += gain;
    }
    // Speed along a raised nose lifts, and along a lowered nose sinks. The sinking share is cut to
    // a quarter, to an eighth below 40 units and to a sixteenth below 20, so a dive near the
    // ground costs little lift.
    int32_t climb = gs_Mul22(f.forward, gsSin(g->pitch));
    if (climb < 0) {
        if (above < 20 * kGsUnit) climb /= 2;
        if (above < 40 * kGsUnit) climb /= 2;
        climb /= 4;
    }
    f.climb = climb;
    f.lift += climb / 4;
}

void gsEngineLoad(GsFrame& f) {
    GunshipState* s = f.s;
    // A percentage: 65 at rest, plus side drag, climb and six for each step the collective rose
    // this frame. Raising it by 5 gives 95. The previous collective must therefore be saved before
    // gsCollective runs.
    int32_t load = gs_Abs(f.sideDrag / 64) + 6 * (s->collective - s->prevCollective) + 65 + f.climb / 256;
    load = gs_Clamp(load, 35, 100);
    if (gunship_State.pilot.controlBits & PILOT_BOOST) load = 100;
    const int32_t target = static_cast<int32_t>(static_cast<int64_t>(load) * gunship_RotorFraction(s) / 65536);
    // Closes about an eighth of the gap, and at most 3 a frame, so the engine note glides after
    // sudden collective changes.
    const int32_t step = gs_Clamp((target - s->enginePitch + 4) / 8, -3, 3);
    s->enginePitch = static_cast<uint16_t>(gs_Clamp(s->enginePitch + step, 0, 100));
}

void gsAccelerate(GsFrame& f) {
    DCB* g = f.g;
    const GunshipOptions& o = gunship_State.options;
    // Without the cyclic limit only half of the tilt drives the gunship. gsCyclic raises the stick
    // rates by just over two in the same cases, so the body leans further for a similar push.
    int32_t pitchUsed = g->pitch, rollUsed = g->roll;
    if (!o.limitCyclic) {
        pitchUsed = g->pitch / 2;
        if (!o.slipControl) rollUsed = g->roll / 2;
    }
    const int32_t cr = gsCos(rollUsed), cp = gsCos(pitchUsed);
    // The shift by 6 brings the sine to 16 fraction bits. A nose 30 degrees down gives 1670
    // forward, before the squared cosine of the roll reduces it.
    int32_t forward = -static_cast<int32_t>((static_cast<int64_t>(gsSin(pitchUsed) >> 6) * 3340) >> 16);
    forward = gs_Mul22(gs_Mul22(forward, cr), cr);
    int32_t side = static_cast<int32_t>((static_cast<int64_t>(gsSin(rollUsed) >> 6) * 2505) >> 16);
    // The eighth power of the cosine fades side thrust quickly as the nose tilts: at 30 degrees of
    // used pitch about 0.32 of it remains.
    for (int i = 0; i < 8; ++i) side = gs_Mul22(side, cp);
    side -= o.slipControl ? f.sideDrag : f.sideDrag / 8;
    int32_t sy, cy;
    math_SinCos(static_cast<uint32_t>(g->yaw), &sy, &cy);
    // Forward points along (cos, sin) of the yaw and side along (sin, -cos), to the right of the
    // nose. A change of sign here must be matched in gsTravel's side drag.
    g->vel[0] = gs_Wrap(static_cast<int64_t>(g->vel[0]) + gs_Mul22(side, sy) + gs_Mul22(forward, cy));
    g->vel[1] = gs_Wrap(static_cast<int64_t>(g->vel[1]) + gs_Mul22(forward, sy) - gs_Mul22(side, cy));
    // Lift counts only in proportion to the rotor speed while gravity is always whole, so a
    // gunship with a slowing rotor sinks at any collective.
    g->vel[2] = gs_Wrap(static_cast<int64_t>(g->vel[2]) +
                        static_cast<int64_t>(f.lift) * gunship_RotorFraction(f.s) / 65536 - kGsGravity);
}

void gsCyclic(GsFrame& f) {
    DCB* g = f.g;
    const PilotControls& pc = gunship_State.pilot;
    const GunshipOptions& o = gunship_State.options;
    int64_t roll = static_cast<int64_t>(pc.rollInput) * (o.slipControl ? 32768 : 8192);
    int64_t pitch = static_cast<int64_t>(pc.pitchInput) * 16384;
    if (!o.limitCyclic) {
        // 0x21000 is 2.0625 in 16.16 and makes up for gsAccelerate halving the tilt.
        pitch = pitch * 0x21000 / 65536;
        if (!o.slipControl) roll = roll * 0x21000 / 65536;
    }
    // Boost also eases the nose toward level by a sixteenth of the pitch each frame.
    if (pc.controlBits & PILOT_BOOST) pitch -= (g->pitch + 8) >> 4;
    g->spin[2] = gs_Wrap(roll + (o.slipControl ? g->spin[2] : 0));
    // Replaces last frame's pitch rate. Shake, levelling and wobble add to it, so they have to run
    // after this step.
    g->spin[1] = gs_Wrap(pitch);
}

// One rotor or body probe against one neighbour; the push out of it, or false.
bool gsProbe(DCB* other, const int32_t point[3], int32_t radius, int32_t push[3]) {
    const int32_t sphere[1][4] = {{point[0], point[1], point[2], 0}};
    const int32_t radii[1] = {radius};
    return organic_PushOutOfModel(sphere, radii, 1, other, push) != 0;
}

// Answers a blade hit: moves the gunship by the push, changes its speed, kicks the pedal, and adds
// damage, shake, sparks and sound. The position is changed first, so the probes for the next
// neighbour start from the moved place.
void gsRotorStrike(GsFrame& f, const int32_t point[3], const int32_t push[3], uint32_t yaw) {
    DCB* g = f.g;
    GunshipState* s = f.s;
    for (int a = 0; a < 3; ++a) *f.m[a] = gs_Wrap(static_cast<int64_t>(*f.m[a]) - push[a]);
    int32_t px = push[0], py = push[1];
    // Halves the horizontal push at most twice, stopping once its two parts add up to 1.0 or less.
    // A push of (3.0, 2.0) becomes (0.75, 0.5).
    for (int i = 0; i < 2 && static_cast<int64_t>(gs_Abs(px)) + gs_Abs(py) > kGsUnit; ++i) {
        px /= 2;
        py /= 2;
    }
    g->vel[0] = gs_Wrap(g->vel[0] / 2 + 2 * static_cast<int64_t>(px));
    g->vel[1] = gs_Wrap(g->vel[1] / 2 + 2 * static_cast<int64_t>(py));
    // The test keeps repeated strikes below 16000. gsPedals has already run, so the kick shows
    // next frame: 4000 decays to 3500 there, a turn of about 0.9 degrees when the pilot gives no
    // pedal.
    if (s->pedal < 12000) s->pedal = static_cast<int16_t>(s->pedal + 4000);
    if (!(s->damage & GSD_ROTOR)) {
        s->damage |= GSD_ROTOR;
        gs_Radio(g, "OCV_ROTORDMG");
    }
    gunship_TakeDamage(g, gunship_State.options.rotorDamage ? 100 : 6);
    gunship_shake = std::min(gunship_shake + 100, 255);
    // The sparks fly from where the blade met the object, back along the push.
    const int32_t sparks[3] = {gs_Wrap(static_cast<int64_t>(point[0]) - push[0]),
                               gs_Wrap(static_cast<int64_t>(point[1]) - push[1]),
                               gs_Wrap(static_cast<int64_t>(point[2]) - push[2])};
    gs_Effect(g, kGunshipStrikeEffect, sparks);
    gs_PlayAt(g, "IMP_ROTOR_THING", 255);
    if (gunship_State.hooks.fireRound) gunship_State.hooks.fireRound(g, "ROTOR_BLADE", point, yaw);
}

// Whether any body or rotor probe can touch the object: its bounding radius reaches the probes'
// box (9.0 to either side, 3.0 below and 1.25 above the matrix position). Objects out of reach are
// never handed to the collision test.
bool gsWithinReach(const GsFrame& f, const DCB* other) {
    // A negative radius counts as 0, and the differences are 64-bit so that objects far apart
    // cannot wrap into reach.
    const int64_t r = std::max(other->radius, 0);
    const int64_t dx = static_cast<int64_t>(other->pos[0]) - *f.m[0];
    const int64_t dy = static_cast<int64_t>(other->pos[1]) - *f.m[1];
    const int64_t dz = static_cast<int64_t>(other->pos[2]) - *f.m[2];
    // These come from the probe tables in gsStrikes: the rear body sphere reaches 7.25 + 1.75 =
    // 9.0, and the rotor's upper edge 1.5 - 0.25 = 1.25. If a probe there grows or moves outward,
    // the box must grow with it, or real contacts are skipped.
    constexpr int64_t kSide = 9 * kGsUnit, kBelow = 3 * kGsUnit, kAbove = 0x14000;
    return dx <= kSide + r && dx >= -kSide - r && dy <= kSide + r && dy >= -kSide - r && dz <= kAbove + r &&
           dz >= -kBelow - r;
}

void gsStrikes(GsFrame& f) {
    DCB* g = f.g;
    if (!g->neighbours || g->neighbour_count <= 0) return;
    int32_t sy, cy;
    math_SinCos(static_cast<uint32_t>(g->yaw), &sy, &cy);
    // Turns an offset from the gunship into a world point by the yaw alone, ignoring pitch and
    // roll. It reads the matrix position at each call, so a push from one probe shifts all later
    // ones.
    auto at = [&](int32_t ahead, int32_t left, int32_t up, int32_t out[3]) {
        out[0] = *f.m[0] + gs_Mul22(ahead, cy) - gs_Mul22(left, sy);
        out[1] = *f.m[1] + gs_Mul22(ahead, sy) + gs_Mul22(left, cy);
        out[2] = *f.m[2] + up;
    };
    // The body as five spheres along its keel; the rotor disc as its rim left, right, ahead and the hub.
    struct Probe {
        int32_t ahead, left, up, radius;
        uint32_t turn;
    };
    // Tried from tail to nose. The first sphere that touches ends the search, so a neighbour gives
    // at most one body push a frame.
    static constexpr Probe kBody[5] = {{-0x74000, 0, -0x12000, 0x1C000, 0},
                                       {-0x4A000, 0, -0x12800, 0x1A000, 0},
                                       {-0x20000, 0, -0x13000, 0x18000, 0},
                                       {0x0A000, 0, -0x13800, 0x16000, 0},
                                       {0x44000, 0, -0x14000, 0x14000, 0}};
    // The turn is added to the yaw to give the direction handed on with a blade hit, a quarter
    // turn either way for the side rims.
    static constexpr Probe kRotor[4] = {{0, 0x44000, -0x4000, 0x18000, kQuarterTurn},
                                        {0, -0x44000, -0x4000, 0x18000, 0u - kQuarterTurn},
                                        {0x44000, 0, -0x4000, 0x14000, 0},
                                        {0, 0, -0x4000, 0x14000, 0}};
    for (int32_t n = 0; n < g->neighbour_count; ++n) {
        DCB* other = g->neighbours[n];
        if (!other || other == g || !other->def_index || !gsWithinReach(f, other)) continue;
        // People are soft: the probes report touching them and neither push nor strike.
        const bool soft = other->person_ext != nullptr;
        bool touched = false;
        for (const Probe& p : kBody) {
            int32_t point[3], push[3];
            at(p.ahead, p.left, p.up, point);
            if (!gsProbe(other, point, p.radius, push)) continue;
            touched = true;
            if (!soft)
                for (int a = 0; a < 3; ++a) *f.m[a] = gs_Wrap(static_cast<int64_t>(*f.m[a]) - push[a]);
            break;
        }
        // Tested even when the body already touched, from the position the body push left. One
        // neighbour can therefore cause both a body push and a rotor strike in a frame.
        for (const Probe& p : kRotor) {
            int32_t point[3], push[3];
            at(p.ahead, p.left, p.up, point);
            if (!gsProbe(other, point, p.radius, push)) continue;
            touched = true;
            if (!soft) gsRotorStrike(f, point, push, static_cast<uint32_t>(g->yaw) + p.turn);
            break;
        }
        if (soft && touched) {
            ++gunship_State.softTouches;
            if (gunship_State.hooks.touch) gunship_State.hooks.touch(g, other);
        }
    }
}

void gsShake(GsFrame& f) {
    const int32_t shake = gunship_shake;
    if (shake <= 0) return;
    DCB* g = f.g;
    // At the full shake of 255 the swing is about 0.7 degrees a frame on each axis. The first
    // three terms follow the shake value itself, and the last two add a quarter-size tremble that
    // follows the tick.
    const float a = static_cast<float>(shake) * 32768.0f;
    const float sv = static_cast<float>(shake);
    const float t = static_cast<float>(gs_Tick());
    g->spin[0] = gs_Wrap(static_cast<int64_t>(g->spin[0]) + static_cast<int64_t>(a * std::sin(0.4f * sv)));
    g->spin[1] = gs_Wrap(static_cast<int64_t>(g->spin[1]) + static_cast<int64_t>(a * std::sin(0.2857143f * sv)));
    g->spin[2] = gs_Wrap(static_cast<int64_t>(g->spin[2]) + static_cast<int64_t>(a * std::sin(0.18181819f * sv)));
    g->spin[1] = gs_Wrap(static_cast<int64_t>(g->spin[1]) - static_cast<int64_t>(a * std::sin(0.7352941f * t) / 4.0f));
    g->spin[2] = gs_Wrap(static_cast<int64_t>(g->spin[2]) - static_cast<int64_t>(a * std::cos(0.862069f * t) / 4.0f));
}

// Takes an eighth of the pitch and a sixteenth of the roll off their rates, so the gunship rights
// itself when the stick is released.
void gsLevel(DCB* g) {
    g->spin[1] = gs_Wrap(static_cast<int64_t>(g->spin[1]) - ((static_cast<int64_t>(g->pitch) + 4) >> 3));
    g->spin[2] = gs_Wrap(static_cast<int64_t>(g->spin[2]) - ((static_cast<int64_t>(g->roll) + 8) >> 4));
}

void gsWaterAndLevel(GsFrame& f) {
    DCB* g = f.g;
    GunshipState* s = f.s;
    const int32_t water = gs_WaterLevel();
    // Measured at the gear: the water acts once the position is less than the gear height above
    // the surface.
    if (static_cast<int64_t>(*f.m[2]) < static_cast<int64_t>(water) + s->gearHeight) {
        g->vel[0] = static_cast<int32_t>((static_cast<int64_t>(g->vel[0]) * 216 + 128) >> 8);
        g->vel[1] = static_cast<int32_t>((static_cast<int64_t>(g->vel[1]) * 216 + 128) >> 8);
        // Sinking is halved and rising keeps three quarters. The added 1 lets a sinking speed of
        // -1 reach 0; the shift alone would leave it at -1 for ever.
        g->vel[2] = g->vel[2] < 0 ? static_cast<int32_t>(((static_cast<int64_t>(g->vel[2]) + 1) * 128) >> 8)
                                  : static_cast<int32_t>((static_cast<int64_t>(g->vel[2]) * 192) >> 8);
        g->spin[0] /= 2;
        f.lookCorrection /= 2;
        // Levelling runs again for every gunship below, so one in the water rights itself at twice
        // the rate.
        gsLevel(g);
        // Half a unit deeper the water does harm: one point of damage and 6 of shake on each frame
        // spent there.
        if (static_cast<int64_t>(*f.m[2]) < static_cast<int64_t>(water) + s->gearHeight - 0x8000) {
            gunship_TakeDamage(g, 1);
            gunship_shake = std::min(gunship_shake + 6, 255);
        }
        if (gs_Speed(g->vel[0], g->vel[1], 0) > 0x1000) {
            const int32_t surface[3] = {*f.m[0], *f.m[1], water};
            gs_Effect(g, kGunshipSprayEffect, surface);
        }
    }
    gsLevel(g);
    // The vertical speed keeps 15/16 a frame and so settles near 15 times the net push. Full lift
    // leaves 2560 - 1336 = 1224 and a climb of about 18360, or 0.28 units a frame. The height
    // moves here, before the caller decides between air and ground.
    g->vel[2] = static_cast<int32_t>((static_cast<int64_t>(g->vel[2]) * 240) >> 8);
    *f.m[2] = gs_Wrap(static_cast<int64_t>(*f.m[2]) + g->vel[2]);
}

void gsWobble(GsFrame& f) {
    // Below 128 hit points the attitude starts to sway, and more with each point lost. At 0 the
    // roll sway can reach about 0.13 degrees a frame.
    if (f.hp >= 128) return;
    DCB* g = f.g;
    const float k = static_cast<float>(128 - std::max(f.hp, 0));
    const float t = static_cast<float>(gs_Tick());
    const float roll =
        k * (2958.0f * std::sin(0.2197802f * t) + 4740.0f * std::cos(1.25f * t) + 4740.0f * std::cos(0.625f * t));
    const float pitch = k * (2700.0f * std::sin(0.19417475f * t) + 4500.0f * std::cos(1.4285715f * t) +
                             4500.0f * std::sin(0.6666667f * t));
    g->spin[2] = gs_Wrap(static_cast<int64_t>(g->spin[2]) + static_cast<int64_t>(roll));
    g->spin[1] = gs_Wrap(static_cast<int64_t>(g->spin[1]) + static_cast<int64_t>(pitch));
}

void gsAir(GsFrame& f) {
    DCB* g = f.g;
    GunshipState* s = f.s;
    s->flags &= ~GS_LANDED;
    for (int a = 0; a < 2; ++a) {
        int64_t v = g->vel[a];
        // Stores, open bay and lowered gear cost 96, 32 and 24 parts in 65536 of the speed each
        // frame, on top of the 512 parts that the air always takes.
        if (s->flags & GS_STORES) v = (v * 0xFFA0) >> 16;
        if (s->flags & GS_BAY_OPEN) v = (v * 0xFFE0) >> 16;
        if (s->flags & GS_GEAR_DOWN) v = (v * 0xFFE8) >> 16;
        v = (v * 0xFE00) >> 16;
        g->vel[a] = static_cast<int32_t>(v);
        *f.m[a] = gs_Wrap(static_cast<int64_t>(*f.m[a]) + g->vel[a]);
    }
}

void gsParentCarry(GsFrame& f) {
    DCB* g = f.g;
    DCB* parent = g->parent;
    if (!parent || parent == g) return;
    // The parent's movement is added after gunship_Touchdown, which assigns the spin rates; in the
    // other order the parent's rates would be overwritten.
    for (int a = 0; a < 3; ++a) *f.m[a] = gs_Wrap(static_cast<int64_t>(*f.m[a]) + parent->vel[a]);
    // Without yaw the offset need not turn, and the function ends before copying the parent's
    // pitch and roll rates as well.
    if (!parent->spin[0]) return;
    int32_t sn, cs;
    math_SinCos(static_cast<uint32_t>(parent->spin[0]), &sn, &cs);
    const int32_t dx = *f.m[0] - parent->pos[0], dy = *f.m[1] - parent->pos[1];
    *f.m[0] = parent->pos[0] + gs_Mul22(dx, cs) - gs_Mul22(dy, sn);
    *f.m[1] = parent->pos[1] + gs_Mul22(dx, sn) + gs_Mul22(dy, cs);
    for (int a = 0; a < 3; ++a) g->spin[a] = gs_Wrap(static_cast<int64_t>(g->spin[a]) + parent->spin[a]);
}

}  // namespace

// The rotor speed as a 16.16 fraction, reaching 1.0 at 4551 * 65536. Half of that, 149127168,
// gives 32768; a null state gives 0, meaning no lift.
int32_t gunship_RotorFraction(const GunshipState* s) {
    return s ? static_cast<int32_t>(std::min<uint32_t>(s->rotorSpeed / 4551, 65536)) : 0;
}

// Moves the value toward the target by at most the rate and returns 0 while under way, 1 on
// arrival and -1 at a stop. With rate 100, target 500 and high 300 a value of 0 goes to 100, 200
// and 300 with 0, then stays and returns -1. The high limit comes before the low one.
int32_t gunship_SlewToward(int32_t* value, int32_t target, int32_t rate, int32_t high, int32_t low) {
    int64_t v = *value;
    const int64_t diff = static_cast<int64_t>(target) - v;
    int32_t result = 0;
    if (diff > rate) v += rate;
    else if (diff < -static_cast<int64_t>(rate)) v -= rate;
    else {
        v = target;
        result = 1;
    }
    if (v > high) {
        v = high;
        result = -1;
    } else if (v < low) {
        v = low;
        result = -1;
    }
    *value = static_cast<int32_t>(v);
    return result;
}

// Lift from the height error, where z is the gunship's height and t the reference height under it.
// A stopped engine gives 0 at once.
int32_t gunship_LiftDemand(int32_t collective, bool boost, bool engine, int32_t z, int32_t t) {
    if (!engine) return 0;
    const int64_t c = boost ? 300LL * kGsUnit : static_cast<int64_t>(collective) * 2400;
    constexpr int64_t k160 = 160LL * kGsUnit;
    // Up to 160 units the ground counts less the higher the collective is set. With c at 80 and t
    // at 40, h is 60 and the wanted height 100, not 120; at 160 it no longer depends on the
    // ground. Above that c counts from the ground in full.
    const int64_t h = c <= k160 ? c * (k160 - t) / k160 : c;
    // An error of 10 units gives the full 2560. Gravity needs 1336, so a hover settles about 5.2
    // units below the wanted height.
    int64_t lift = (h - z + t) >> 8;
    lift = lift < 0 ? 0 : lift > 2560 ? 2560 : lift;
    // A softer second lift for heights up to 15 units, which wins where high ground has shrunk h.
    // With c at 15, t at 80 and the gunship 5 above t, the first gives 640 and this 1280. Its
    // limit is below gravity, so alone it only slows a descent.
    int64_t cushion = ((c < 15LL * kGsUnit ? c : 15LL * kGsUnit) - z + t) >> 9;
    cushion = cushion < 0 ? 0 : cushion > 1280 ? 1280 : cushion;
    if (cushion > lift) lift = cushion;
    // The ceiling: lift fades from whole at 180 units to half at 340 and none at 500. Higher still
    // the factor is negative and the lift pulls down.
    if (lift > 0 && z > 180 * kGsUnit) lift = lift * (500LL * kGsUnit - z) / (320LL * kGsUnit);
    return static_cast<int32_t>(lift);
}

GunshipGround gunship_ProbeGround(DCB* g) {
    GunshipGround out{};
    const GunshipState* s = gunship_StateOf(g);
    int32_t sy, cy;
    math_SinCos(static_cast<uint32_t>(g->yaw), &sy, &cy);
    constexpr int32_t kLong = 0x58000, kSide = 0x16000;  // 5.5 and 1.375
    constexpr int32_t kFrom = 0x40000, kStep = 0x8000;
    // Ground is sampled 5.5 units ahead and behind and 1.375 to either side, following the yaw.
    const int32_t front = organic_FindGround(g, gs_Mul22(kLong, cy), gs_Mul22(kLong, sy), kFrom, kStep, 0);
    const int32_t rear = organic_FindGround(g, -gs_Mul22(kLong, cy), -gs_Mul22(kLong, sy), kFrom, kStep, 0);
    const int32_t left = organic_FindGround(g, -gs_Mul22(kSide, sy), gs_Mul22(kSide, cy), kFrom, kStep, 0);
    const int32_t right = organic_FindGround(g, gs_Mul22(kSide, sy), -gs_Mul22(kSide, cy), kFrom, kStep, 0);
    // A height difference over the 11-unit span becomes an angle by a plain factor: one unit gives
    // 5.6 degrees. The limits also keep the product within 32 bits. Positive means the rear is
    // higher.
    out.slopePitch = gs_Clamp(gs_Wrap(static_cast<int64_t>(rear) - front), -10 * kGsUnit, 10 * kGsUnit) * 1024;
    out.slopeRoll = gs_Clamp(gs_Wrap(static_cast<int64_t>(right) - left), -0x28000, 0x28000) * 4096;
    int32_t ground = static_cast<int32_t>((static_cast<int64_t>(front) + rear + left + right + 2) / 4);
    // A sample more than 2 units above the average becomes the ground itself, so the gunship rests
    // on a bump and not inside it. With the front at 8 and the rest at 0 the average is 2 and the
    // ground becomes 8.
    if (static_cast<int64_t>(front) > static_cast<int64_t>(ground) + 2 * kGsUnit) {
        ground = front;
        out.slopePitch -= kGsTwoDegrees;
        out.rough = 1;
    }
    // Compared with the ground as the front test left it, so the order matters: a high front can
    // keep the rear and the sides from counting.
    if (static_cast<int64_t>(rear) > static_cast<int64_t>(ground) + 2 * kGsUnit) {
        ground = rear;
        out.slopePitch += kGsTwoDegrees;
        out.rough = 1;
    }
    for (int32_t side : {left, right}) {
        if (static_cast<int64_t>(side) > static_cast<int64_t>(ground) + 2 * kGsUnit) {
            ground = side;
            out.rough = 1;
        }
    }
    // The reference for the lift is the highest of ground, water and the terrain 8 units away on
    // the four world axes, so the gunship starts to rise before it meets a slope. Landing uses the
    // contact height, which ignores these.
    int32_t reference = std::max(ground, gs_WaterLevel());
    const int32_t x = g->pos[0], y = g->pos[1];
    for (const int32_t h : {trn_GetHeightSmooth(x + 8 * kGsUnit, y), trn_GetHeightSmooth(x - 8 * kGsUnit, y),
                            trn_GetHeightSmooth(x, y + 8 * kGsUnit), trn_GetHeightSmooth(x, y - 8 * kGsUnit)})
        reference = std::max(reference, h);
    const int32_t gear = s ? s->gearHeight : 2 * kGsUnit;
    // Both results are heights for the gunship's position, not for the surface, so callers compare
    // them with the matrix height directly.
    out.contact = gs_Wrap(static_cast<int64_t>(ground) + gear);
    out.reference = gs_Wrap(static_cast<int64_t>(reference) + gear);
    return out;
}

// Settles a gunship that has reached the contact height: damage first, while the impact speed is
// still known, then position, speed and rates. The state must exist, as it is used without a test.
void gunship_Touchdown(DCB* g, const GunshipGround& ground, int32_t* lookCorrection) {
    GunshipState* s = gunship_StateOf(g);
    int32_t* m[3] = {&g->matrix.m[0][3], &g->matrix.m[1][3], &g->matrix.m[2][3]};
    const int32_t hp = g->hit_points;
    // A belly landing costs up to 25 points, but only on first contact, since a gunship already
    // landed skips it. The damage never exceeds the hit points left.
    if (!(s->flags & GS_GEAR_DOWN) && !(s->flags & GS_LANDED)) {
        gunship_TakeDamage(g, std::min(25, std::max(hp, 0)));
        if (g->vel[2] < -0x1000) {
            gs_PlayAt(g, "IMP_TVORAK_GRND", 255);
            if ((s->flags & GS_BAY_OPEN) && !(s->damage & GSD_BAY)) {
                s->damage |= GSD_BAY;
                gs_Radio(g, "OCV_BAYDMG");
            }
        }
        gunship_shake = std::min(gunship_shake + 100, 255);
    }
    // Only a quarter of the vertical speed counts, so fast sliding is punished more than a firm
    // drop.
    const int32_t speed = gs_Speed(g->vel[0], g->vel[1], g->vel[2] / 4);
    if (speed > 0x4000) {
        // An impact speed of 0.5 costs 32 points. The hit points are read again because the belly
        // landing may already have taken some.
        gunship_TakeDamage(g, std::min(speed / 1024, std::max<int32_t>(g->hit_points, 0)));
        gs_PlayAt(g, ground.rough ? "IMP_ROTOR_THING" : "IMP_TVORAK_GRND", 255);
        if (!(s->flags & GS_GEAR_DOWN) && (s->flags & GS_BAY_OPEN) && !(s->damage & GSD_BAY)) {
            s->damage |= GSD_BAY;
            gs_Radio(g, "OCV_BAYDMG");
        } else if ((s->flags & GS_GEAR_DOWN) && !(s->damage & GSD_GEAR)) {
            s->damage |= GSD_GEAR;
            gs_Radio(g, "OCV_GEARDMG");
        }
        gunship_shake = std::min(gunship_shake + 100, 255);
    }
    *m[2] = ground.contact;
    // Under 15 degrees of pitch and roll the gunship stops. A fall faster than 0x2000 bounces back
    // at half speed, -0x3000 becoming 0x1800, and the landed flag waits until no bounce is left.
    if (gs_Abs(g->roll) < kGsDegrees15 && gs_Abs(g->pitch) < kGsDegrees15) {
        g->vel[0] = g->vel[1] = 0;
        g->vel[2] = g->vel[2] < -0x2000 ? -(g->vel[2] / 2) : 0;
        if (g->vel[2] == 0) s->flags = (s->flags | GS_LANDED) & ~GS_GEAR_CHANGED;
    } else {
        // A tilted contact slides on: each horizontal speed keeps its sign at 120/128, and the
        // gunship comes off the slope upward at 120/128 of its vertical speed.
        g->vel[0] = static_cast<int32_t>(static_cast<int64_t>(g->vel[0]) * 120 / 128);
        g->vel[1] = static_cast<int32_t>(static_cast<int64_t>(g->vel[1]) * 120 / 128);
        g->vel[2] = static_cast<int32_t>(static_cast<int64_t>(gs_Abs(g->vel[2])) * 120 / 128);
    }
    // Closes a quarter of the gap each frame to the slope's attitude, with the nose 2 degrees up.
    // These assignments replace the rates from stick, shake and wobble, so none of them moves a
    // gunship on the ground.
    g->spin[1] = gs_Wrap((static_cast<int64_t>(0x16C16BE) - g->pitch - ground.slopePitch) >> 2);
    g->spin[2] = gs_Wrap((static_cast<int64_t>(-2) - g->roll - ground.slopeRoll) >> 2);
    g->spin[0] = static_cast<int32_t>((static_cast<int64_t>(g->spin[0]) + 2) >> 2);
    if (gs_Abs(g->spin[0]) < 0x40000) g->spin[0] = 0;
    // The nose now turns by only a quarter of its rate, so the view correction is cut to match.
    if (lookCorrection) *lookCorrection = (*lookCorrection + 2) >> 2;
}

// Runs the steps in a fixed order, since each reads what the earlier ones left: the ground probe
// before the collective hold, the collective before the lift, the cyclic before everything that
// adds to its rates, and all movement of the height before the contact test. It needs the pilot's
// controls already in gunship_State.
void gunship_FlightModel(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    gunship_State.pilotRead = true;
    GsFrame f{};
    f.g = g;
    f.s = s;
    f.full = gs_FullHitPoints(g);
    f.hp = g->hit_points;
    f.local = gunship_IsLocal(g);
    f.m[0] = &g->matrix.m[0][3];
    f.m[1] = &g->matrix.m[1][3];
    f.m[2] = &g->matrix.m[2][3];
    // Kept so that the view can be put back at the end. The frame reports the change in view
    // separately, as it does with the displacement.
    const int16_t startViewYaw = s->viewYaw, startViewPitch = s->viewPitch;

    gsDamageThresholds(f);
    s->pitchCopy = static_cast<int16_t>(g->pitch >> 16);
    s->gearHeight = gs_GearHeight(g);
    s->prevCollective = s->collective;
    gsLook(f);
    gsPedals(f);
    gsToggles(f);
    f.ground = gunship_ProbeGround(g);
    gsCollective(f);
    gsTurret(f);
    const bool boost = gunship_State.pilot.controlBits & PILOT_BOOST;
    f.lift = gunship_LiftDemand(s->collective, boost, s->flags & GS_ENGINE, *f.m[2], f.ground.reference);
    gsTravel(f);
    gsEngineLoad(f);
    gsAccelerate(f);
    gsCyclic(f);
    gsStrikes(f);
    gsShake(f);
    gsWaterAndLevel(f);
    gsWobble(f);
    if (*f.m[2] > f.ground.contact) gsAir(f);
    else {
        gunship_Touchdown(g, f.ground, &f.lookCorrection);
        gsParentCarry(f);
    }

    s->viewYaw = static_cast<int16_t>(s->viewYaw + f.lookCorrection);
    // A turret without a locked target is shifted by the same correction as the view, so it stays
    // with the pilot's look as the nose turns.
    if (!gunship_LockedTarget(g)) s->turretYaw = static_cast<int16_t>(s->turretYaw + f.lookCorrection);
    for (int a = 0; a < 3; ++a) {
        s->frameMove[a] = gs_Wrap(static_cast<int64_t>(*f.m[a]) - g->pos[a]);
        *f.m[a] = g->pos[a];
    }
    s->viewYawChange = static_cast<int16_t>(s->viewYaw - startViewYaw);
    s->viewPitchChange = static_cast<int16_t>(s->viewPitch - startViewPitch);
    s->viewYaw = startViewYaw;
    s->viewPitch = startViewPitch;
    // Small rotations slowly spoil a fixed-point matrix, so its axes are made square and of unit
    // length again after more than 310 ticks.
    if (gs_Tick() - s->tidyTick > 310) {
        math_OrthonormalizeFix(&g->matrix);
        s->tidyTick = gs_Tick();
    }

    gunship_EngineSound(g);
    auto& fb = gunship_State.feedback;
    fb.enginePitch = gunship_EnginePitch(s);
    fb.yaw = g->yaw;
    fb.pitch = g->pitch;
    fb.roll = g->roll;
    // The firing flag keeps the count at 12. Once it drops, the tail sound plays a single time on
    // the twelfth update, and firing again before then postpones it.
    if (g->flags & kGunshipFiringFlag) {
        s->cannonTail = 12;
    } else if (s->cannonTail > 0 && --s->cannonTail == 0) {
        gs_PlayAt(g, "GS_20MMTAIL", 255);
    }
}

void gunship_AnimateParts(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    const bool local = gunship_IsLocal(g);
    auto& fb = gunship_State.feedback;
    // A destroyed gunship gains pitch rate on every call, so its tumble quickens, and its engine
    // is kept off.
    if (g->flags & DCB_DESTROYED) {
        g->spin[1] = gs_Wrap(static_cast<int64_t>(g->spin[1]) - 0x100000);
        s->flags &= ~GS_ENGINE;
    }
    // Only the host decides the destruction, and the destroyed flag keeps it from happening twice.
    if (gs_IsHost() && g->hit_points < 1 && !(g->flags & DCB_DESTROYED)) gunship_Destroy(g);

    const bool gameOver = gunship_State.hooks.gameOver && gunship_State.hooks.gameOver();
    uint8_t gearMotion = 0;
    if (s->flags & GS_GEAR_DOWN) {
        // Legs move one after another: the break leaves the later ones waiting until this one is
        // done. A leg needs 42 calls for the full 65535, so all three take 126. A reversal halfway
        // simply starts from the current positions.
        for (int i = 0; i < 3; ++i) {
            if (s->gear[i] == 0xFFFF) continue;
            if (i == 0 && s->gear[0] == 0) gs_PlayAt(g, "TVORAK_GEAR_DOWN", 255);
            s->gear[i] = static_cast<uint16_t>(std::min(s->gear[i] + 1598, 0xFFFF));
            gearMotion = 1;
            if (i == 2 && s->gear[2] == 0xFFFF) {
                if (!gameOver) gs_Radio(g, "OCV_GEARDOWN");
                if (local) fb.gearDone = 1;
            }
            break;
        }
    } else {
        // Raising goes in the opposite order, last leg first, so the end is reached when leg 0
        // returns to 0.
        for (int i = 2; i >= 0; --i) {
            if (s->gear[i] == 0) continue;
            if (i == 2 && s->gear[2] == 0xFFFF) gs_PlayAt(g, "TVORAK_GEAR_UP", 255);
            s->gear[i] = static_cast<uint16_t>(std::max(s->gear[i] - 1598, 0));
            gearMotion = 0xFF;
            if (i == 0 && s->gear[0] == 0) {
                gs_Radio(g, "OCV_GEARUP");
                if (local) fb.gearDone = 1;
            }
            break;
        }
    }
    uint8_t bayMotion = 0;
    // The bay counts the other way from the gear: 0 is open and 0xFFFF closed. A full movement
    // takes 32 calls.
    if (s->flags & GS_BAY_OPEN) {
        if (s->bay > 0) {
            if (s->bay == 0xFFFF) gs_PlayAt(g, "TVORAK_BAY_OPEN", 255);
            s->bay = static_cast<uint16_t>(std::max(s->bay - 2114, 0));
            bayMotion = 0xFF;
            if (s->bay == 0) {
                gs_Radio(g, "OCV_BAYOPEN");
                if (local) fb.bayDone = 1;
            }
        }
    } else if (s->bay < 0xFFFF) {
        if (s->bay == 0) gs_PlayAt(g, "TVORAK_BAY_CLOSE", 255);
        s->bay = static_cast<uint16_t>(std::min(s->bay + 2114, 0xFFFF));
        bayMotion = 1;
        if (s->bay == 0xFFFF) {
            gs_Radio(g, "OCV_BAYCLOSED");
            if (local) fb.bayDone = 1;
        }
    }
    if (local) {
        fb.gearMotion = gearMotion;
        fb.bayMotion = bayMotion;
    }

    // Spin times are at least 1 (the settings refuse less), so neither step divides by zero; a
    // stopped or destroyed rotor runs down to 0 and stays there.
    const int32_t up = std::max(gunship_State.ctrl.spinUpTime, 1), down = std::max(gunship_State.ctrl.spinDnTime, 1);
    if ((s->flags & GS_ENGINE) && g->hit_points >= 1) {
        // The step brings the rotor to full speed in about 62 calls for each unit of spin-up time;
        // the addition is capped at full.
        const uint32_t step = uint32_t(kGunshipRotorFull / (uint64_t(up) * 62));
        s->rotorSpeed = std::min(s->rotorSpeed + step, kGunshipRotorFull);
    } else {
        const uint32_t step = uint32_t(kGunshipRotorFull / (uint64_t(down) * 62));
        s->rotorSpeed = s->rotorSpeed > step ? s->rotorSpeed - step : 0;
    }
    // Above 12.5 degrees a call the drawn angle advances at half the real speed.
    s->rotorAngle += s->rotorSpeed > 0x8E38E30u ? s->rotorSpeed / 2 : s->rotorSpeed;
}

void gunship_UpdateSignatures(DCB* g) {
    GunshipState* s = gunship_StateOf(g);
    if (!s) return;
    int32_t heat = 300, radar = 300;
    // For the calls after a launch the base values rise to 400 heat and 800 radar, and the
    // additions below still go on top.
    if (s->launchCountdown > 0) {
        --s->launchCountdown;
        radar = 800;
        heat = 400;
    }
    if (s->flags & GS_STORES) {
        heat += 150;
        radar += 150;
    }
    if (s->flags & GS_BAY_OPEN) {
        // An open bay adds less when stores are already carried: 50 in place of 100.
        const int32_t add = (s->flags & GS_STORES) ? 50 : 100;
        heat += add;
        radar += add;
    }
    if (s->flags & GS_GEAR_DOWN) {
        heat += 50;
        radar += 50;
    }
    const int32_t floor = std::max(trn_GetHeightSmooth(g->pos[0], g->pos[1]), gs_WaterLevel());
    const int64_t above = (static_cast<int64_t>(g->pos[2]) - floor) >> 16;
    // Radar grows by 4 for each unit above the surface beyond 10, reaching its 400 at 110 units.
    radar += static_cast<int32_t>(std::clamp<int64_t>(4 * above - 40, 0, 400));
    // A second share depends on absolute height, not height above ground: 15 for each unit over
    // 110, full from 137.
    radar += static_cast<int32_t>(std::clamp<int64_t>(15 * ((g->pos[2] >> 16) - 110LL), 0, 400));
    g->heat_sig = static_cast<int16_t>(std::min(heat, 1500));
    g->radar_sig = static_cast<int16_t>(std::min(radar, 1500));
}
