/*
 * Carries placements between the game's fixed-point integers and the renderer's floats, and
 * builds, combines and applies float rotations. Conversions renumber axes, flip a sign, rescale
 * and, for matrices, transpose, because fixed matrices act on column vectors and float ones on row
 * vectors. Builders multiply new factors on the right, so the leftmost factor acts on a point
 * first. Quaternions and 3x3 rotations form a separate group until math_Matrix3To4F brings a 3x3
 * rotation into 4x4 form. No function keeps state between calls.
 */
#include "engine/mathf.h"

#include <cmath>

// The renderer's axes in game terms: X = -y, Y = z, Z = x.
static constexpr int kGameAxis[3] = {1, 2, 0};
static constexpr float kAxisSign[3] = {-1.0f, 1.0f, 1.0f};
static constexpr double kFixScale = 65536.0;
static constexpr double kRotScale = 4194304.0;
static constexpr double kDegToRad = 0.017453292519943295;
static constexpr double kRadToDeg = 57.29577951308232;

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
static int32_t truncToInt(double v) {
    if (!(v == v)) return 0;
    // Casting an out-of-range double to int32_t is undefined, so both limits are tested before the
    // cast.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// ---------------------------------------------------------------------------------------------
// Conversions

void math_FixToD3DMatrix(MatrixF* out, const FixMatrix* fix) {
    for (int i = 0; i < 3; ++i) {
        // For example, out->m[0][2] takes -fix->m[0][1]. Rotation elements up to 4.0 in magnitude
        // fit a float's 24-bit mantissa, so they convert exactly.
        for (int j = 0; j < 3; ++j)
            out->m[i][j] =
                kAxisSign[i] * kAxisSign[j] * static_cast<float>(fix->m[kGameAxis[j]][kGameAxis[i]] / kRotScale);
        out->m[i][3] = 0.0f;
        // The translation moves from the last column to the last row. Beyond 256 units (2^24 in
        // 16.16) a float cannot hold every low bit, so distant positions are rounded.
        out->m[3][i] = kAxisSign[i] * static_cast<float>(fix->m[kGameAxis[i]][3] / kFixScale);
    }
    out->m[3][3] = 1.0f;
}

void math_D3DToFixMatrix(FixMatrix* out, const MatrixF* m) {
    for (int i = 0; i < 3; ++i) {
        // Uses the index pairs of math_FixToD3DMatrix with the two sides swapped; the sign factors
        // are their own inverse, so the same product undoes them.
        for (int j = 0; j < 3; ++j)
            out->m[kGameAxis[j]][kGameAxis[i]] = truncToInt(kAxisSign[i] * kAxisSign[j] * m->m[i][j] * kRotScale);
        out->m[kGameAxis[i]][3] = truncToInt(kAxisSign[i] * m->m[3][i] * kFixScale);
        out->m[3][i] = 0;
    }
    out->m[3][3] = 0;
}

// y is widened to double before it is negated, because the negative of INT32_MIN does not fit an
// int32_t. The vector (65536, 131072, 0) becomes (-2, 0, 1).
void math_FixToD3DVector(Vec3F* out, const FixVec* v) {
    *out = {static_cast<float>(-static_cast<double>(v->y) / kFixScale), static_cast<float>(v->z / kFixScale),
            static_cast<float>(v->x / kFixScale)};
}

void math_D3DToFixVector(FixVec* out, const Vec3F* v) {
    *out = {truncToInt(v->z * kFixScale), truncToInt(-v->x * kFixScale), truncToInt(v->y * kFixScale)};
}

// ---------------------------------------------------------------------------------------------
// 4x4 builders and operations

void math_IdentityF(MatrixF* m) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
}

void math_TranslationF(MatrixF* m, float x, float y, float z) {
    math_IdentityF(m);
    m->m[3][0] = x;
    m->m[3][1] = y;
    m->m[3][2] = z;
}

// Identity with elements (p, p) and (q, q) = c, (p, q) = s, (q, p) = -s (indices from 0).
static void planeRotation(MatrixF* m, int p, int q, float c, float s) {
    // A row vector along axis p goes to c along p plus s along q, so a positive angle turns p
    // towards q; swapping p and q reverses the turn.
    math_IdentityF(m);
    m->m[p][p] = c;
    m->m[q][q] = c;
    m->m[p][q] = s;
    m->m[q][p] = -s;
}

