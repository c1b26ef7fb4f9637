/*
 * Turns a camera into a frustum record, then culls and projects bounding spheres against it.
 * view_SetupFrustum derives the planes, the focal length and both matrices. view_SetCurrent runs
 * it on the shared view_State.current, the record view_TestCurrent reads, so a setup has to come
 * before a test. The sphere test writes back as well: its result goes into the frustum and, for a
 * projected sphere, the caller's point is overwritten.
 */
#include "terrain/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "terrain/env.h"

ViewState view_State;

// Copies the whole record, last test result included, and leaves currentValid as it was.
void view_SetFrustum(const ViewFrustum& frustum) { view_State.current = frustum; }

void view_Reset() { view_State = ViewState{}; }
void view_SetWeatherShake(int32_t amount) { view_State.weatherShake = amount; }

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr double kRot = 4194304.0;  // 2^22

int32_t sat(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Signed distance of a camera-space point from a plane.
int64_t planeDistance(const ViewPlane& pl, const FixVec& p) {
    // A 16.16 coordinate times a 10.22 normal carries 38 fraction bits; the shift by 22 brings
    // each term back to 16.16, the unit of the plane's distance.
    return ((int64_t(pl.normal[0]) * p.x) >> 22) + ((int64_t(pl.normal[1]) * p.y) >> 22) +
           ((int64_t(pl.normal[2]) * p.z) >> 22) - pl.distance;
}
}  // namespace

void view_SetupFrustum(ViewFrustum* f, const ViewCamera* c) {
    const double half = double(c->fov >> 1) * kPi / (180.0 * 65536.0);
    const int32_t w = c->right - c->left + 1;
    const double t = std::tan(half);
    // Half the width over the tangent of the half angle, rounded: 640 pixels at 90 degrees give
    // 320. A zero angle gives 0 instead of a division by zero.
    const int32_t focal = t != 0 ? sat(int64_t(w * 0.5 / t + 0.5)) : 0;
    const int32_t ch = int32_t(std::cos(half) * kRot), sh = int32_t(std::sin(half) * kRot);
    // Half the pixel height, rounded up: rows 0 to 479 give 240. With a focal length of 320 the
    // vertical half angle is then atan(0.75), about 36.9 degrees.
    const int32_t e = (c->bottom - c->top + 2) >> 1;
    const double v = std::atan2(focal != 0 ? double(e) / focal : 0.0, 1.0);
    const int32_t cv = int32_t(std::cos(v) * kRot), sv = int32_t(std::sin(v) * kRot);

    // The normals point into the view, so a negative distance is outside. The near plane lies 2048
    // / 65536 = 1/32 unit ahead; the other four pass through the eye and have distance 0.
    f->planes[0] = {{0x400000, 0, 0}, 2048};
    f->planes[1] = {{sh, -ch, 0}, 0};
    f->planes[2] = {{sh, ch, 0}, 0};
    f->planes[3] = {{sv, 0, -cv}, 0};
    f->planes[4] = {{sv, 0, cv}, 0};

    f->focal = focal;
    f->width = w;
    f->height = c->bottom - c->top + 1;
    f->centre_x = (w >> 1) + c->left;
    f->centre_y = (f->height >> 1) + c->top;
    // The shift is done unsigned so that a negative centre keeps its bits without a signed
    // overflow.
    f->centre_x16 = int32_t(uint32_t(f->centre_x) << 16);
    f->centre_y16 = int32_t(uint32_t(f->centre_y) << 16);
    f->tag = c->tag;
    f->position[0] = c->x, f->position[1] = c->y, f->position[2] = c->z;
    f->yaw = c->yaw, f->pitch = c->pitch, f->roll = c->roll;
    f->viewport_width = c->viewport_width, f->viewport_height = c->viewport_height;
    f->left = c->left, f->top = c->top, f->right = c->right, f->bottom = c->bottom;
    f->fov = c->fov;
    math_SinCos(c->yaw, &f->sin_yaw, &f->cos_yaw);
    math_SinCos(c->pitch, &f->sin_pitch, &f->cos_pitch);
    math_SinCos(c->roll, &f->sin_roll, &f->cos_roll);

    // The eye is moved to the origin before the turns by yaw, pitch and roll; another order gives
    // another matrix. Each product goes through tmp because m is one of its inputs.
    FixMatrix m, step, tmp;
    math_IdentityFix(&m);
    math_TranslationFix(&step, -c->x, -c->y, -c->z);
    math_MultiplyFix(&step, &m, &tmp), m = tmp;
    math_AxisRotationFix(&step, 2, f->cos_yaw, -f->sin_yaw);
    math_MultiplyFix(&step, &m, &tmp), m = tmp;
    math_AxisRotationFix(&step, 1, f->cos_pitch, -f->sin_pitch);
    math_MultiplyFix(&step, &m, &tmp), m = tmp;
    math_AxisRotationFix(&step, 0, f->cos_roll, -f->sin_roll);
    math_MultiplyFix(&step, &m, &tmp), m = tmp;
    f->view = m;

    // The float copy uses other axes: its x, y, z are the fixed-point -y, z, x, in whole units.
    // That is why the negated eye reads (y, -z, -x) here.
    MatrixF fm, s;
    math_IdentityF(&fm);
    math_TranslationF(&s, float(c->y / 65536.0), float(-c->z / 65536.0), float(-c->x / 65536.0));
    fm = math_MultiplyF(&fm, &s);
    math_AxisRotationF(&s, 2, f->cos_yaw, f->sin_yaw);
    fm = math_MultiplyF(&fm, &s);
    math_AxisRotationF(&s, 1, f->cos_pitch, f->sin_pitch);
    fm = math_MultiplyF(&fm, &s);
    math_AxisRotationF(&s, 0, f->cos_roll, f->sin_roll);
    fm = math_MultiplyF(&fm, &s);
    f->float_matrix = fm;

    // The inverse holds the camera's axes and eye in world space, from which the world-space
    // planes are built. Their order differs from planes[]: left, right, top, bottom, and last the
    // forward plane through the eye.
    const MatrixF g = math_InvertF(&fm);
    Vec3F eye;
    math_GetTranslation(&g, &eye);
    const float X[3] = {g.m[0][0], g.m[0][1], g.m[0][2]}, Y[3] = {g.m[1][0], g.m[1][1], g.m[1][2]},
                Z[3] = {g.m[2][0], g.m[2][1], g.m[2][2]};
    const float ch_f = float(std::cos(half)), sh_f = float(std::sin(half)), cv_f = float(std::cos(v)),
                sv_f = float(std::sin(v));
    const float weights[5][3] = {{ch_f, 0, sh_f}, {-ch_f, 0, sh_f}, {0, -cv_f, sv_f}, {0, cv_f, sv_f}, {0, 0, 1}};
    for (int i = 0; i < 5; ++i) {
        float* pl = f->float_planes[i];
        for (int k = 0; k < 3; ++k) pl[k] = weights[i][0] * X[k] + weights[i][1] * Y[k] + weights[i][2] * Z[k];
        pl[3] = -(pl[0] * eye.x + pl[1] * eye.y + pl[2] * eye.z);
    }
}

