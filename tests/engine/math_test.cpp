/*
 * Pins the fixed-point maths to exact integers where the rounding is part of the contract, and to
 * tolerances where a result passes through several roundings. Lengths have 16 fraction bits,
 * angles are 32-bit fractions of a turn that wrap, and rotation cells count 4194304 as one.
 * Matrices act on column vectors, with the translation in column 3. The fixture fills the sine
 * table before each test, and the matrix tests build most of their inputs through placement(). The
 * random generators keep their state between calls, so a test that expects particular numbers
 * seeds them first.
 */
#include "engine/math.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

struct MathTest : ::testing::Test {
    void SetUp() override { math_InitSinTable(); }
};

TEST_F(MathTest, PosRecordAndFixMatrixLayouts) {
    // Game object records embed these word for word.
    EXPECT_EQ(24u, sizeof(PosRecord));
    EXPECT_EQ(64u, sizeof(FixMatrix));
}

TEST_F(MathTest, SineTableTellingEntries) {
    // There are 1024 steps to a turn and values are truncated: entry 1 is sin(2 pi / 1024) *
    // 4194304 = 25735.8, stored as 25735. Entry 1280 repeats entry 256, so the table reaches at
    // least a quarter turn past the full one, as far as a cosine read at the sine's index + 256
    // would go.
    const struct {
        int index;
        int32_t value;
    } cases[] = {{0, 0},   {1, 25735},      {128, 2965820}, {255, 4194225}, {256, 4194304},
                 {512, 0}, {768, -4194304}, {1024, 0},      {1280, 4194304}};
    for (const auto& c : cases) EXPECT_EQ(c.value, math_SinTable()[c.index]) << c.index;
}

TEST_F(MathTest, SinCosInterpolatesAndFastTakesTheNearestEntry) {
    // One table step is 0x00400000 of angle. Interpolation rounds down, not towards zero: half a
    // step above 0 is 12867.5 and gives 12867, while half a step below is -12867.5 and gives
    // -12868. The fast form adds half a step before picking the entry, so 0xFFE00000 overflows to
    // entry 0 and 0xFFDFFFFF still lands on entry 1023.
    const struct {
        uint32_t angle;
        int32_t sine, cosine;          // interpolated
        int32_t fastSine, fastCosine;  // nearest entry
    } cases[] = {
        {0, 0, 4194304, 0, 4194304},
        {0x40000000u, 4194304, 0, 4194304, 0},
        {0x20000000u, 2965820, 2965820, 2965820, 2965820},
        {0x00200000u, 12867, 4194264, 25735, 4194225},  // half a step rounds up to entry 1
        {0x001FFFFFu, 12867, 4194264, 0, 4194304},
        {0xFFFFFFFFu, -1, 4194303, 0, 4194304},  // wraps to entry 0
        {0xFFE00000u, -12868, 4194264, 0, 4194304},
        {0xFFDFFFFFu, -12868, 4194264, -25735, 4194225},
    };
    for (const auto& c : cases) {
        int32_t s, co;
        math_SinCos(c.angle, &s, &co);
        EXPECT_EQ(c.sine, s) << std::hex << c.angle;
        EXPECT_EQ(c.cosine, co) << std::hex << c.angle;
        math_SinCosFast(c.angle, &s, &co);
        EXPECT_EQ(c.fastSine, s) << std::hex << c.angle;
        EXPECT_EQ(c.fastCosine, co) << std::hex << c.angle;
    }
}

// A negative angle comes out as its two's complement, so minus a quarter turn is three quarters.
// NaN needs a defined answer because converting it straight to an integer is undefined in C++.
TEST_F(MathTest, RadiansToAngleTruncatesAndWraps) {
    EXPECT_EQ(0x40000000u, math_RadiansToAngle(M_PI / 2));
    EXPECT_EQ(0xC0000000u, math_RadiansToAngle(-M_PI / 2));
    EXPECT_EQ(0u, math_RadiansToAngle(NAN));
}

