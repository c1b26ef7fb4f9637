// Target scan.
//
// The gathering passes test every object of the enabled arrays against the sensors and score it
// without the sight test; the sight test runs only afterwards, in score order, from the scanner's
// eye (and, indoors, from a second eye 0.375 ahead), stopping at the first success when no list
// is wanted. The candidate table lives on the stack and is kept sorted by insertion, so equal
// scores keep their order of discovery.
#include "world/scan.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/math.h"
#include "engine/mission_clock.h"
#include "server/server.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "weapons/ord.h"
#include "weapons/round.h"
#include "world/bearing.h"
#include "world/cheats.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/person_flags.h"
#include "world/places.h"
#include "world/query.h"

namespace {

constexpr uint32_t kCheatUnseen = 0x800;
constexpr uint32_t kSixtyDegrees = 0x2AAAAA80;
constexpr int32_t kSecondEyeAhead = 0x6000;
constexpr int32_t kFlareCeiling = 0xB7B97;  // 11.4828
constexpr int32_t kFlareFade = 0x593CD;     // 5.5773
// Scan words of the scanner: required and preferred mission id, required and preferred group.
enum { kRequiredId, kPreferredId, kRequiredGroup, kPreferredGroup };

struct Candidate {
    int32_t score;
    DCB* object;
};

int32_t saturate(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, kScanReject - 1)); }

bool isMissile(const DCB* o) { return o->def && (o->def->attributes & ITEMATTR_MISSILE); }
bool personInWater(const DCB* o) { return o->def && o->def->category == ITEM_PERSON && (o->flags & PERSON_IN_WATER); }
bool deadTooLong(const DCB* o) {
    return ((o->flags & DCB_DESTROYED) || o->hit_points <= 0) && int64_t(mission_tick) - o->death_tick > kScanDeadTicks;
}
bool hiddenPlayer(const DCB* o) {
    return o == localperson_State.object && ((cheat_State.word & kCheatUnseen) || mission_gameover);
}
bool allied(const DCB* o) { return o && o->person_ext && (o->person_ext->flags & kPersonExtAllied); }

void eyePoint(DCB* scanner, int32_t eye[3]) {
    FixVec p{};
    if (dcb_GetModelCentre(&p, scanner) != 1) dcb_GetAimPoint(&p, scanner);
    eye[0] = p.x;
    eye[1] = p.y;
    eye[2] = p.z;
}

void aimPoint(DCB* target, int32_t out[3]) {
    FixVec p{};
    dcb_GetAimPoint(&p, target);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
}

void scanMatrix(const TargetScan* scan, FixMatrix* m) {
    math_IdentityFix(m);
    const int32_t* pose = scan->pose ? scan->pose : scan->scanner->pos;
    math_MatrixFromPosition(m, reinterpret_cast<const PosRecord*>(pose));
}

// Inserts after every entry of a higher or equal score, so the table stays sorted with equal scores
// in order of discovery; on reaching 128 entries the last (lowest) is dropped, 127 remain.
void insert(Candidate* table, int32_t* count, int32_t score, DCB* object) {
    const int32_t n = *count;
    int32_t at = static_cast<int32_t>(
        std::upper_bound(table, table + n, score, [](int32_t s, const Candidate& c) { return s > c.score; }) - table);
    std::memmove(table + at + 1, table + at, sizeof(Candidate) * static_cast<size_t>(n - at));
    table[at] = Candidate{score, object};
    if (++*count == kScanCandidates) --*count;
}

void consider(TargetScan* scan, DCB* o, const FixMatrix& m, const int32_t eye[3], Candidate* table, int32_t* count) {
    int32_t bearing[BEARING_WORDS];
    uint32_t angle = 0;
    if (!query_TargetVisibility(o, scan, bearing, &m, eye, &angle)) return;
    const int32_t score = query_ScoreTarget(scan, o, bearing[BEARING_DISTANCE], angle);
    if (score == kScanReject) return;
    if (o->def && o->def->armor1 == -1 && o->def->armor2 == -1) return;
    insert(table, count, score, o);
}

