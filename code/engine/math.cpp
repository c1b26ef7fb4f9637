#include "engine/math.h"
#include "engine/math_seed.h"

#include <bit>
#include <cmath>
#include <utility>

static int32_t g_sinTable[kSinTableSize];

const int32_t* math_SinTable() { return g_sinTable; }

// Products are taken as signed 64-bit values and shifted arithmetically, keeping the low 32 bits of
// the result. Sums are formed modulo 2^64: the bits that survive a shift by 16 or 22 are the same as
// in an unbounded sum, so a wrapped sum keeps the exact results.
static inline uint64_t mul(int32_t a, int32_t b) {
    return static_cast<uint64_t>(static_cast<int64_t>(a) * static_cast<int64_t>(b));
}
static inline int32_t shr22(uint64_t sum) { return static_cast<int32_t>(static_cast<uint32_t>(sum >> 22)); }
static inline int32_t shr16(uint64_t sum) { return static_cast<int32_t>(static_cast<uint32_t>(sum >> 16)); }
static inline int32_t round22(uint64_t sum) { return shr22(sum + 0x200000u); }
static inline int32_t add32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
static inline int32_t sub32(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

uint32_t math_RadiansToAngle(double radians) {
    const double scaled = std::trunc(radians * kRadiansToAngle);
    if (!(std::fabs(scaled) < 9.2e18)) return 0;  // NaN or beyond 64 bits
    return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(scaled)));
}

// ---------------------------------------------------------------------------------------------
// Angles and scalars

void math_InitSinTable() {
    for (int i = 0; i < kSinTableSize; ++i)
        g_sinTable[i] = static_cast<int32_t>(std::sin(i * 2.0 * M_PI / 1024.0) * 4194304.0);
}

// The table is filled during static initialisation, so circles, rotations and force-feedback waves
// work whether or not start-up has reached `math_InitSinTable` (which fills it again, the same).
[[maybe_unused]] static const bool g_sinTableFilled = (math_InitSinTable(), true);

static int32_t interpolate(int index, uint32_t fraction) {
    const int32_t from = g_sinTable[index];
    const int32_t step = sub32(g_sinTable[index + 1], from);
    return add32(from, shr22(static_cast<uint64_t>(static_cast<int64_t>(fraction) * step)));
}

void math_SinCos(uint32_t angle, int32_t* sine, int32_t* cosine) {
    const int i = static_cast<int>(angle >> 22);
    const uint32_t f = angle & 0x3FFFFFu;
    *sine = interpolate(i, f);
    *cosine = interpolate(i + 256, f);
}

void math_SinCosFast(uint32_t angle, int32_t* sine, int32_t* cosine) {
    const int i = static_cast<int>((angle + 0x200000u) >> 22);
    *sine = g_sinTable[i];
    *cosine = g_sinTable[i + 256];
}

int32_t math_FastDistance(int32_t a, int32_t b, int32_t c) {
    if (a < b) std::swap(a, b);
    if (a < c) std::swap(a, c);
    if (b < c) std::swap(b, c);
    return add32(add32(a, static_cast<int32_t>(mul(b, 11) >> 5)), c >> 2);
}

static uint32_t g_rand[4];

static uint32_t randStep(uint32_t* state) {
    uint32_t x = *state;
    x = x * 2049u + (x >> 21);
    x = std::rotl(x, 4) ^ 1u;
    *state = x;
    return x & 0xFFFFu;
}

uint32_t math_Rand1() { return randStep(&g_rand[0]); }
uint32_t math_Rand2() { return randStep(&g_rand[1]); }
uint32_t math_Rand3() { return randStep(&g_rand[2]); }
uint32_t math_Rand4() { return randStep(&g_rand[3]); }
void math_SeedRand1(uint32_t seed) { g_rand[0] = seed; }
void math_SeedRand2(uint32_t seed) { g_rand[1] = seed; }
void math_SeedRand3(uint32_t seed) { g_rand[2] = seed; }
uint32_t math_Rand3Seed() { return g_rand[2]; }
void math_SeedRand4(uint32_t seed) { g_rand[3] = seed; }
uint32_t math_RandStep(uint32_t* state) { return randStep(state); }