TEST_F(MathTest, FastDistanceIgnoresArgumentOrder) {
    int32_t v[3] = {3, 4, 0};
    // next_permutation visits all six orders only when it starts from the sorted one.
    std::sort(v, v + 3);
    do EXPECT_EQ(5, math_FastDistance(v[0], v[1], v[2]));
    while (std::next_permutation(v, v + 3));
    // The estimate is the largest + 11/32 of the middle + 1/4 of the smallest, each term
    // truncated: 100 + 17 + 5 = 122. The 3, 4, 0 case gives 4 + (33 >> 5) + 0 = 5.
    EXPECT_EQ(100 + (50 * 11 >> 5) + (20 >> 2), math_FastDistance(20, 100, 50));
}

TEST_F(MathTest, RandomGeneratorsStepIndependently) {
    const uint32_t fromZero[] = {1, 32785, 33041, 45341, 45725};
    math_SeedRand1(0);
    for (uint32_t v : fromZero) EXPECT_EQ(v, math_Rand1());
    // Generator 3 is untouched by the others and their seeds.
    const uint32_t third = math_Rand3();
    math_SeedRand1(kRand1MissionSeed);
    math_SeedRand4(kRand4MissionSeed);
    math_SeedRand2(kRand2MissionSeed);
    math_Rand2();
    math_Rand4();
    math_SeedRand1(0);
    EXPECT_EQ(1u, math_Rand1());
    // Had seeding one of the others put generator 3 back to where it stood, this draw would repeat
    // the earlier one.
    EXPECT_NE(third, math_Rand3());
    math_SeedRand2(kRand2MissionSeed);
    const uint32_t a = math_Rand2();
    math_SeedRand2(kRand2MissionSeed);
    EXPECT_EQ(a, math_Rand2());
    EXPECT_LE(a, 0xFFFFu);
}

// A mission's seed sets all four generators: the same seed replays every one of them wherever they
// stood, another seed moves every one, and seed 0 starts generator 3 as a fresh process does.
TEST_F(MathTest, MissionSeedSetsEveryGenerator) {
    uint32_t (*const generators[])() = {math_Rand1, math_Rand2, math_Rand3, math_Rand4};
    // Steps every generator seven times, seeds them all, then takes four numbers from each. The
    // steps beforehand make two runs start from different states, so equal results can come only
    // from the seed.
    const auto draw = [&](uint32_t seed) {
        for (auto* g : generators)  // wherever the previous mission left them
            for (int i = 0; i < 7; ++i) g();
        math_SeedMissionGenerators(seed);
        std::vector<std::vector<uint32_t>> out;
        for (auto* g : generators) {
            out.emplace_back();
            for (int i = 0; i < 4; ++i) out.back().push_back(g());
        }
        return out;
    };
    const auto a = draw(7), b = draw(7), c = draw(8);
    EXPECT_EQ(a, b);
    for (size_t k = 0; k < 4; ++k) EXPECT_NE(a[k], c[k]) << "generator " << k + 1;
    // Index 2 is generator 3. From seed 0 it gives the same opening numbers as generator 1 does in
    // the test above.
    EXPECT_EQ((std::vector<uint32_t>{1, 32785, 33041, 45341}), draw(0)[2]);
}

// The divisor is the true length with its low byte replaced by 0x80, which is why unit vectors
// fall short: 65536 * 65536 / 65664 = 65408. For (3, 4, 0) the length is 5.0, or 1280 << 8; the
// estimate of math_FastDistance would have given 1288 << 8. Quotients truncate towards zero, and
// the zero vector stays zero.
TEST_F(MathTest, NormalizeComesOutSlightlyShort) {
    const struct {
        int32_t in[3];
        int32_t out[3];
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{65536, 0, 0}, {65408, 0, 0}},
        {{0, -3 * 65536, 0}, {0, -65493, 0}},
        {{3 * 65536, 4 * 65536, 0}, {39306, 52408, 0}},  // divisor (1280 << 8) | 0x80
    };
    for (const auto& c : cases) {
        int32_t x = c.in[0], y = c.in[1], z = c.in[2];
        math_NormalizeFix(&x, &y, &z);
        EXPECT_EQ(c.out[0], x);
        EXPECT_EQ(c.out[1], y);
        EXPECT_EQ(c.out[2], z);
    }
}

