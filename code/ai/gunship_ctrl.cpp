// The gunship flight settings file "t4ctrl.cfg": one "key value" a line, keys without regard to
// case, the first matching key of the table wins, "/" lines and blank lines never reach the parser.
// The value is read as a decimal double and stored truncated toward zero after its conversion:
//   TAVO_LOW_ALT / MED / HIGH       v x 65536
//   RotorSpinUpTime / RotorSpinDnTime   v (refused at or below 0: the rotor divides by it)
//   the twelve engine sound points   (integer part of v) x 655
//   TAVO_MAX / MIN_VERT_SPEED        v x 21501 / 3720
//   TAVO_MAX_VERT_ACCEL              v x 167.24973985431842
//   TAVO_MAX_FWRD_ACCEL              v x 21501 / 62
//   TAVO_MAX / MIN_FORWARD           v x 130640076 / 223200
//   TAVO_MAX_SIDE                    the same, right limit v, left limit -v
//   TAVO_ALT_ADJST                   v x 65536
//   TAVO_ALT_TIME                    v x 62, at least 1
//   TAVO_FDRAG_CONST / LDRAG_CONST   a float
// Every integer result saturates at the 32-bit range, so no value of the file is undefined.
#include <strings.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/gunship.h"
#include "engine/util.h"

