/*
 * Reads transport run orders from text, starts them at their tick and prints how the runs fare.
 * evac_ParseOrder turns one text into an EvacOrder, evac_Tick hands the orders due to
 * helievac_Start, and evac_Report reads the shared helievac_State without changing it. evac_Start
 * resets that state, so it has to come before the first tick.
 */
#include "evac_run.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "ai/aiveh.h"
#include "ai/trun.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"

namespace fixtures {

namespace {

constexpr int32_t kEvacAction = 39;

// One number of the order: decimal, within [lo, hi], ended by `end`.
bool evacNumber(const char** at, char end, int64_t lo, int64_t hi, int64_t* value) {
    // On success `*at` moves past `end`, ready for the next number, but stays on the closing zero
    // when that is the end. On failure neither `*at` nor `*value` changes.
    char* stop = nullptr;
    const long long v = std::strtoll(*at, &stop, 10);
    // A number too long for strtoll comes back as its largest or smallest value, which the range
    // test then refuses.
    if (stop == *at || *stop != end || v < lo || v > hi) return false;
    *value = v;
    *at = stop + (end ? 1 : 0);
    return true;
}

// '-' means no handle was set, 'x' that one is set but its object is gone.
char evacAlive(int32_t handle) { return handle == 0 ? '-' : dcb_FromHandle(handle) ? '+' : 'x'; }

}  // namespace

bool evac_ParseOrder(const char* text, EvacOrder* order, std::string* problem) {
    // A null text is read as an empty one and fails at the first number.
    const char* at = text ? text : "";
    int64_t action = 0, kind = 0, subject = 0, run = 0, tick = 0;
    if (!evacNumber(&at, ':', 0, 0x7FFFFFFF, &action) || !evacNumber(&at, ':', 0, 0x7FFFFFFF, &kind) ||
        !evacNumber(&at, ':', 0, 0x7FFFFFFF, &subject) || !evacNumber(&at, '@', 0, 0x7FFFFFFF, &run) ||
        !evacNumber(&at, '\0', 0, 0x7FFFFFFF, &tick)) {
        *problem = "expected 39:<kind>:<id>:<run>@<tick>";
        return false;
    }
    // Tested only after the whole text has parsed, so a malformed order gets the format message,
    // not this one.
    if (action != kEvacAction) {
        *problem = "only event action 39 (a transport run) can be given";
        return false;
    }
    if (kind != 1 && kind != 2) {
        *problem = "the run's kind is 1 (on foot) or 2 (by helicopter)";
        return false;
    }
    *order = EvacOrder{static_cast<int32_t>(kind), static_cast<int32_t>(subject), static_cast<int32_t>(run), tick};
    return true;
}

void evac_Start() {
    helievac_EnableTypes();
    helievac_Reset();
}

void evac_Tick(const std::vector<EvacOrder>& orders, int64_t tick) {
    for (const EvacOrder& o : orders)
        if (o.tick == tick) {
            // The result is judged by the run count: if it has not grown after the call, the order
            // is printed as refused.
            const int32_t before = helievac_State.count;
            helievac_Start(o.kind, o.subject, o.run);
            std::printf("  evac start kind %d subject %d run %d: %s\n", o.kind, o.subject, o.run,
                        helievac_State.count > before ? "started" : "refused");
        }
    // Ticks 0, 4, 8 and so on update the runs. A run started at tick 8 is updated in that same
    // call, one started at tick 9 first at tick 12.
    if ((tick & 3) == 0) helievac_UpdateAll();
}

void evac_Report(int64_t tick) {
    const HelievacState& s = helievac_State;
    std::printf("  evac tick %" PRId64 " runs %d\n", tick, s.count);
    // The second bound keeps the index inside `runs` whatever the count says.
    for (int32_t i = 0; i < s.count && i < kHeliRuns; ++i) {
        const HeliRun& r = s.runs[i];
        std::printf("  run %d state %d carrier %d subject %c crew %c%c helicopter %c at %d %d %d", i, r.state,
                    r.carrier, evacAlive(r.subject), evacAlive(r.crew1), evacAlive(r.crew2), evacAlive(r.helicopter),
                    r.landing[0], r.landing[1], r.landing[2]);
        // The helicopter's place (whole units) and its AI's distance to the route point (16.16).
        if (const DCB* h = dcb_FromHandle(r.helicopter))
            std::printf(" helicopter at %d,%d,%d route distance %d", h->pos[0] >> 16, h->pos[1] >> 16, h->pos[2] >> 16,
                        h->vehicle_ai ? h->vehicle_ai->route.distance : -1);
        // The crew's places and the subject's, "aboard" while one stands on the helicopter, and which
        // crew member carries the subject.
        const DCB* helicopter = dcb_FromHandle(r.helicopter);
        // A crew member whose handle no longer resolves prints no place; its 'x' or '-' above
        // tells why.
        for (const int32_t handle : {r.crew1, r.crew2})
            if (const DCB* c = dcb_FromHandle(handle))
                std::printf(" crew %d at %d,%d,%d%s", c->mission_id, c->pos[0] >> 16, c->pos[1] >> 16, c->pos[2] >> 16,
                            helicopter && c->parent == helicopter ? " aboard" : "");
        if (const DCB* subject = dcb_FromHandle(r.subject))
            std::printf(" subject at %d,%d,%d%s carried by %d", subject->pos[0] >> 16, subject->pos[1] >> 16,
                        subject->pos[2] >> 16, helicopter && subject->parent == helicopter ? " aboard" : "",
                        subject->dragger ? subject->dragger->mission_id : 0);
        std::printf("\n");
    }
}

}  // namespace fixtures