void math_SeedMissionGenerators(uint32_t seed) {
    math_SeedRand1(seed ^ kRand1MissionSeed);
    math_SeedRand4(seed ^ kRand4MissionSeed);
    math_SeedRand2(seed ^ kRand2MissionSeed);
    math_SeedRand3(seed);
}

// ---------------------------------------------------------------------------------------------
// Vectors

void math_NormalizeFix(int32_t* x, int32_t* y, int32_t* z) {
    const uint32_t sum = static_cast<uint32_t>(shr16(mul(*x, *x))) + static_cast<uint32_t>(shr16(mul(*y, *y))) +
                         static_cast<uint32_t>(shr16(mul(*z, *z)));
    const int32_t s = static_cast<int32_t>(sum);
    const int64_t r = s > 0 ? static_cast<int64_t>(std::floor(std::sqrt(static_cast<double>(s)) + 0.5)) : 0;
    const int64_t d = (r << 8) | 0x80;  // a 16.16 length with half an 8.8 step added: never 0
    *x = static_cast<int32_t>((static_cast<int64_t>(*x) * 65536) / d);
    *y = static_cast<int32_t>((static_cast<int64_t>(*y) * 65536) / d);
    *z = static_cast<int32_t>((static_cast<int64_t>(*z) * 65536) / d);
}

void math_CrossFix(FixVec* out, const FixVec* a, const FixVec* b) {
    out->x = sub32(shr16(mul(a->y, b->z)), shr16(mul(a->z, b->y)));
    out->y = sub32(shr16(mul(a->z, b->x)), shr16(mul(a->x, b->z)));
    out->z = sub32(shr16(mul(a->x, b->y)), shr16(mul(a->y, b->x)));
}

// ---------------------------------------------------------------------------------------------
// FixMatrix

static void clearAll(FixMatrix* m) {
    for (auto& row : m->m)
        for (int32_t& w : row) w = 0;
}

void math_IdentityFix(FixMatrix* m) {
    clearAll(m);
    m->m[0][0] = m->m[1][1] = m->m[2][2] = kRotOne;
}

void math_TranslationFix(FixMatrix* m, int32_t x, int32_t y, int32_t z) {
    math_IdentityFix(m);
    m->m[0][3] = x;
    m->m[1][3] = y;
    m->m[2][3] = z;
}

void math_AxisRotationFix(FixMatrix* m, int axis, int32_t c, int32_t s) {
    clearAll(m);
    const bool aboutZ = axis != 0 && axis != 1;
    const int p = axis == 0 ? 1 : 0;  // the plane of the rotation: rows and columns p and q
    const int q = aboutZ ? 1 : 2;
    const int fixed = 3 - p - q;
    m->m[fixed][fixed] = kRotOne;
    m->m[p][p] = c;
    m->m[q][q] = c;
    m->m[p][q] = sub32(0, s);
    m->m[q][p] = s;
}

void math_MultiplyFix(const FixMatrix* a, const FixMatrix* b, FixMatrix* out) {
    int32_t r[3][4];
    for (int row = 0; row < 3; ++row) {
        const int32_t* ar = a->m[row];
        for (int col = 0; col < 4; ++col) {
            const int32_t v = round22(mul(ar[0], b->m[0][col]) + mul(ar[1], b->m[1][col]) + mul(ar[2], b->m[2][col]));
            r[row][col] = col < 3 ? v : add32(ar[3], v);
        }
    }
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) out->m[row][col] = r[row][col];
}

void math_RotateFix(const FixMatrix* m, const FixVec* v, FixVec* out) {
    int32_t r[3];
    for (int row = 0; row < 3; ++row)
        r[row] = round22(mul(m->m[row][0], v->x) + mul(m->m[row][1], v->y) + mul(m->m[row][2], v->z));
    *out = {r[0], r[1], r[2]};
}