void math_RotationXF(MatrixF* m, float radians) { planeRotation(m, 1, 2, std::cos(radians), std::sin(radians)); }
// The plane is (2, 0) rather than (0, 2) to keep the cyclic order of the other two, so a positive
// angle turns Z towards X.
void math_RotationYF(MatrixF* m, float radians) { planeRotation(m, 2, 0, std::cos(radians), std::sin(radians)); }
void math_RotationZF(MatrixF* m, float radians) { planeRotation(m, 0, 1, std::cos(radians), std::sin(radians)); }

void math_YawPitchRollF(MatrixF* m, float yaw, float pitch, float roll) {
    MatrixF z, x, y;
    math_RotationZF(&z, roll);
    math_RotationXF(&x, pitch);
    math_RotationYF(&y, yaw);
    const MatrixF zx = math_MultiplyF(&z, &x);
    *m = math_MultiplyF(&zx, &y);
}

void math_AxisAngleF(MatrixF* m, const Vec3F* axis, float radians) {
    math_IdentityF(m);
    const float len = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
    // The negated test also catches a NaN length; the identity written above is then the result.
    if (!(len > 0.0f)) return;
    const float x = axis->x / len, y = axis->y / len, z = axis->z / len;
    const float c = std::cos(radians), s = std::sin(radians), t = 1.0f - c;
    // Axis (0, 0, 2) normalises to (0, 0, 1), which leaves m[0][1] = s and m[1][0] = -s, just as
    // math_RotationZF does.
    m->m[0][0] = t * x * x + c, m->m[0][1] = t * x * y + s * z, m->m[0][2] = t * x * z - s * y;
    m->m[1][0] = t * x * y - s * z, m->m[1][1] = t * y * y + c, m->m[1][2] = t * y * z + s * x;
    m->m[2][0] = t * x * z + s * y, m->m[2][1] = t * y * z - s * x, m->m[2][2] = t * z * z + c;
}