TEST_F(MathTest, CrossProductOfAxes) {
    const FixVec x{kFixOne, 0, 0}, y{0, kFixOne, 0};
    FixVec out;
    math_CrossFix(&out, &x, &y);
    EXPECT_EQ(0, out.x);
    EXPECT_EQ(0, out.y);
    EXPECT_EQ(kFixOne, out.z);
    const FixVec a{3 * kFixOne, -kFixOne / 2, 7}, b{kFixOne / 4, 5 * kFixOne, -2 * kFixOne};
    math_CrossFix(&out, &a, &b);
    // The first product is -32768 * -131072 = 2^32, too big for 32 bits, so the products must be
    // formed in 64. The result is 65536 - 35 = 65501.
    EXPECT_EQ(((-kFixOne / 2) * int64_t{-2 * kFixOne} >> 16) - (int64_t{7} * (5 * kFixOne) >> 16), out.x);
}

TEST_F(MathTest, AxisRotations) {
    // The cosine and sine are copied into the cells as given, so arbitrary numbers show where each
    // one lands. Axis 1 has its sine signs the other way round from the usual right-handed matrix,
    // and an axis outside 0 to 2 is treated as axis 2.
    const int32_t c = 111, s = 222;
    const struct {
        int axis;
        int32_t r[3][3];
    } cases[] = {
        {0, {{kRotOne, 0, 0}, {0, c, -s}, {0, s, c}}},
        {1, {{c, 0, -s}, {0, kRotOne, 0}, {s, 0, c}}},
        {2, {{c, -s, 0}, {s, c, 0}, {0, 0, kRotOne}}},
        {7, {{c, -s, 0}, {s, c, 0}, {0, 0, kRotOne}}},
    };
    for (const auto& k : cases) {
        FixMatrix m;
        // Filling with 99 exposes any zero cell that the function fails to write.
        std::fill(&m.m[0][0], &m.m[0][0] + 16, 99);
        math_AxisRotationFix(&m, k.axis, c, s);
        for (int r = 0; r < 3; ++r) {
            for (int col = 0; col < 3; ++col) EXPECT_EQ(k.r[r][col], m.m[r][col]) << k.axis << " " << r << col;
            EXPECT_EQ(0, m.m[r][3]);
            EXPECT_EQ(0, m.m[3][r]);
        }
    }
}

// Builds the matrix for a position and three angles. The cells are cleared first so that all
// sixteen have known values, which sameMatrix relies on. The casts keep the angle's bits:
// PosRecord stores angles signed, but they wrap as unsigned.
FixMatrix placement(int32_t x, int32_t y, int32_t z, uint32_t yaw, uint32_t pitch, uint32_t roll) {
    FixMatrix m;
    std::fill(&m.m[0][0], &m.m[0][0] + 16, 0);
    const PosRecord p{x, y, z, static_cast<int32_t>(yaw), static_cast<int32_t>(pitch), static_cast<int32_t>(roll)};
    math_MatrixFromPosition(&m, &p);
    return m;
}

bool sameMatrix(const FixMatrix& a, const FixMatrix& b) { return std::equal(&a.m[0][0], &a.m[0][0] + 16, &b.m[0][0]); }

TEST_F(MathTest, MatrixFromPositionExactCases) {
    FixMatrix identity;
    math_TranslationFix(&identity, 5, -6, 7);
    EXPECT_TRUE(sameMatrix(identity, placement(5, -6, 7, 0, 0, 0)));

    // A quarter turn of yaw turns forward (x) into left (y).
    const FixMatrix m = placement(0, 0, 0, kQuarterTurn, 0, 0);
    // Each column is the image of one axis: the first, (0, 1, 0), is where forward goes.
    const int32_t expect[3][3] = {{0, -kRotOne, 0}, {kRotOne, 0, 0}, {0, 0, kRotOne}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(expect[r][c], m.m[r][c]);

    // Scaled: a zero roll gives a diagonal of the scale.
    FixMatrix scaled;
    const PosRecord p{1, 2, 3, 0, 0, 0};
    math_MatrixFromPositionScaled(&scaled, &p, 2 * kFixOne);
    EXPECT_EQ(2 * kRotOne, scaled.m[0][0]);
    EXPECT_EQ(2 * kRotOne, scaled.m[2][2]);
    EXPECT_EQ(0, scaled.m[0][1]);
}

// The destination may be either operand, so the product has to be complete before any cell it
// still reads is overwritten.
TEST_F(MathTest, MultiplyAllowsAliasingAndKeepsIdentity) {
    const FixMatrix a = placement(65536, 2 * 65536, -65536, 0x12345678u, 0x0F000000u, 0x33333333u);
    const FixMatrix b = placement(-7 * 65536, 3, 9, 0xF0000000u, 0x30000000u, 0x01000000u);
    FixMatrix separate = a;
    math_MultiplyFix(&a, &b, &separate);
    FixMatrix left = a, right = b;
    math_MultiplyFix(&left, &b, &left);
    math_MultiplyFix(&a, &right, &right);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(separate.m[r][c], left.m[r][c]);
            EXPECT_EQ(separate.m[r][c], right.m[r][c]);
        }

    // Starting from a copy of a makes row 3 agree whether or not the product writes it, since
    // sameMatrix compares that row too.
    FixMatrix identity, out = a;
    math_IdentityFix(&identity);
    math_MultiplyFix(&identity, &a, &out);
    EXPECT_TRUE(sameMatrix(a, out));
    math_MultiplyFix(&a, &identity, &out);
    EXPECT_TRUE(sameMatrix(a, out));
}