void math_TransformFix(const FixMatrix* m, const FixVec* p, FixVec* out) {
    FixVec r;
    math_RotateFix(m, p, &r);
    *out = {add32(r.x, m->m[0][3]), add32(r.y, m->m[1][3]), add32(r.z, m->m[2][3])};
}

void math_ColumnToVector(const FixMatrix* m, FixVec* out) {
    *out = {m->m[0][0] >> 6, m->m[1][0] >> 6, m->m[2][0] >> 6};
}

static void transposeRotation(const FixMatrix* m, int32_t r[3][3]) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row][col] = m->m[col][row];
}

static void storeRotationNegatedT(const FixMatrix* m, const int32_t r[3][3], FixMatrix* out) {
    int32_t t[3] = {sub32(0, m->m[0][3]), sub32(0, m->m[1][3]), sub32(0, m->m[2][3])};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) out->m[row][col] = r[row][col];
        out->m[row][3] = t[row];
    }
}

void math_InvertRigidFix(const FixMatrix* m, FixMatrix* out) {
    int32_t r[3][3];
    transposeRotation(m, r);
    storeRotationNegatedT(m, r, out);
}

void math_InvertScaledFix(const FixMatrix* m, FixMatrix* out, int32_t scale) {
    const int32_t s = static_cast<int32_t>(static_cast<uint32_t>(scale) << 6);
    const uint32_t s2 = static_cast<uint32_t>(shr22(mul(s, s)));
    // 1 / scale^2 in 10.22; a scale too small for 32 bits saturates instead of dividing by zero.
    const uint32_t k = s2 ? static_cast<uint32_t>((1ull << 44) / s2) : 0xFFFFFFFFu;
    int32_t r[3][3];
    transposeRotation(m, r);
    for (auto& row : r)
        for (int32_t& e : row) e = shr22(static_cast<uint64_t>(static_cast<int64_t>(k) * static_cast<int64_t>(e)));
    storeRotationNegatedT(m, r, out);
    out->m[3][3] = kRotOne;
}

// Left-multiplies rows p and q of r by the rotation [[c, -s], [s, c]], each product floor-shifted
// on its own and no rounding term.
static void rotateRows(int32_t r[3][3], int p, int q, uint32_t angle) {
    int32_t s, c;
    math_SinCos(angle, &s, &c);
    for (int col = 0; col < 3; ++col) {
        const int32_t a = r[p][col], b = r[q][col];
        r[p][col] = sub32(shr22(mul(c, a)), shr22(mul(s, b)));
        r[q][col] = add32(shr22(mul(s, a)), shr22(mul(c, b)));
    }
}

// Rz(yaw) Ry(pitch) Rx(roll) with Rx scaled (scale 16.16; 0x10000 leaves every element exact).
static void buildRotation(int32_t r[3][3], uint32_t yaw, uint32_t pitch, uint32_t roll, int32_t scale) {
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row][col] = row == col ? kRotOne : 0;
    if (roll != 0) {
        int32_t s, c;
        math_SinCos(roll, &s, &c);
        r[1][1] = c;
        r[1][2] = sub32(0, s);
        r[2][1] = s;
        r[2][2] = c;
    }
    const int32_t factor = static_cast<int32_t>(static_cast<uint32_t>(scale) << 6);  // 10.22
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) r[row][col] = shr22(mul(factor, r[row][col]));
    if (pitch != 0) rotateRows(r, 0, 2, pitch);
    if (yaw != 0) rotateRows(r, 0, 1, yaw);
}

void math_MatrixFromPositionScaled(FixMatrix* m, const PosRecord* pos, int32_t scale) {
    int32_t r[3][3];
    buildRotation(r, static_cast<uint32_t>(pos->yaw), static_cast<uint32_t>(pos->pitch),
                  static_cast<uint32_t>(pos->roll), scale);
    const int32_t t[3] = {pos->x, pos->y, pos->z};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) m->m[row][col] = r[row][col];
        m->m[row][3] = t[row];
    }
}

