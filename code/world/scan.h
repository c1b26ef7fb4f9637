// Target scan: every automatic choice of a target is one scan of the object arrays with a filled-in
// request. Objects that some sensor of the request perceives are scored by its scan type, sorted
// best first, and the first one also in sight is the choice.
#pragma once

#include <cstdint>

struct DCB;
struct FixMatrix;

// Request flags.
enum : uint32_t {
    SCAN_VISUAL = 0x1,
    SCAN_HEAT = 0x2,
    SCAN_PROXIMITY_CONE = 0x4,  // the proximity sensor works only within its cone
    SCAN_ANY_SIDE = 0x8,
    SCAN_PROXIMITY = 0x10,
    SCAN_PEOPLE = 0x20,
    SCAN_ITEMS = 0x40,
    SCAN_DECORATIONS = 0x80,
    SCAN_ALLIED_WAIVER = 0x100,  // side filter waived for people whose extension has flag 0x200
    SCAN_TRACKED = 0x200,        // the tracked-round list
    SCAN_NOT_RIDER = 0x400,
    SCAN_DEFER_SIGHT = 0x8000,  // inside the scan only
};

// The reject score.
constexpr int32_t kScanReject = 0x7FFFFFFF;
constexpr int32_t kScanCandidates = 128;
// A killed target stays a candidate for this many game ticks.
constexpr int32_t kScanDeadTicks = 16;

struct TargetScan {
    const int32_t* pose;  // x, y, z, yaw, pitch, roll of the scanning point
    DCB* scanner;         // required
    uint32_t flags;
    int32_t type;                                    // scoring rule 0-11
    int32_t heatRange, visualRange, proximityRange;  // 16.16
    uint32_t proximityCone, heatCone, visualCone;    // half-angles; the proximity cone also limits type 5
    int16_t side;                                    // 0 neutral
    int32_t found;                                   // out: targets written to the list
};

// The chosen target, or null. With a list (cleared first, at most max <= 128 entries) every
// candidate in sight is written in order of choice and found tells how many; without one the first
// in sight is returned at once and found is 0.
DCB* query_ScanTargets(TargetScan* scan, DCB** list, int32_t max);
// 1 when the target is perceived (and, unless the sight test is deferred, in sight); bearing gets
// the six-word bearing record and angle the off-axis estimate (both left alone for a target no
// sensor can reach).
int32_t query_TargetVisibility(DCB* target, TargetScan* scan, int32_t bearing[6], const FixMatrix* matrix,
                               const int32_t eye[3], uint32_t* angle);
// The target's score under the scan type (larger is better), or kScanReject.
int32_t query_ScoreTarget(const TargetScan* scan, DCB* target, int32_t distance, uint32_t angle);
// query_TargetVisibility for one target with the scan's own matrix and eye; bearing (may be null)
// gets the target's bearing record whatever the result.
int32_t query_IsTargetVisible(TargetScan* scan, DCB* target, int32_t bearing[6]);
// The first of the first count candidates not in the exclusion list; when all are excluded (or
// count is 0) the list is cleared and the first candidate returned. current is not used.
DCB* query_PickUnexcluded(DCB* current, int32_t count, DCB* const* candidates, DCB** exclusion, int32_t exclusionCount);