TEST_F(MathTest, MatrixFromAnglesMultipliesOnTheRight) {
    FixMatrix m;
    math_IdentityFix(&m);
    m.m[3][0] = 42;  // row 3 is carried along
    math_MatrixFromAngles(&m, 0x11111111u, 0x02222222u, 0x33333333u);
    // Multiplying the identity leaves the bare rotation, which is what a placement at the origin
    // holds.
    FixMatrix expect = placement(0, 0, 0, 0x11111111u, 0x02222222u, 0x33333333u);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(expect.m[r][c], m.m[r][c]);
    EXPECT_EQ(42, m.m[3][0]);
}

// The quarter turn takes (1, 0, 0) to (0, 1, 0). Transform then adds the translation, giving (10,
// 21, 30), while rotate leaves it out. The forward column also changes units on its way into a
// vector, from kRotOne to kFixOne.
TEST_F(MathTest, TransformRotateAndForwardColumn) {
    const FixMatrix m = placement(10 * kFixOne, 20 * kFixOne, 30 * kFixOne, kQuarterTurn, 0, 0);
    const FixVec p{kFixOne, 0, 0};
    FixVec out;
    math_TransformFix(&m, &p, &out);
    EXPECT_EQ(10 * kFixOne, out.x);
    EXPECT_EQ(21 * kFixOne, out.y);
    EXPECT_EQ(30 * kFixOne, out.z);
    math_RotateFix(&m, &p, &out);
    EXPECT_EQ(0, out.x);
    EXPECT_EQ(kFixOne, out.y);
    math_ColumnToVector(&m, &out);
    EXPECT_EQ(0, out.x);
    EXPECT_EQ(kFixOne, out.y);
    EXPECT_EQ(0, out.z);

    const PosRecord pos{kFixOne, 2 * kFixOne, 0, static_cast<int32_t>(kQuarterTurn), 0, 0};
    // Facing along y from (1, 2, 0), five units ahead is (1, 7, 0).
    math_PointAhead(&out, &pos, 5 * kFixOne);
    EXPECT_EQ(kFixOne, out.x);
    EXPECT_EQ(7 * kFixOne, out.y);
    EXPECT_EQ(0, out.z);
}

