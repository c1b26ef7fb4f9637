/*
 * Checks the float side of the maths: the change between the game's fixed-point axes and
 * Direct3D's, the matrix builders, and the quaternion and 3x3 helpers. Float matrices act on row
 * vectors, with the translation in row 3, so a conversion transposes as well as renaming axes. The
 * object matrices are compared with the fixed-point placement sent through that conversion, which
 * makes the conversion test the base for them. Values that binary fractions hold exactly are
 * compared for equality, and the others within a tolerance.
 */
#include "engine/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// The fixed-point placements used for comparison take their sines from this table, so it has to be
// filled first.
struct MathFTest : ::testing::Test {
    void SetUp() override { math_InitSinTable(); }
};

void expectNear(const MatrixF& a, const MatrixF& b, float tolerance) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << c;
}

// Direct3D's x is the game's -y, its y is the game's z and its z is the game's x, so T = (1, 2, 3)
// becomes (-2, 3, 1). The nine rotation cells are different multiples of 1/16, which floats hold
// exactly, so a swapped cell or a lost sign shows up.
TEST_F(MathFTest, FixToD3DFollowsTheAxisMap) {
    FixMatrix fix{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) fix.m[r][c] = (r * 3 + c + 1) * (kRotOne / 16);  // R_rc = (3r + c + 1) / 16
        fix.m[r][3] = (r + 1) * kFixOne;                                             // T = (1, 2, 3)
    }
    MatrixF d;
    math_FixToD3DMatrix(&d, &fix);
    auto R = [](int r, int c) { return (r * 3 + c + 1) / 16.0f; };
    const float expect[4][4] = {
        {R(1, 1), -R(2, 1), -R(0, 1), 0},
        {-R(1, 2), R(2, 2), R(0, 2), 0},
        {-R(1, 0), R(2, 0), R(0, 0), 0},
        {-2, 3, 1, 1},
    };
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expect[r][c], d.m[r][c]) << r << c;

    FixMatrix back;
    math_D3DToFixMatrix(&back, &d);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(fix.m[r][c], back.m[r][c]) << r << c;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(0, back.m[3][c]);
}

TEST_F(MathFTest, VectorConversions) {
    const FixVec v{kFixOne, -2 * kFixOne, kFixOne / 2};
    Vec3F d;
    math_FixToD3DVector(&d, &v);
    EXPECT_EQ(2.0f, d.x);
    EXPECT_EQ(0.5f, d.y);
    EXPECT_EQ(1.0f, d.z);
    FixVec back;
    math_D3DToFixVector(&back, &d);
    EXPECT_EQ(v.x, back.x);
    EXPECT_EQ(v.y, back.y);
    EXPECT_EQ(v.z, back.z);
    const Vec3F huge{1e20f, 0, 0};
    math_D3DToFixVector(&back, &huge);  // saturates instead of overflowing
    // Direct3D's x goes to minus y, so a huge positive x ends at the negative limit.
    EXPECT_EQ(INT32_MIN, back.y);
}

TEST_F(MathFTest, ObjectMatrixMatchesTheFixedPointPlacement) {
    std::mt19937 rng(5);
    for (int i = 0; i < 50; ++i) {
        // The positions reach 256 units and the angles cover the full turn, negative values
        // included.
        const PosRecord pos{static_cast<int32_t>(rng() % 0x1000000),
                            -static_cast<int32_t>(rng() % 0x1000000),
                            static_cast<int32_t>(rng() % 0x100000),
                            static_cast<int32_t>(rng()),
                            static_cast<int32_t>(rng()),
                            static_cast<int32_t>(rng())};
        FixMatrix fix;
        math_MatrixFromPosition(&fix, &pos);
        MatrixF expect, got;
        math_FixToD3DMatrix(&expect, &fix);
        math_ObjectMatrixF(&got, &pos);
        expectNear(expect, got, 2e-4f);

        // The view form rotates about the placement's own position, which stays where it is.
        math_ObjectViewMatrixF(&got, &pos);
        const FixVec position{pos.x, pos.y, pos.z};
        Vec3F p;
        math_FixToD3DVector(&p, &position);
        float moved[4];
        math_TransformVec4F(&got, &p, moved);
        // The tolerance is wider than for the cells because a small rotation error is multiplied
        // by coordinates of up to 256.
        EXPECT_NEAR(p.x, moved[0], 2e-3f);
        EXPECT_NEAR(p.y, moved[1], 2e-3f);
        EXPECT_NEAR(p.z, moved[2], 2e-3f);
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) EXPECT_NEAR(expect.m[r][c], got.m[r][c], 2e-4f);
    }
    const PosRecord still{0, 0, 0, 0, 0, 0};
    MatrixF scaled;
    math_ObjectMatrixScaledF(&scaled, &still, 3 * kFixOne);
    EXPECT_EQ(3.0f, scaled.m[0][0]);
    EXPECT_EQ(3.0f, scaled.m[2][2]);
    // The scale must leave the corner cell alone, or the homogeneous w would be scaled too.
    EXPECT_EQ(1.0f, scaled.m[3][3]);
}