// Type 11: a flare's heat fades with its aircraft's height, and flares of AI aircraft fool a
// player's missile only sometimes while few players are in play.
bool flareHeat(const TargetScan* scan, DCB* target, int64_t* heat) {
    if (target->think != ord_FlareMove || !target->rider) return true;
    const DCB* aircraft = target->rider;
    if (aircraft->flags & DCB_PLAYER_SLOT) {
        const int64_t ground = std::max(trn_GetHeightSmooth(aircraft->pos[0], aircraft->pos[1]), env_State.waterHeight);
        const int64_t height = aircraft->pos[2] - ground;
        if (height > kFlareCeiling) return false;
        if (height > kFlareFade)
            *heat = static_cast<int32_t>(static_cast<float>(kFlareCeiling - height) * static_cast<float>(*heat) *
                                         2.7358508e-6f);
        return true;
    }
    const DCB* own = scan->scanner->rider;
    if (own && (own->flags & DCB_PLAYER_SLOT)) {
        const int32_t players = server_PlayersInPlay;
        if (players >= 4) return true;
        const uint32_t roll = (math_Rand3() >> 2) % 101;
        const uint32_t below = players <= 1 ? 10 : players == 2 ? 50 : 80;
        return roll < below;
    }
    return true;
}

// A lower bound of ord_TargetDistance for a point whose largest axis offset from the matrix's
// origin is at least `most`: that offset in whole units, one unit less for the rounding of the
// floating-point length. Integer work only, so a scan turns far targets away without a square root.
int64_t distanceFloor(int64_t most) { return std::clamp(most / kFixOne - 1, int64_t(0), int64_t(32767)) * kFixOne; }

int64_t distanceFloor(const FixMatrix* m, const int32_t point[3]) {
    int64_t most = 0;
    for (int i = 0; i < 3; ++i) most = std::max<int64_t>(most, std::llabs(int64_t(point[i]) - m->m[i][3]));
    return distanceFloor(most);
}

// The farthest any enabled sensor of the scan reaches; -1 when a target may count without being in
// reach (a missile scan's pursuer).
int64_t sensorReach(const TargetScan* scan) {
    if (scan->type == 10) return -1;
    int64_t reach = INT64_MIN;
    if (scan->flags & SCAN_HEAT) reach = std::max<int64_t>(reach, scan->heatRange);
    if (scan->flags & SCAN_VISUAL) reach = std::max<int64_t>(reach, scan->visualRange);
    if (scan->flags & SCAN_PROXIMITY) reach = std::max<int64_t>(reach, scan->proximityRange);
    return reach;
}

// From the packed copy of the people's places: the person's aim point lies beyond every sensor's
// reach, so query_TargetVisibility would turn it away. False whenever the copy cannot tell.
// (An aim point more than reach + 2.0 from the origin on one axis gives a distanceFloor above
// reach.) `beyond` is reach + 2.0, or -1 when the reach does not bound the scan (a missile scan's
// pursuer, or a reach at the top of the whole-unit range).
bool placeOutOfReach(const PersonPlace& q, const FixMatrix& m, int64_t beyond) {
    if (q.aimSlack < 0 || beyond < 0) return false;
    const int64_t limit = beyond + q.aimSlack;
    return std::llabs(int64_t(q.x) - m.m[0][3]) > limit || std::llabs(int64_t(q.y) - m.m[1][3]) > limit ||
           std::llabs(int64_t(q.z) - m.m[2][3]) > limit;
}

// True only when the point's horizontal bearing from the matrix is beyond the cone (below 88
// degrees) by a margin: the off-axis estimate is at least the bearing, so no coned sensor can see
// it. A quick test that spares the angles; near the edge it leaves the decision to them.
bool clearlyOutsideCone(const FixMatrix* m, const int32_t point[3], uint32_t cone) {
    if (cone >= 0x3E000000u) return false;
    static uint32_t cachedCone = 0xFFFFFFFFu;
    static double cachedTan = 0;
    if (cone != cachedCone) {
        cachedCone = cone;
        cachedTan = std::tan(cone * (3.14159265358979323846 / 2147483648.0));
    }
    const double d[3] = {double(point[0]) - m->m[0][3], double(point[1]) - m->m[1][3], double(point[2]) - m->m[2][3]};
    const double x = d[0] * m->m[0][0] + d[1] * m->m[1][0] + d[2] * m->m[2][0];
    const double y = d[0] * m->m[0][1] + d[1] * m->m[1][1] + d[2] * m->m[2][1];
    if (x <= 0) return true;
    return std::fabs(y) > x * cachedTan * 1.001 + 65536.0 * kRotOne;
}

}  // namespace