void math_AxisRotationF(MatrixF* m, int axis, int32_t c, int32_t s) {
    // Axis numbers follow the game's x, y and z, which lie along the renderer's Z, X and Y, so
    // axis 0 turns the X-Y plane.
    static constexpr int kPlane[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    if (axis < 0 || axis > 2) {
        math_IdentityF(m);
        return;
    }
    planeRotation(m, kPlane[axis][0], kPlane[axis][1], static_cast<float>(c / kRotScale),
                  static_cast<float>(s / kRotScale));
}

MatrixF math_MultiplyF(const MatrixF* a, const MatrixF* b) {
    MatrixF out;
    for (int r = 0; r < 4; ++r) {
        // The fourth column is written, not computed, so a perspective column in either factor
        // would be lost. Building the result in a local lets the caller assign it back to a or b.
        for (int c = 0; c < 3; ++c)
            out.m[r][c] =
                a->m[r][0] * b->m[0][c] + a->m[r][1] * b->m[1][c] + a->m[r][2] * b->m[2][c] + a->m[r][3] * b->m[3][c];
        out.m[r][3] = r == 3 ? 1.0f : 0.0f;
    }
    return out;
}

MatrixF math_InvertF(const MatrixF* m) {
    const float(*a)[4] = m->m;
    MatrixF out{};
    out.m[3][3] = 1.0f;
    // These first-row cofactors serve twice: they give the determinant and, divided by it, the
    // first column of the inverse.
    const float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    const float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    const float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    const float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (det == 0.0f) return out;
    const float k = 1.0f / det;
    out.m[0][0] = c00 * k;
    out.m[1][0] = c01 * k;
    out.m[2][0] = c02 * k;
    out.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    out.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    out.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    out.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    out.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    out.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    // Reads the finished 3x3 block, so it must come last: the new translation is -T times the
    // inverse rotation. For a scale of 2 and T = (6, 0, 0) the block holds 0.5 and the row starts
    // with -3.
    for (int c = 0; c < 3; ++c) out.m[3][c] = -(a[3][0] * out.m[0][c] + a[3][1] * out.m[1][c] + a[3][2] * out.m[2][c]);
    return out;
}

// Applies roll, pitch and yaw (each about its axis, skipped when 0) and then the position, to a
// matrix whose last column is (0, 0, 0, 1). Each step is m x (math_AxisRotationF of the angle) and
// then m x (the translation) as math_MultiplyF gives them, worked out only where the factor is not
// an exact one or zero: a turn mixes two columns, the translation moves the last row. Products by
// exact zeros add nothing, and a sum of two terms does not depend on their order, so every value
// is that of the full products.
static void placeObject(MatrixF* m, const PosRecord* pos) {
    static constexpr int kPlane[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    // Each angle sits at the index of its plane, and the loop order is the order in which the
    // turns act on a point; turns about different axes do not commute.
    const int32_t angles[3] = {pos->roll, pos->pitch, pos->yaw};
    for (int axis = 0; axis < 3; ++axis) {
        if (angles[axis] == 0) continue;
        int32_t s, c;
        math_SinCos(static_cast<uint32_t>(angles[axis]), &s, &c);
        // The sine is negated so that positive yaw turns forward towards game +y. At a quarter
        // turn cf = 0 and sf = -1, so row 2 goes from (0, 0, 1) to (-1, 0, 0), and renderer -X is
        // game +y.
        const float cf = static_cast<float>(c / kRotScale), sf = static_cast<float>(-s / kRotScale);
        const int p = kPlane[axis][0], q = kPlane[axis][1];
        // Row 3 is turned too: math_ObjectViewMatrixF arrives with a translation there that must
        // rotate with the rest.
        for (int r = 0; r < 4; ++r) {
            const float ap = m->m[r][p], aq = m->m[r][q];
            m->m[r][p] = ap * cf + aq * -sf;
            m->m[r][q] = ap * sf + aq * cf;
        }
    }
    // Added after the turns, so the position itself is not rotated.
    m->m[3][0] += static_cast<float>(-(pos->y / kFixScale));
    m->m[3][1] += static_cast<float>(pos->z / kFixScale);
    m->m[3][2] += static_cast<float>(pos->x / kFixScale);
}

void math_ObjectMatrixF(MatrixF* m, const PosRecord* pos) {
    math_IdentityF(m);
    placeObject(m, pos);
}

void math_ObjectMatrixScaledF(MatrixF* m, const PosRecord* pos, int32_t scale) {
    math_IdentityF(m);
    // The scale goes in before the turns and the position, so it sizes the object about its own
    // origin and leaves the position unscaled; 0x8000 gives 0.5.
    m->m[0][0] = m->m[1][1] = m->m[2][2] = static_cast<float>(scale / kFixScale);
    placeObject(m, pos);
}

void math_ObjectViewMatrixF(MatrixF* m, const PosRecord* pos) {
    const FixVec position{pos->x, pos->y, pos->z};
    Vec3F p;
    math_FixToD3DVector(&p, &position);
    // Moving the position to the origin first makes it the pivot: the turns leave it there and
    // placeObject then adds it back.
    math_TranslationF(m, -p.x, -p.y, -p.z);
    placeObject(m, pos);
}

static float length3(float x, float y, float z) { return std::sqrt(x * x + y * y + z * z); }

MatrixF math_LookMatrixF(const Vec3F* direction) {
    Vec3F d{0.0f, 0.0f, 0.0f};
    if (float len = length3(direction->x, direction->y, direction->z); len != 0.0f)
        d = {direction->x / len, direction->y / len, direction->z / len};
    Vec3F right{0.0f, 0.0f, 0.0f};
    // This is the cross product of the vertical (0, 1, 0) and d, normalised. A vertical d has no
    // horizontal part, so right stays zero, and up with it.
    if (float h = std::sqrt(d.x * d.x + d.z * d.z); h != 0.0f) right = {d.z / h, 0.0f, -d.x / h};
    Vec3F up{d.y * right.z, d.z * right.x - d.x * right.z, -d.y * right.x};
    if (float len = length3(up.x, up.y, up.z); len != 0.0f) up = {up.x / len, up.y / len, up.z / len};
    else up = {0.0f, 0.0f, 0.0f};
    MatrixF out{};
    // With row vectors, each output component is the point's dot product with one column, so the
    // matrix takes points into the look axes. Direction (0, 0, 5) gives the identity.
    const Vec3F* columns[3] = {&right, &up, &d};
    for (int c = 0; c < 3; ++c) {
        out.m[0][c] = columns[c]->x;
        out.m[1][c] = columns[c]->y;
        out.m[2][c] = columns[c]->z;
    }
    out.m[3][3] = 1.0f;
    return out;
}

void math_TransformPointF(const MatrixF* m, const int32_t p[3], int32_t out[3]) {
    // Results are held here until all three are done, so out may be the same array as p.
    int32_t r[3];
    for (int c = 0; c < 3; ++c)
        r[c] = truncToInt(static_cast<double>(p[0]) * m->m[0][c] + static_cast<double>(p[1]) * m->m[1][c] +
                          static_cast<double>(p[2]) * m->m[2][c] + m->m[3][c] * kFixScale);
    for (int c = 0; c < 3; ++c) out[c] = r[c];
}

void math_TransformVec4F(const MatrixF* m, const Vec3F* p, float out[4]) {
    // The point's fourth component is taken as 1 and the fourth column is applied, so a projection
    // matrix works here; out[3] is its w and no division is done.
    for (int c = 0; c < 4; ++c) out[c] = p->x * m->m[0][c] + p->y * m->m[1][c] + p->z * m->m[2][c] + m->m[3][c];
}

// With row vectors, row r is where the matrix sends unit axis r, and row 3 is where it sends the
// origin.
static void rowOf(const MatrixF* m, int r, Vec3F* out) { *out = {m->m[r][0], m->m[r][1], m->m[r][2]}; }
void math_GetAxisX(const MatrixF* m, Vec3F* out) { rowOf(m, 0, out); }
void math_GetAxisY(const MatrixF* m, Vec3F* out) { rowOf(m, 1, out); }
void math_GetAxisZ(const MatrixF* m, Vec3F* out) { rowOf(m, 2, out); }
void math_GetTranslation(const MatrixF* m, Vec3F* out) { rowOf(m, 3, out); }

// ---------------------------------------------------------------------------------------------
// Quaternions and 3x3 rotations

void math_QuatClear(QuatF* q) { *q = {0.0f, 0.0f, 0.0f, 0.0f}; }

void math_QuatToMatrix(const QuatF* q, Matrix3F* out) {
    // The formula expects a unit quaternion; nothing is normalised here.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = {{1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y),  //
             2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x),  //
             2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)}};
}