TEST_F(MathFTest, BuildersMultiplyAndInvert) {
    MatrixF x, y, z, t;
    math_RotationXF(&x, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(1.0f, x.m[1][2], 1e-6f);
    EXPECT_NEAR(-1.0f, x.m[2][1], 1e-6f);
    math_RotationYF(&y, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(-1.0f, y.m[0][2], 1e-6f);
    EXPECT_NEAR(1.0f, y.m[2][0], 1e-6f);
    math_RotationZF(&z, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(1.0f, z.m[0][1], 1e-6f);
    EXPECT_NEAR(-1.0f, z.m[1][0], 1e-6f);
    math_TranslationF(&t, 1, 2, 3);

    MatrixF a = math_MultiplyF(&x, &y);
    a = math_MultiplyF(&a, &z);
    a = math_MultiplyF(&a, &t);
    // The inverse covers the translation as well, unlike math_InvertRigidFix, so the product must
    // match the identity in all sixteen cells.
    const MatrixF inverse = math_InvertF(&a);
    MatrixF identity;
    math_IdentityF(&identity);
    expectNear(identity, math_MultiplyF(&a, &inverse), 1e-5f);

    // A matrix with no inverse raises no error: a caller sees only a result with zero on the
    // diagonal and one in the corner.
    MatrixF singular{};
    const MatrixF none = math_InvertF(&singular);
    EXPECT_EQ(0.0f, none.m[0][0]);
    EXPECT_EQ(1.0f, none.m[3][3]);

    MatrixF axis;
    // The arguments are a cosine and a sine in kRotOne units, here 0.5 and 0.25. They belong to no
    // real angle but are exact in float, so each cell can be compared for equality.
    math_AxisRotationF(&axis, 2, kRotOne / 2, kRotOne / 4);
    EXPECT_EQ(0.5f, axis.m[0][0]);
    EXPECT_EQ(-0.25f, axis.m[0][2]);
    EXPECT_EQ(0.25f, axis.m[2][0]);
    // An unknown axis gives the identity here, whereas math_AxisRotationFix falls back to axis 2.
    math_AxisRotationF(&axis, 5, kRotOne / 2, kRotOne / 4);
    expectNear(identity, axis, 0);

    const int32_t p[3] = {kFixOne, 0, -kFixOne};
    int32_t out[3];
    // The point stays in fixed point and its axes are not renamed: (1, 0, -1) + (1, 2, 3) = (2, 2,
    // 2).
    math_TransformPointF(&t, p, out);
    EXPECT_EQ(2 * kFixOne, out[0]);
    EXPECT_EQ(2 * kFixOne, out[1]);
    EXPECT_EQ(2 * kFixOne, out[2]);
    float v4[4];
    const Vec3F one{1, 1, 1};
    math_TransformVec4F(&t, &one, v4);
    EXPECT_EQ(2.0f, v4[0]);
    EXPECT_EQ(4.0f, v4[2]);
    EXPECT_EQ(1.0f, v4[3]);
    Vec3F row;
    math_GetTranslation(&t, &row);
    EXPECT_EQ(3.0f, row.z);
    math_GetAxisY(&z, &row);
    EXPECT_NEAR(-1.0f, row.x, 1e-6f);
}

TEST_F(MathFTest, LookMatrix) {
    const Vec3F ahead{0, 0, 5};
    const MatrixF look = math_LookMatrixF(&ahead);
    const float expect[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(expect[r][c], look.m[r][c], 1e-6f);

    // Looking straight up leaves no sideways direction, since the view line is parallel to the up
    // axis. The first two columns come out zero and only the third, the view direction, is filled,
    // so the result is not a rotation. A zero direction must not cause a division by zero either.
    const Vec3F up{0, 1, 0};
    const MatrixF straightUp = math_LookMatrixF(&up);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(0.0f, straightUp.m[r][0]);
        EXPECT_EQ(0.0f, straightUp.m[r][1]);
    }
    EXPECT_EQ(1.0f, straightUp.m[1][2]);
    const Vec3F zero{0, 0, 0};
    EXPECT_EQ(0.0f, math_LookMatrixF(&zero).m[2][2]);
}

TEST_F(MathFTest, QuaternionsAndMatrices) {
    QuatF q;
    // The cleared quaternion is all zeros, not the identity rotation, yet it converts to the
    // identity matrix. Converting back gives w = 1, so the cleared state doesn't survive a round
    // trip.
    math_QuatClear(&q);
    EXPECT_EQ(0.0f, q.w);
    Matrix3F m;
    math_QuatToMatrix(&q, &m);
    const Matrix3F identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(identity.m[i], m.m[i]);
    math_MatrixToQuat(&identity, &q);
    EXPECT_EQ(1.0f, q.w);
    EXPECT_EQ(0.0f, q.x);

    // The trace is -1, which makes w zero, so x, y and z can't be found by dividing by w. The
    // conversion has to start from the largest diagonal cell.
    const Matrix3F halfTurnX{{1, 0, 0, 0, -1, 0, 0, 0, -1}};
    math_MatrixToQuat(&halfTurnX, &q);
    EXPECT_EQ(1.0f, q.x);
    EXPECT_EQ(0.0f, q.w);

    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(-1, 1);
    for (int i = 0; i < 100; ++i) {
        QuatF r{u(rng), u(rng), u(rng), u(rng)};
        const float n = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z + r.w * r.w);
        r = {r.x / n, r.y / n, r.z / n, r.w / n};
        math_QuatToMatrix(&r, &m);
        QuatF back;
        math_MatrixToQuat(&m, &back);
        // A quaternion and its negative stand for the same rotation, so the result is turned to
        // the side of the original before comparing.
        const float sign = back.x * r.x + back.y * r.y + back.z * r.z + back.w * r.w < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(r.x, sign * back.x, 1e-4f);
        EXPECT_NEAR(r.w, sign * back.w, 1e-4f);
    }
}

TEST_F(MathFTest, SlerpBranches) {
    const QuatF a{0.0f, 0.0f, std::sin(0.3f), std::cos(0.3f)};
    const QuatF minusA{-a.x, -a.y, -a.z, -a.w};
    QuatF out;
    // Both ends are the same rotation, so the angle between them is zero and a division by its
    // sine must be avoided. For minusA the dot product is -1, and the blend has to flip one end
    // instead of passing through zero.
    for (const QuatF* b : {&a, &minusA}) {
        math_QuatSlerp(&a, b, 0.7f, &out);
        EXPECT_NEAR(a.z, out.z, 1e-6f);
        EXPECT_NEAR(a.w, out.w, 1e-6f);
    }
    const QuatF identity{0, 0, 0, 1};
    const QuatF quarter{0, 0, std::sin(static_cast<float>(M_PI / 4)), std::cos(static_cast<float>(M_PI / 4))};
    // Halfway to a quarter turn is 45 degrees, whose half angle is pi / 8. The dot product here is
    // 0.707, far enough from 1 for the spherical blend; a linear one would give z = 0.354 instead
    // of 0.383.
    math_QuatSlerp(&identity, &quarter, 0.5f, &out);
    EXPECT_NEAR(std::sin(static_cast<float>(M_PI / 8)), out.z, 1e-6f);
    EXPECT_NEAR(std::cos(static_cast<float>(M_PI / 8)), out.w, 1e-6f);
    // Nearly equal rotations blend linearly, unnormalised.
    const QuatF near{0.1f, 0, 0, 0.995f};
    math_QuatSlerp(&identity, &near, 0.5f, &out);
    EXPECT_FLOAT_EQ(0.05f, out.x);
    EXPECT_FLOAT_EQ(0.9975f, out.w);
}

TEST_F(MathFTest, ThreeByThreeHelpersAndEulerAngles) {
    Matrix3F m, back, product;
    math_Matrix3FromEulerDeg(&m, 30, -20, 45);
    float a = 0, b = 0, c = 0;
    math_Matrix3ToEulerDeg(&m, &a, &b, &c);
    EXPECT_NEAR(30, a, 1e-3);
    EXPECT_NEAR(-20, b, 1e-3);
    EXPECT_NEAR(45, c, 1e-3);
    float only = 0;
    // Null outputs are skipped, so a caller may ask for one angle alone.
    math_Matrix3ToEulerDeg(&m, &only, nullptr, nullptr);
    EXPECT_EQ(a, only);

    math_Transpose3F(&m, &back);
    math_Multiply3F(&m, &back, &product);
    // For a rotation the transpose is the inverse; indices 0, 4 and 8 are the diagonal.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(i % 4 == 0 ? 1.0f : 0.0f, product.m[i], 1e-6f);
    Matrix3F inPlace = m;
    math_Transpose3F(&inPlace, &inPlace);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(back.m[i], inPlace.m[i]);

    MatrixF four;
    math_Matrix3To4F(&m, &four);
    // Widening also transposes: element 1 goes to row 1, column 0, and element 3 to row 0, column
    // 1.
    EXPECT_EQ(m.m[1], four.m[1][0]);
    EXPECT_EQ(m.m[3], four.m[0][1]);
    EXPECT_EQ(0.0f, four.m[3][0]);
    EXPECT_EQ(1.0f, four.m[3][3]);
}

}  // namespace