int32_t query_TargetVisibility(DCB* target, TargetScan* scan, int32_t bearing[6], const FixMatrix* matrix,
                               const int32_t eye[3], uint32_t* angle) {
    DCB* scanner = scan->scanner;
    if (!target || !target->def_index || deadTooLong(target) || target == scanner) return 0;
    if ((scan->flags & SCAN_NOT_RIDER) && target == scanner->rider) return 0;
    if (hiddenPlayer(target)) return 0;
    const int16_t* words = scanner->scan_words;
    if (words[kRequiredGroup] && target->group != words[kRequiredGroup]) return 0;
    if (words[kRequiredId] && target->mission_id != words[kRequiredId]) return 0;
    int32_t aim[3];
    aimPoint(target, aim);
    const uint32_t f = scan->flags;
    const bool pursued = scan->type == 10 && target->person_ext && target->person_ext->target == scanner;
    // Every sensor needs the target within its reach (and the visual and heat ones below its
    // signature): beyond all of them the angles are not worked out.
    const int64_t heat = int64_t(static_cast<uint16_t>(target->heat_sig)) * kFixOne;
    const int64_t radar = int64_t(static_cast<uint16_t>(target->radar_sig)) * kFixOne;
    // Beyond every sensor's reach by the lower bound alone: not perceived.
    const int64_t floor = distanceFloor(matrix, aim);
    if (!pursued && !((f & SCAN_HEAT) && scan->heatRange >= floor && floor < heat) &&
        !((f & SCAN_VISUAL) && scan->visualRange >= floor && floor < radar) &&
        !((f & SCAN_PROXIMITY) && scan->proximityRange >= floor))
        return 0;
    const int64_t d = ord_TargetDistance(matrix, aim);
    const bool heatReach = (f & SCAN_HEAT) && scan->heatRange >= d && d < heat;
    const bool visualReach = (f & SCAN_VISUAL) && scan->visualRange >= d && d < radar;
    const bool proximityReach = (f & SCAN_PROXIMITY) && scan->proximityRange >= d;
    if (!heatReach && !visualReach && !proximityReach && !pursued) return 0;
    if (!pursued && !(proximityReach && !(f & SCAN_PROXIMITY_CONE))) {
        uint32_t widest = 0;
        if (heatReach) widest = std::max(widest, scan->heatCone);
        if (visualReach) widest = std::max(widest, scan->visualCone);
        if (proximityReach) widest = std::max(widest, scan->proximityCone);
        if (clearlyOutsideCone(matrix, aim, widest)) return 0;
    }
    ord_TargetBearing(bearing, matrix, aim);
    const uint64_t a = static_cast<uint64_t>(std::llabs(int64_t(bearing[BEARING_YAW])));
    const uint64_t e = static_cast<uint64_t>(std::llabs(int64_t(bearing[BEARING_ELEVATION])));
    const uint64_t estimate = a > e ? a + (5 * e) / 16 : e + (5 * a) / 16;
    const uint32_t off = static_cast<uint32_t>(std::min<uint64_t>(estimate, UINT32_MAX));
    if (angle) *angle = off;
    const bool perceived = (heatReach && scan->heatCone >= off) || (visualReach && scan->visualCone >= off) ||
                           (proximityReach && (!(f & SCAN_PROXIMITY_CONE) || scan->proximityCone >= off));
    if (!perceived && !pursued) return 0;
    if (f & SCAN_DEFER_SIGHT) return 1;
    return query_SegmentClear(scanner, target, eye, aim, 0);
}