void math_MatrixFromPosition(FixMatrix* m, const PosRecord* pos) { math_MatrixFromPositionScaled(m, pos, kFixOne); }

void math_MatrixFromAngles(FixMatrix* m, uint32_t yaw, uint32_t pitch, uint32_t roll) {
    const PosRecord angles{0, 0, 0, static_cast<int32_t>(yaw), static_cast<int32_t>(pitch), static_cast<int32_t>(roll)};
    FixMatrix rotation;
    clearAll(&rotation);
    math_MatrixFromPosition(&rotation, &angles);
    math_MultiplyFix(m, &rotation, m);
}

void math_AnglesFromMatrix(PosRecord* out, const FixMatrix* m) {
    const int32_t(*R)[4] = m->m;
    const uint32_t yaw = math_RadiansToAngle(std::atan2(static_cast<double>(R[1][0]), static_cast<double>(R[0][0])));
    int32_t sy, cy;
    math_SinCos(yaw, &sy, &cy);
    const int32_t negR10 = sub32(0, R[1][0]);
    const int32_t negR12 = sub32(0, R[1][2]);
    const int32_t h = sub32(shr22(mul(R[0][0], cy)), shr22(mul(negR10, sy)));
    const uint32_t pitch = math_RadiansToAngle(std::atan2(static_cast<double>(R[2][0]), static_cast<double>(h)));
    int32_t sp, cp;
    math_SinCos(pitch, &sp, &cp);
    const int32_t u = add32(shr22(mul(R[0][2], sy)), shr22(mul(negR12, cy)));
    const int32_t w = sub32(shr22(mul(R[0][2], cy)), shr22(mul(negR12, sy)));
    const int32_t v = sub32(shr22(mul(R[2][2], cp)), shr22(mul(w, sp)));
    const uint32_t roll = math_RadiansToAngle(std::atan2(static_cast<double>(u), static_cast<double>(v)));
    *out = {
        R[0][3], R[1][3], R[2][3], static_cast<int32_t>(yaw), static_cast<int32_t>(pitch), static_cast<int32_t>(roll)};
}

void math_PointAhead(FixVec* out, const PosRecord* pos, int32_t distance) {
    FixMatrix m;
    math_MatrixFromPosition(&m, pos);
    const FixVec ahead{distance, 0, 0};
    math_TransformFix(&m, &ahead, out);
}

// a x b over 10.22 columns, each product floor-shifted on its own.
static FixVec cross22(const FixVec& a, const FixVec& b) {
    return {sub32(shr22(mul(a.y, b.z)), shr22(mul(a.z, b.y))), sub32(shr22(mul(a.z, b.x)), shr22(mul(a.x, b.z))),
            sub32(shr22(mul(a.x, b.y)), shr22(mul(a.y, b.x)))};
}

void math_OrthonormalizeFix(FixMatrix* m) {
    FixVec col[3];
    for (int c = 0; c < 3; ++c) col[c] = {m->m[0][c], m->m[1][c], m->m[2][c]};
    col[0] = cross22(col[1], col[2]);
    col[1] = cross22(col[2], col[0]);
    col[2] = cross22(col[0], col[1]);
    for (int c = 0; c < 3; ++c) {
        int32_t* e[3] = {&col[c].x, &col[c].y, &col[c].z};
        const double length = std::sqrt(static_cast<double>(*e[0]) * *e[0] + static_cast<double>(*e[1]) * *e[1] +
                                        static_cast<double>(*e[2]) * *e[2]);
        if (length != 0.0)
            for (int32_t* v : e) *v = static_cast<int32_t>(*v * (4194304.0 / length));
        m->m[0][c] = col[c].x;
        m->m[1][c] = col[c].y;
        m->m[2][c] = col[c].z;
    }
}