namespace {

enum class GunshipCtrlKind {
    Fixed,
    Whole,
    SpinTime,
    Sound,
    VertSpeed,
    VertAccel,
    FwrdAccel,
    Knots,
    Side,
    AltTime,
    Float
};

struct GunshipCtrlKey {
    const char* key;
    GunshipCtrlKind kind;
    int32_t GunshipCtrlSettings::*field;
    float GunshipCtrlSettings::*floatField;
};

using S = GunshipCtrlSettings;
constexpr GunshipCtrlKey kGunshipCtrlKeys[] = {
    {"TAVO_LOW_ALT", GunshipCtrlKind::Fixed, &S::lowAlt, nullptr},
    {"TAVO_MED_ALT", GunshipCtrlKind::Fixed, &S::medAlt, nullptr},
    {"TAVO_HIGH_ALT", GunshipCtrlKind::Fixed, &S::highAlt, nullptr},
    {"RotorSpinUpTime", GunshipCtrlKind::SpinTime, &S::spinUpTime, nullptr},
    {"RotorSpinDnTime", GunshipCtrlKind::SpinTime, &S::spinDnTime, nullptr},
    {"medloopfadeinstart", GunshipCtrlKind::Sound, &S::medFadeInStart, nullptr},
    {"medloopfadeinend", GunshipCtrlKind::Sound, &S::medFadeInEnd, nullptr},
    {"medloopfadeoutstart", GunshipCtrlKind::Sound, &S::medFadeOutStart, nullptr},
    {"medloopfadeoutend", GunshipCtrlKind::Sound, &S::medFadeOutEnd, nullptr},
    {"medlooppitchstart", GunshipCtrlKind::Sound, &S::medPitchStart, nullptr},
    {"medlooppitchend", GunshipCtrlKind::Sound, &S::medPitchEnd, nullptr},
    {"medlooppitchstartp", GunshipCtrlKind::Sound, &S::medPitchStartP, nullptr},
    {"medlooppitchendp", GunshipCtrlKind::Sound, &S::medPitchEndP, nullptr},
    {"crsloopfadeinstart", GunshipCtrlKind::Sound, &S::crsFadeInStart, nullptr},
    {"crsloopfadeinend", GunshipCtrlKind::Sound, &S::crsFadeInEnd, nullptr},
    {"crslooppitchstartp", GunshipCtrlKind::Sound, &S::crsPitchStartP, nullptr},
    {"crslooppitchendp", GunshipCtrlKind::Sound, &S::crsPitchEndP, nullptr},
    {"TAVO_MAX_VERT_SPEED", GunshipCtrlKind::VertSpeed, &S::maxVertSpeed, nullptr},
    {"TAVO_MIN_VERT_SPEED", GunshipCtrlKind::VertSpeed, &S::minVertSpeed, nullptr},
    {"TAVO_MAX_VERT_ACCEL", GunshipCtrlKind::VertAccel, &S::maxVertAccel, nullptr},
    {"TAVO_MAX_FWRD_ACCEL", GunshipCtrlKind::FwrdAccel, &S::maxFwrdAccel, nullptr},
    {"TAVO_MAX_FORWARD", GunshipCtrlKind::Knots, &S::maxForward, nullptr},
    {"TAVO_MIN_FORWARD", GunshipCtrlKind::Knots, &S::minForward, nullptr},
    {"TAVO_MAX_SIDE", GunshipCtrlKind::Side, &S::maxSideRight, nullptr},
    {"TAVO_ALT_ADJST", GunshipCtrlKind::Fixed, &S::altAdjust, nullptr},
    {"TAVO_ALT_TIME", GunshipCtrlKind::AltTime, &S::altTime, nullptr},
    {"TAVO_FDRAG_CONST", GunshipCtrlKind::Float, nullptr, &S::fdragConst},
    {"TAVO_LDRAG_CONST", GunshipCtrlKind::Float, nullptr, &S::ldragConst},
};

// Truncation toward zero that saturates instead of overflowing (a NaN stores 0).
int32_t gunshipCtrlTrunc(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

void gunshipCtrlLog(const char* line) {
    if (gunship_State.log) gunship_State.log(line);
    else util_ErrLog(line);
}

void gunshipCtrlStore(const GunshipCtrlKey& k, double v, int32_t lineNumber) {
    S& s = gunship_State.ctrl;
    switch (k.kind) {
    case GunshipCtrlKind::Fixed: s.*k.field = gunshipCtrlTrunc(v * 65536.0); break;
    case GunshipCtrlKind::Whole: s.*k.field = gunshipCtrlTrunc(v); break;
    case GunshipCtrlKind::SpinTime: {
        const int32_t t = gunshipCtrlTrunc(v);
        if (t <= 0) {
            char text[160];
            std::snprintf(text, sizeof text, "t4ctrl.cfg line %d: %s %d refused (at least 1 second), %d kept",
                          static_cast<int>(lineNumber), k.key, static_cast<int>(t), static_cast<int>(s.*k.field));
            gunshipCtrlLog(text);
            break;
        }
        s.*k.field = t;
        break;
    }
    case GunshipCtrlKind::Sound: s.*k.field = gunshipCtrlTrunc(static_cast<double>(gunshipCtrlTrunc(v)) * 655.0); break;
    case GunshipCtrlKind::VertSpeed: s.*k.field = gunshipCtrlTrunc(v * 21501.0 / 3720.0); break;
    case GunshipCtrlKind::VertAccel: s.*k.field = gunshipCtrlTrunc(v * 167.24973985431842); break;
    case GunshipCtrlKind::FwrdAccel: s.*k.field = gunshipCtrlTrunc(v * 21501.0 / 62.0); break;
    case GunshipCtrlKind::Knots: s.*k.field = gunshipCtrlTrunc(v * 130640076.0 / 223200.0); break;
    case GunshipCtrlKind::Side: {
        const int32_t right = gunshipCtrlTrunc(v * 130640076.0 / 223200.0);
        s.maxSideRight = right;
        s.maxSideLeft = right == INT32_MIN ? INT32_MAX : -right;
        break;
    }
    case GunshipCtrlKind::AltTime: {
        const int32_t t = gunshipCtrlTrunc(v * 62.0);
        s.altTime = t < 1 ? 1 : t;
        break;
    }
    case GunshipCtrlKind::Float: s.*k.floatField = static_cast<float>(v); break;
    }
}

}  // namespace

int32_t gunship_ParseCtrlLine(const TokenLine* line, int32_t lineNumber) {
    if (!line || line->count < 1) return 0;
    for (const GunshipCtrlKey& k : kGunshipCtrlKeys) {
        if (strcasecmp(line->word[0], k.key) != 0) continue;
        gunshipCtrlStore(k, std::strtod(line->word[1], nullptr), lineNumber);
        return 0;
    }
    return 0;
}

void gunship_LoadCtrl() {
    if (gunship_State.ctrlPath) util_ReadTextFileStdio(gunship_State.ctrlPath, gunship_ParseCtrlLine);
}