void math_MatrixToQuat(const Matrix3F* matrix, QuatF* out) {
    const float* m = matrix->m;
    const float t = m[0] + m[4] + m[8];
    if (t > 0.0f) {
        // For a rotation matrix the trace is 4w^2 - 1, so s is 2|w| and k is 1 / (4|w|). The
        // identity has t = 3, giving s = 2 and w = 1.
        const float s = std::sqrt(t + 1.0f), k = 0.5f / s;
        *out = {(m[5] - m[7]) * k, (m[6] - m[2]) * k, (m[1] - m[3]) * k, s / 2};
        return;
    }
    // Here w may be near 0, so the component with the largest diagonal element is solved first,
    // which keeps the divisor s at 1 or more for a rotation. A half turn about x has diagonal (1,
    // -1, -1), picks 0 and gets x = 1.
    const int pick = m[0] <= m[4] ? (m[8] <= m[4] ? 1 : 2) : (m[8] <= m[0] ? 0 : 2);
    if (pick == 0) {
        const float s = std::sqrt(m[0] - m[4] - m[8] + 1.0f), k = 0.5f / s;
        *out = {s / 2, (m[3] + m[1]) * k, (m[6] + m[2]) * k, (m[5] - m[7]) * k};
    } else if (pick == 1) {
        const float s = std::sqrt(m[4] - m[8] - m[0] + 1.0f), k = 0.5f / s;
        *out = {(m[3] + m[1]) * k, s / 2, (m[7] + m[5]) * k, (m[6] - m[2]) * k};
    } else {
        const float s = std::sqrt(m[8] - m[0] - m[4] + 1.0f), k = 0.5f / s;
        *out = {(m[6] + m[2]) * k, (m[7] + m[5]) * k, s / 2, (m[1] - m[3]) * k};
    }
}

float math_SinLibrary(float x) { return std::sin(x); }