int32_t query_ScoreTarget(const TargetScan* scan, DCB* target, int32_t distance, uint32_t angle) {
    const int64_t d = distance;
    int64_t score;
    switch (scan->type) {
    case 0: score = 0; break;
    case 2:
    case 4:
        if (personInWater(target)) return kScanReject;
        score = isMissile(target) ? (-d >> 4) : -d;
        break;
    case 5: {
        const uint32_t limit = scan->proximityCone;
        int64_t w;
        if (limit == 0) w = angle;
        else if (angle >= limit) w = 0;
        else w = (int64_t(limit - angle) << 16) / limit;
        const int64_t g = d == 0 ? 6553600 : 6553600 / d;
        score = g * w / 65536;
        if (target->flags & PERSON_FIRED) score *= 6;
        if (!(target->flags & DCB_PLAYER_SLOT)) score *= 2;
        break;
    }
    case 6:
        if (personInWater(target)) return kScanReject;
        score = -int64_t(angle);
        break;
    case 7:
    case 9:
        if (target->def && target->def->category == ITEM_PERSON && target->person_ext &&
            (target->person_ext->flags & EXT_HOLD))
            return kScanReject;
        score = -d;
        if (angle > kSixtyDegrees) score *= 2;
        if (target->hit_points < 0) score *= 2;
        if (personInWater(target)) score *= 2;
        break;
    case 8:
        score = -d;
        if (angle > kSixtyDegrees) score *= 2;
        if (target->hit_points < 0) score *= 2;
        if (target->def && target->def->category == ITEM_VEHICLE) score >>= 1;
        if (personInWater(target)) score *= 2;
        break;
    case 10:
        if (!isMissile(target) || personInWater(target)) return kScanReject;
        score = -d;
        break;
    case 11: {
        int64_t heat = static_cast<uint16_t>(target->heat_sig);
        if (!flareHeat(scan, target, &heat) || personInWater(target)) return kScanReject;
        score = heat - int64_t(angle / 4096);
        break;
    }
    default: score = -d; break;
    }
    // A target that is not the preferred one scores worse by a factor of 4 for each preference it
    // misses, whatever the sign of its score.
    if (const DCB* scanner = scan->scanner) {
        const int16_t* words = scanner->scan_words;
        const int misses = (words[kPreferredId] && target->mission_id != words[kPreferredId]) +
                           (words[kPreferredGroup] && target->group != words[kPreferredGroup]);
        for (int i = 0; i < misses; ++i) score = score >= 0 ? score >> 2 : score * 4;
    }
    return saturate(score);
}

int32_t query_IsTargetVisible(TargetScan* scan, DCB* target, int32_t bearing[6]) {
    if (!scan || !scan->scanner) return 0;
    FixMatrix m;
    scanMatrix(scan, &m);
    int32_t eye[3];
    eyePoint(scan->scanner, eye);
    int32_t local[BEARING_WORDS] = {};
    uint32_t angle = 0;
    const int32_t result = query_TargetVisibility(target, scan, local, &m, eye, &angle);
    if (bearing && target && target->def_index) {
        int32_t aim[3];
        aimPoint(target, aim);
        ord_TargetBearing(local, &m, aim);
    }
    if (bearing) std::memcpy(bearing, local, sizeof local);
    return result;
}