void view_SetCurrent(const ViewCamera* camera) {
    view_SetupFrustum(&view_State.current, camera);
    view_State.currentValid = 1;
}

int32_t view_TestSphere(ViewFrustum* f, FixVec* p, int32_t r) {
    // Set first so that the early returns leave "outside" in the record; they leave
    // projected_radius and the point untouched.
    f->result = 1;
    const int64_t e = planeDistance(f->planes[0], *p);
    if (e < -int64_t(r) || e - r > env_State.viewdistance) return 1;
    // 0x12000 is 1.125 in 16.16, so a plane counts as crossed from an eighth of the radius further
    // in: a sphere of radius 8 at distance 8.5 is still flagged.
    const int64_t big = (int64_t(r) * 0x12000) >> 16;
    int32_t flags = e <= big ? 2 : 0;
    static const int32_t kBits[4] = {4, 8, 0x10, 0x20};
    for (int i = 0; i < 4; ++i) {
        const int64_t s = planeDistance(f->planes[1 + i], *p);
        if (s < -int64_t(r)) return 1;
        if (s <= big) flags |= kBits[i];
    }
    // With the eye's depth inside the radius no projection is made and the point stays in camera
    // space. The value 62 is all five crossing flags together.
    if (p->x < r) {
        f->result = kViewSphereAtEye;
        f->projected_radius = 0x10000000;
        return kViewSphereAtEye;
    }
    // p.x > 0 here; the factor is kept wide, as a depth near the eye makes it large.
    using Wide = __int128;
    // 16.16 pixels per unit at this depth: depth 16.0 and focal 320 give 4096 * 320, which is
    // 20.0, so a radius of 1.0 covers 20 pixels.
    const Wide k = Wide((int64_t(1) << 32) / p->x) * f->focal;
    auto clamp32 = [](Wide v) { return int32_t(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); };
    f->projected_radius = clamp32((k * r) >> 16);
    f->result = flags;
    const int32_t depth = p->x;
    // The order matters: each line reads the coordinate that the next one overwrites, and the
    // depth was saved beforehand.
    p->x = clamp32(Wide(f->centre_x16) - ((Wide(p->y) * k) >> 16));
    p->y = clamp32(Wide(f->centre_y16) - ((Wide(p->z) * k) >> 16));
    p->z = depth;
    return flags;
}

int32_t view_TestCurrent(FixVec* point, int32_t radius) { return view_TestSphere(&view_State.current, point, radius); }