void math_QuatArcOf(const QuatF* a, const QuatF* b, QuatArc* out) {
    float c = a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
    out->sign = 1.0f;
    // q and -q are the same rotation, so a negative dot product means that the other sign of b is
    // nearer; math_QuatSlerpArc applies the sign to b's weight.
    if (c < 0.0f) {
        c = -c;
        out->sign = -1.0f;
    }
    // Taken when c is 0.99 or more, where the sine to divide by becomes small. It also covers a c
    // rounded above 1, which would put a negative number under the root below, and a NaN.
    out->linear = !(1.0f - c > 0.01f);
    if (out->linear) {
        out->theta = out->sinTheta = 0.0f;
        return;
    }
    // sin(acos c) = sqrt(1 - c) sqrt(1 + c), the first factor shared with acos.
    const float root = __builtin_sqrtf(1.0f - c);
    // For c = 0.5 the root is 0.7071, theta 1.0472 and sinTheta 0.8660.
    out->theta = root * math_AcosFactor(c);  // 0 <= c < 0.99 here
    out->sinTheta = root * __builtin_sqrtf(1.0f + c);
}

void math_QuatSlerp(const QuatF* a, const QuatF* b, float t, QuatF* out) {
    QuatArc arc;
    math_QuatArcOf(a, b, &arc);
    math_QuatSlerpArc(a, b, &arc, t, out);
}

void math_Multiply3F(const Matrix3F* a, const Matrix3F* b, Matrix3F* out) {
    // Elements are stored as they are computed while later ones still read a and b, hence the need
    // for a separate out.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out->m[r * 3 + c] = a->m[r * 3] * b->m[c] + a->m[r * 3 + 1] * b->m[3 + c] + a->m[r * 3 + 2] * b->m[6 + c];
}

// In every row, (r_p, r_q) becomes (r_p cos - r_q sin, r_q cos + r_p sin).
static void rotateColumns(Matrix3F* m, int p, int q, double radians) {
    const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    for (int r = 0; r < 3; ++r) {
        float* row = m->m + r * 3;
        const float rp = row[p], rq = row[q];
        row[p] = rp * c - rq * s;
        row[q] = rq * c + rp * s;
    }
}

void math_Matrix3FromEulerDeg(Matrix3F* out, float a, float b, float c) {
    *out = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    // With these negated angles row 2 ends as (cos b sin a, sin b, cos b cos a), from which
    // math_Matrix3ToEulerDeg starts.
    rotateColumns(out, 0, 1, -c * kDegToRad);
    rotateColumns(out, 1, 2, -b * kDegToRad);
    rotateColumns(out, 0, 2, -a * kDegToRad);
}

void math_Matrix3ToEulerDeg(const Matrix3F* matrix, float* a, float* b, float* c) {
    const float* m = matrix->m;
    // Computed even when a is null, because b and c are found by undoing this turn first.
    const float ra = std::atan2(m[6], m[8]);
    if (a) *a = static_cast<float>(ra * kRadToDeg);
    if (!b && !c) return;
    const float sa = std::sin(ra), ca = std::cos(ra);
    // The second argument is the length of (m[6], m[8]), never negative apart from rounding, so b
    // comes back within 90 degrees of zero. An input of b = 100 returns as 80, with a and c half a
    // turn away.
    const float rb = std::atan2(m[7], m[6] * sa + m[8] * ca);
    const float rc = std::atan2(m[3] * ca - m[5] * sa, m[4] * std::cos(rb) - (m[5] * ca + m[3] * sa) * std::sin(rb));
    if (b) *b = static_cast<float>(rb * kRadToDeg);
    if (c) *c = static_cast<float>(rc * kRadToDeg);
}

void math_Transpose3F(const Matrix3F* m, Matrix3F* out) {
    // The copy allows out to be m: writing element 1 in place would destroy the value element 3
    // needs.
    const Matrix3F s = *m;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out->m[r * 3 + c] = s.m[c * 3 + r];
}

void math_Matrix3To4F(const Matrix3F* m, MatrixF* out) {
    math_IdentityF(out);
    // The rotation is transposed on the way: m->m[1] lands in out->m[1][0], so as a row-vector
    // matrix the result turns the opposite way to the 3x3.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out->m[r][c] = m->m[c * 3 + r];
}
