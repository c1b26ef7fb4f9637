// Float matrices at the renderer boundary, quaternions and 3x3 rotations.
//
// Float matrices are row-major and used with row vectors (v' = v M, translation in row 4), in the
// renderer's axes: X = -y, Y = z, Z = x of the game frame, lengths divided by 65536.
#pragma once

#include <cstdint>

#include "engine/math.h"

struct MatrixF {
    float m[4][4];  // m[r][c] is element (r + 1, c + 1)
};
struct Matrix3F {
    float m[9];  // row-major
};
struct Vec3F {
    float x, y, z;
};
struct QuatF {
    float x, y, z, w;
};

void math_FixToD3DMatrix(MatrixF* out, const FixMatrix* fix);
// Words 12 to 15 of the result are 0; elements are truncated toward zero.
void math_D3DToFixMatrix(FixMatrix* out, const MatrixF* m);
void math_FixToD3DVector(Vec3F* out, const FixVec* v);
void math_D3DToFixVector(FixVec* out, const Vec3F* v);

void math_IdentityF(MatrixF* m);
void math_TranslationF(MatrixF* m, float x, float y, float z);
void math_RotationXF(MatrixF* m, float radians);
void math_RotationYF(MatrixF* m, float radians);
void math_RotationZF(MatrixF* m, float radians);
// Roll about z, then pitch about x, then yaw about y (radians): Rz Rx Ry for row vectors.
void math_YawPitchRollF(MatrixF* m, float yaw, float pitch, float roll);
// Rotation by `radians` about an axis (normalised here; a zero axis gives the identity), turning
// the same way as the single-axis rotations above.
void math_AxisAngleF(MatrixF* m, const Vec3F* axis, float radians);
// From a 10.22 cosine and sine: axis 0, 1 or 2; any other axis gives the identity.
void math_AxisRotationF(MatrixF* m, int axis, int32_t c, int32_t s);
// a b for affine matrices (fourth column (0, 0, 0, 1)).
MatrixF math_MultiplyF(const MatrixF* a, const MatrixF* b);
// Inverse of an affine matrix; a singular one gives a zero rotation and translation.
MatrixF math_InvertF(const MatrixF* m);
// The placement as a float matrix (the float twin of math_MatrixFromPosition).
void math_ObjectMatrixF(MatrixF* m, const PosRecord* pos);
void math_ObjectMatrixScaledF(MatrixF* m, const PosRecord* pos, int32_t scale);
// The placement's rotation about its own position.
void math_ObjectViewMatrixF(MatrixF* m, const PosRecord* pos);
// Columns right, up and the normalised direction.
MatrixF math_LookMatrixF(const Vec3F* direction);
// A 16.16 point through the matrix (its translation row taken as 16.16), truncated toward zero.
void math_TransformPointF(const MatrixF* m, const int32_t p[3], int32_t out[3]);
void math_TransformVec4F(const MatrixF* m, const Vec3F* p, float out[4]);
void math_GetAxisX(const MatrixF* m, Vec3F* out);
void math_GetAxisY(const MatrixF* m, Vec3F* out);
void math_GetAxisZ(const MatrixF* m, Vec3F* out);
void math_GetTranslation(const MatrixF* m, Vec3F* out);

// All four components 0 (which math_QuatToMatrix turns into the identity).
void math_QuatClear(QuatF* q);
void math_QuatToMatrix(const QuatF* q, Matrix3F* out);
void math_MatrixToQuat(const Matrix3F* m, QuatF* out);
// From a (t = 0) to b (t = 1) along the shorter arc; nearly equal rotations blend linearly.
void math_QuatSlerp(const QuatF* a, const QuatF* b, float t, QuatF* out);
// The part of a slerp that depends only on its two ends, worked out once for many values of t;
// math_QuatSlerpArc with it gives exactly what math_QuatSlerp gives.
struct QuatArc {
    float sign;  // -1 when the ends lie on opposite hemispheres
    float theta;
    float sinTheta;
    int32_t linear;  // nearly equal ends: blend linearly
};
void math_QuatArcOf(const QuatF* a, const QuatF* b, QuatArc* out);
inline void math_QuatSlerpArc(const QuatF* a, const QuatF* b, const QuatArc* arc, float t, QuatF* out);

// sin and acos over the ranges slerps use, by polynomials: pose evaluation calls them for every
// bone of every frame, so they are inline and give the same bits on every machine. sin outside
// +-pi/2 hands over to the library.
float math_SinLibrary(float x);
// The polynomials alone, for a float or for lanes of floats (the compiler's vector types), in
// pairs of terms so that their products do not wait on each other.
// sin x = x P(x^2): the series to x^13 (its remainder for |x| <= pi/2 is below 1e-9); worked in
// floats, within 2e-7 of sin x relative.
template <typename F>
inline F math_SinSeries(F x) {
    const F y = x * x, y2 = y * y, y4 = y2 * y2;
    const F low = (1.0f + y * (-1.0f / 6.0f)) + y2 * (1.0f / 120.0f + y * (-1.0f / 5040.0f));
    const F high = (1.0f / 362880.0f + y * (-1.0f / 39916800.0f)) + y2 * (1.0f / 6227020800.0f);
    return x * (low + y4 * high);
}
// acos x = sqrt(1 - x) P(x) for 0 <= x <= 1, P of degree 7; worked in floats, within 4e-7 of acos x.
template <typename F>
inline F math_AcosFactor(F x) {
    const F x2 = x * x, x4 = x2 * x2;
    const F low = (1.5707963050f + x * -0.2145988016f) + x2 * (0.0889789874f + x * -0.0501743046f);
    const F high = (0.0308918810f + x * -0.0170881256f) + x2 * (0.0066700901f + x * -0.0012624911f);
    return low + x4 * high;
}
inline float math_SinQuarterTurn(float x) {
    if (!(x >= -1.5707964f && x <= 1.5707964f)) return math_SinLibrary(x);
    return math_SinSeries(x);
}
inline void math_QuatSlerpArc(const QuatF* a, const QuatF* b, const QuatArc* arc, float t, QuatF* out) {
    float k0 = 1.0f - t, k1 = t;
    if (!arc->linear) {
        const float inv = 1.0f / arc->sinTheta;
        k0 = math_SinQuarterTurn((1.0f - t) * arc->theta) * inv;
        k1 = math_SinQuarterTurn(t * arc->theta) * inv;
    }
    k1 *= arc->sign;
    *out = {k0 * a->x + k1 * b->x, k0 * a->y + k1 * b->y, k0 * a->z + k1 * b->z, k0 * a->w + k1 * b->w};
}
// out = a b; out must be a third matrix.
void math_Multiply3F(const Matrix3F* a, const Matrix3F* b, Matrix3F* out);
void math_Matrix3FromEulerDeg(Matrix3F* out, float a, float b, float c);
// Any out may be null; b and c are computed only when asked for.
void math_Matrix3ToEulerDeg(const Matrix3F* m, float* a, float* b, float* c);
// out may be m.
void math_Transpose3F(const Matrix3F* m, Matrix3F* out);
void math_Matrix3To4F(const Matrix3F* m, MatrixF* out);