TEST_F(MathTest, RigidInverseNegatesTranslationWithoutRotatingIt) {
    const FixVec p{3 * kFixOne, -2 * kFixOne, kFixOne / 3};
    FixVec there, back;

    // With no translation the transposed rotation is the whole inverse, so the round trip returns
    // the point to within a few units of 1/65536. Row 3 of the output is left as the caller had
    // it.
    FixMatrix m = placement(0, 0, 0, 0x2468ACE0u, 0x10000000u, 0x0ABCDEF0u), inv;
    inv.m[3][0] = 17;
    math_InvertRigidFix(&m, &inv);
    EXPECT_EQ(17, inv.m[3][0]);
    math_TransformFix(&m, &p, &there);
    math_TransformFix(&inv, &there, &back);
    EXPECT_NEAR(p.x, back.x, 8);
    EXPECT_NEAR(p.y, back.y, 8);
    EXPECT_NEAR(p.z, back.z, 8);

    // With a translation the result is off by R^T T - T.
    m = placement(kFixOne, 0, 0, kQuarterTurn, 0, 0);
    math_InvertRigidFix(&m, &inv);
    EXPECT_EQ(-kFixOne, inv.m[0][3]);
    // Traced in whole units: (3, -2) turns to (2, 3) and moves to (3, 3); turning back gives (3,
    // -3), and subtracting T gives (2, -3), which is the start less one on both axes.
    math_TransformFix(&m, &p, &there);
    math_TransformFix(&inv, &there, &back);
    EXPECT_EQ(p.x - kFixOne, back.x);  // R^T T = (0, -1, 0), minus T = (-1, -1, 0)
    EXPECT_EQ(p.y - kFixOne, back.y);
}

TEST_F(MathTest, ScaledInverseUndoesTheScale) {
    for (int32_t scale : {2 * kFixOne, kFixOne / 2, 3 * kFixOne}) {
        FixMatrix m, inv;
        const PosRecord p{kFixOne, 2 * kFixOne, 3 * kFixOne, 0x12345678, 0x08000000, 0x7654321};
        math_MatrixFromPositionScaled(&m, &p, scale);
        math_InvertScaledFix(&m, &inv, scale);
        EXPECT_EQ(kRotOne, inv.m[3][3]);
        // Here too the translation is only negated, neither turned nor scaled, so the product
        // below is checked on its 3x3 part alone.
        EXPECT_EQ(-3 * kFixOne, inv.m[2][3]);
        FixMatrix product;
        math_IdentityFix(&product);
        math_MultiplyFix(&inv, &m, &product);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(r == c ? kRotOne : 0, product.m[r][c], 128) << scale;
    }
    FixMatrix m, inv;
    math_IdentityFix(&m);
    math_InvertScaledFix(&m, &inv, 0);  // out of range: no division by zero
}

TEST_F(MathTest, AnglesFromMatrixRebuildsThePlacement) {
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        const uint32_t yaw = rng();
        // Keeps the pitch within about 87.2 degrees either way. At 90 degrees yaw and roll turn
        // about the same line and can't be told apart, and close to it small cell errors become
        // large angle errors.
        const uint32_t pitch = static_cast<uint32_t>(static_cast<int32_t>(rng() % 0x7C000000u) - 0x3E000000);
        const uint32_t roll = rng();
        const FixMatrix m = placement(1, 2, 3, yaw, pitch, roll);
        PosRecord out;
        math_AnglesFromMatrix(&out, &m);
        EXPECT_EQ(1, out.x);
        EXPECT_EQ(3, out.z);
        // The matrices are compared, not the angles, because rounded angles need not match bit for
        // bit to give the same rotation.
        const FixMatrix again = placement(1, 2, 3, static_cast<uint32_t>(out.yaw), static_cast<uint32_t>(out.pitch),
                                          static_cast<uint32_t>(out.roll));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) ASSERT_NEAR(m.m[r][c], again.m[r][c], 200) << i;
    }
}

TEST_F(MathTest, OrthonormalizeRepairsASkewedRotation) {
    FixMatrix m = placement(0, 0, 0, 0x10000000u, 0x08000000u, 0x04000000u);
    // The two nudges are about 0.0095 and 0.0072 of one, enough to spoil both the lengths and the
    // right angles of the columns.
    m.m[0][0] += 40000;
    m.m[1][2] -= 30000;
    math_OrthonormalizeFix(&m);
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) {
            double dot = 0;
            // Products of two cells reach 2^44, so the sum is kept in double and divided by
            // 4194304 squared.
            for (int r = 0; r < 3; ++r) dot += static_cast<double>(m.m[r][a]) * m.m[r][b];
            EXPECT_NEAR(a == b ? 1.0 : 0.0, dot / (4194304.0 * 4194304.0), 1e-5);
        }
    // Columns of zero length can't be scaled to one; they must come back as zeros without a
    // division by zero.
    FixMatrix zero{};
    math_OrthonormalizeFix(&zero);
    EXPECT_EQ(0, zero.m[0][0]);
}

}  // namespace
