// Fixed-point and vector math: 16.16 positions, 10.22 rotations, 32-bit angle words, the sine
// table, FixMatrix operations, the fast distance estimate and the four 16-bit random generators.
//
// Every operation is integer arithmetic with 64-bit intermediate products (square roots,
// arctangents and column lengths excepted) and gives the same bits on every build.
#pragma once

#include <cstdint>

constexpr int32_t kFixOne = 0x10000;   // 1.0 in 16.16
constexpr int32_t kRotOne = 0x400000;  // 1.0 in 10.22
constexpr uint32_t kQuarterTurn = 0x40000000u;
constexpr double kRadiansToAngle = 683565275.5764316;  // 2^32 / 2 pi

// A placement: position in 16.16, orientation as angle words. Game object records keep these six
// words in this order, so a pointer to that block serves as a PosRecord.
struct PosRecord {
    int32_t x, y, z;
    int32_t yaw, pitch, roll;
};

// A 16.16 vector.
struct FixVec {
    int32_t x, y, z;
};

// Rows 0 to 2: the 10.22 rotation R and the 16.16 translation column T; row 3 is carried along.
// It maps a column vector p to R p + T; R's columns are the forward, left and up axes.
struct FixMatrix {
    int32_t m[4][4];
};

constexpr int kSinTableSize = 1281;
// The sine table: sin(i 2 pi / 1024) in 10.22, truncated, for i = 0..1280 (kSinTableSize
// entries); the cosine reads from entry 256 on. Filled before main runs and never changed after.
const int32_t* math_SinTable();

// An angle word from radians: times 2^32 / 2 pi, truncated toward zero, low 32 bits.
uint32_t math_RadiansToAngle(double radians);
// Angle words add around the circle: the sum wraps instead of overflowing.
inline int32_t math_AngleAdd(int32_t angle, int32_t delta) {
    return static_cast<int32_t>(static_cast<uint32_t>(angle) + static_cast<uint32_t>(delta));
}

void math_InitSinTable();
// Interpolated sine and cosine (10.22) of an angle word.
void math_SinCos(uint32_t angle, int32_t* sine, int32_t* cosine);
// Nearest table entry: quicker and coarser.
void math_SinCosFast(uint32_t angle, int32_t* sine, int32_t* cosine);
// largest + middle * 11/32 + smallest / 4.
int32_t math_FastDistance(int32_t a, int32_t b, int32_t c);

// 16-bit pseudo-random numbers, each generator on its own state (all 0 at start). Mission start
// seeds generators 1, 4 and 2, in that order, with these values; generator 3 runs on.
constexpr uint32_t kRand1MissionSeed = 0x3C6EF372u;
constexpr uint32_t kRand4MissionSeed = 0x10101010u;
constexpr uint32_t kRand2MissionSeed = 0x5ADEADA5u;
uint32_t math_Rand1();
uint32_t math_Rand2();
uint32_t math_Rand3();
uint32_t math_Rand4();
void math_SeedRand1(uint32_t seed);
void math_SeedRand2(uint32_t seed);
void math_SeedRand3(uint32_t seed);
void math_SeedRand4(uint32_t seed);
// One step of the same generator on a state its caller keeps (a generator of its own that the
// world's numbers never see); the 16-bit number.
uint32_t math_RandStep(uint32_t* state);
// Seeds every generator the world reads from one mission seed, so that a mission started twice
// with one seed draws the same numbers and another seed draws others: generators 1, 4 and 2 (in
// that order) from the seed XOR their mission seeds, generator 3 from the seed itself. Seed 0
// leaves generator 3 where a fresh process starts it.
void math_SeedMissionGenerators(uint32_t seed);

// Scales the vector to length 1.0 (about 0.2 per cent short); valid below 181 units.
void math_NormalizeFix(int32_t* x, int32_t* y, int32_t* z);
// out = a x b; out must be neither a nor b.
void math_CrossFix(FixVec* out, const FixVec* a, const FixVec* b);

void math_IdentityFix(FixMatrix* m);
void math_TranslationFix(FixMatrix* m, int32_t x, int32_t y, int32_t z);
// Rotation about axis 0 (x), 1 (y) or any other (z) from its cosine and sine (10.22).
void math_AxisRotationFix(FixMatrix* m, int axis, int32_t c, int32_t s);
// out = a b, rounded; out may be a or b; row 3 of out is left alone.
void math_MultiplyFix(const FixMatrix* a, const FixMatrix* b, FixMatrix* out);
void math_TransformFix(const FixMatrix* m, const FixVec* p, FixVec* out);
void math_RotateFix(const FixMatrix* m, const FixVec* v, FixVec* out);
// The forward axis (column 0) as a 16.16 vector.
void math_ColumnToVector(const FixMatrix* m, FixVec* out);
// Transposed rotation and negated (not rotated) translation; row 3 of out is left alone.
void math_InvertRigidFix(const FixMatrix* m, FixMatrix* out);
// Inverse rotation of a uniformly scaled matrix (scale 16.16, valid between 1/32 and 512).
void math_InvertScaledFix(const FixMatrix* m, FixMatrix* out, int32_t scale);
// R = Rz(yaw) Ry(pitch) Rx(roll), T = position; row 3 is left alone.
void math_MatrixFromPosition(FixMatrix* m, const PosRecord* pos);
void math_MatrixFromPositionScaled(FixMatrix* m, const PosRecord* pos, int32_t scale);
// m = m (Rz(yaw) Ry(pitch) Rx(roll)).
void math_MatrixFromAngles(FixMatrix* m, uint32_t yaw, uint32_t pitch, uint32_t roll);
// The angles and position that rebuild m.
void math_AnglesFromMatrix(PosRecord* out, const FixMatrix* m);
// The point `distance` (16.16) along the placement's forward axis.
void math_PointAhead(FixVec* out, const PosRecord* pos, int32_t distance);
// Rebuilds the rotation as an orthonormal one.
void math_OrthonormalizeFix(FixMatrix* m);