DCB* query_ScanTargets(TargetScan* scan, DCB** list, int32_t max) {
    if (!scan || !scan->scanner) return nullptr;
    DCB* scanner = scan->scanner;
    const uint32_t saved = scan->flags;
    scan->flags |= SCAN_DEFER_SIGHT;
    max = std::clamp(max, 0, kScanCandidates);
    scan->found = 0;
    int32_t eye[3];
    eyePoint(scanner, eye);
    FixMatrix m;
    scanMatrix(scan, &m);
    if (list)
        for (int32_t i = 0; i < max; ++i) list[i] = nullptr;
    Candidate table[kScanCandidates];
    int32_t count = 0;

    const bool mute = scanner->person_ext && scan->side == 0 && !(scanner->person_ext->flags & kPersonExtAllied);
    if (!mute) {
        struct Pass {
            uint32_t flag;
            DCB* objects;
            int32_t count;
        } const passes[3] = {{SCAN_PEOPLE, dcb_Arrays.people, dcb_Arrays.peopleCount},
                             {SCAN_ITEMS, dcb_Arrays.items, dcb_Arrays.itemCount},
                             {SCAN_DECORATIONS, dcb_Arrays.decorations, dcb_Arrays.decorationCount}};
        // The scan runs with the sensors of the saved flags; the sight test is deferred.
        const int64_t reach = sensorReach(scan);
        const int64_t beyond = reach < 0 || reach >= int64_t(32765) * kFixOne ? -1 : reach + 2 * kFixOne;
        for (const Pass& pass : passes) {
            if (!(saved & pass.flag) || !pass.objects) continue;
            int32_t kept = 0;
            const PersonPlace* places =
                pass.objects == dcb_Arrays.people ? world_PeoplePlaces(&kept, nullptr) : nullptr;
            const bool scannerAllied = allied(scanner);
            // With the copy, only the entries the grid files near the scan's origin and those no
            // box can settle: every other one is out of reach by placeOutOfReach's test. Nor the
            // entries the side filter below turns away on the copy.
            PeopleWalk walk;
            if (places && beyond >= 0) {
                const int64_t span = beyond + world_PlacesWidestAimSlack();
                walk = world_PeopleNear(m.m[0][3], m.m[1][3], span);
                if (!(saved & SCAN_ANY_SIDE) && !((saved & SCAN_ALLIED_WAIVER) && scannerAllied)) {
                    PlaceSet turnedAway = world_PlacesOfSide(0);
                    if (scan->side > 0 && scan->side <= UINT8_MAX)
                        turnedAway |= world_PlacesOfSide(uint8_t(scan->side));
                    if (saved & SCAN_ALLIED_WAIVER) turnedAway.remove(world_PlacesAllied());
                    walk.set.remove(turnedAway);
                }
            }
            for (int32_t i = walk.next(0); i < pass.count; i = walk.next(i + 1)) {
                DCB* o = &pass.objects[i];
                if (places && i < kept && places[i].used && o != scanner) {
                    // The side filter and the reach below, on the copy.
                    const PersonPlace& q = places[i];
                    assert(!o->def_index || (q.side == o->side && q.allied == (allied(o) ? 1 : 0)));
                    if (!(saved & SCAN_ANY_SIDE)) {
                        const bool waived = (saved & SCAN_ALLIED_WAIVER) && (q.allied || scannerAllied);
                        if (!waived && (q.side == 0 || q.side == scan->side)) continue;
                    }
                    if (placeOutOfReach(q, m, beyond)) {
#ifndef NDEBUG
                        int32_t aim[3];
                        if (o->def_index) aimPoint(o, aim);
                        assert(!o->def_index || distanceFloor(&m, aim) > reach);
#endif
                        continue;
                    }
                }
                if (!o->def_index || (o->flags & (DCB_NOT_TARGETABLE | DCB_HELD)) || deadTooLong(o) || o == scanner)
                    continue;
                if ((saved & SCAN_NOT_RIDER) && o == scanner->rider) continue;
                if (!(saved & SCAN_ANY_SIDE)) {
                    const bool waived = (saved & SCAN_ALLIED_WAIVER) && (allied(o) || allied(scanner));
                    if (!waived && (o->side == 0 || o->side == scan->side)) continue;
                }
                if (hiddenPlayer(o)) continue;
                consider(scan, o, m, eye, table, &count);
            }
        }
        if (saved & SCAN_TRACKED) {
            const int32_t n = std::clamp(round_State.trackedCount, 0, kTrackedRounds);
            for (int32_t k = 0; k < n; ++k)
                if (round_State.tracked[k].object) consider(scan, round_State.tracked[k].object, m, eye, table, &count);
        }
    }
    scan->flags = saved;

    int32_t ahead[3] = {eye[0], eye[1], eye[2]};
    int32_t s, c;
    math_SinCosFast(static_cast<uint32_t>(scanner->yaw), &s, &c);
    ahead[0] = static_cast<int32_t>(ahead[0] + ((int64_t(c) * kSecondEyeAhead) >> 22));
    ahead[1] = static_cast<int32_t>(ahead[1] + ((int64_t(s) * kSecondEyeAhead) >> 22));
    const bool indoors = (scanner->flags & DCB_IN_BUILDING) != 0;

    DCB* result = nullptr;
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i) {
        DCB* candidate = table[i].object;
        int32_t aim[3];
        aimPoint(candidate, aim);
        const bool inSight = query_SegmentClear(scanner, candidate, eye, aim, 0) ||
                             (indoors && query_SegmentClear(scanner, candidate, ahead, aim, 0));
        if (!inSight) continue;
        if (!result) result = candidate;
        if (!list) return result;
        if (written >= max) break;
        list[written++] = candidate;
        if (written == max) break;
    }
    scan->found = list ? written : 0;
    return result;
}

DCB* query_PickUnexcluded(DCB*, int32_t count, DCB* const* candidates, DCB** exclusion, int32_t exclusionCount) {
    if (!candidates) return nullptr;
    for (int32_t i = 0; i < count; ++i) {
        bool excluded = false;
        for (int32_t k = 0; k < exclusionCount && exclusion && !excluded; ++k) excluded = exclusion[k] == candidates[i];
        if (!excluded) return candidates[i];
    }
    for (int32_t k = 0; k < exclusionCount && exclusion; ++k) exclusion[k] = nullptr;
    return candidates[0];
}
