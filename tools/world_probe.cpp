// world_probe <folder> <mission>: loads a mission headless as a dedicated server would and prints,
// one section each: the line-of-sight matrix between the people and items, each soldier's target
// scan, and the floor height under every object.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "mission_tool.h"
#include "program/main.h"
#include "tool_fixed.h"
#include "world/dcb.h"
#include "world/fall.h"
#include "world/query.h"
#include "world/scan.h"

namespace {

constexpr double kUnit = 65536.0;

struct Entry {
    DCB* object;
    int32_t index;  // 1-based object index
};

std::vector<Entry> used(DCB* array, int32_t count) {
    std::vector<Entry> out;
    for (int32_t i = 0; array && i < count; ++i)
        if (array[i].def_index) out.push_back({&array[i], dcb_PersonIndex(&array[i])});
    return out;
}

const char* nameOf(const DCB* o) { return o->def ? o->def->name : "?"; }

// Rows and columns: the people, then the items; 1 when the two see each other.
void printSightMatrix() {
    std::vector<Entry> all = used(dcb_Arrays.people, dcb_Arrays.peopleCount);
    for (const Entry& e : used(dcb_Arrays.items, dcb_Arrays.itemCount)) all.push_back(e);
    std::printf("sight %zu objects\n", all.size());
    for (const Entry& row : all) {
        std::printf("  %5d %-12s ", row.index, nameOf(row.object));
        for (const Entry& col : all)
            std::putchar(row.object == col.object                            ? '-'
                         : query_ObjectsSeeEachOther(row.object, col.object) ? '1'
                                                                             : '0');
        std::putchar('\n');
    }
}

// A soldier's usual scan: visual and proximity sensors over people, items and decorations.
void printScans() {
    std::printf("scans\n");
    for (const Entry& e : used(dcb_Arrays.people, dcb_Arrays.peopleCount)) {
        DCB* p = e.object;
        TargetScan scan{};
        scan.pose = p->pos;
        scan.scanner = p;
        scan.flags = SCAN_VISUAL | SCAN_PROXIMITY | SCAN_PEOPLE | SCAN_ITEMS | SCAN_DECORATIONS;
        scan.type = 7;
        scan.visualRange = 100 << 16;
        scan.proximityRange = 40 << 16;
        scan.proximityCone = 0x7FFFFF80;
        scan.visualCone = 0x31C71C40;  // 70 degrees
        scan.side = p->side;
        DCB* list[8];
        DCB* chosen = query_ScanTargets(&scan, list, 8);
        std::printf("  %5d side %d target %d found %d", e.index, p->side, dcb_PersonIndex(chosen), scan.found);
        for (int32_t k = 0; k < scan.found; ++k) std::printf(" %d", dcb_PersonIndex(list[k]));
        std::putchar('\n');
    }
}

// The floor under each object (probed from just above it) and what it stands on.
void printFloors() {
    std::printf("floors\n");
    struct Array {
        const char* kind;
        DCB* objects;
        int32_t count;
    } const arrays[3] = {{"person", dcb_Arrays.people, dcb_Arrays.peopleCount},
                         {"item", dcb_Arrays.items, dcb_Arrays.itemCount},
                         {"decoration", dcb_Arrays.decorations, dcb_Arrays.decorationCount}};
    for (const Array& a : arrays)
        for (const Entry& e : used(a.objects, a.count)) {
            DCB* o = e.object;
            const int32_t point[3] = {o->pos[0], o->pos[1], fixtures::tool_AddSaturated(o->pos[2], 0x1000)};
            DCB* on = nullptr;
            const int32_t floor = world_GetFloorHeight(point, o, &on, (o->flags & DCB_IN_BUILDING) ? 1 : 0);
            std::printf("  %5d %-10s %-12s z %8.3f floor %8.3f on %d\n", e.index, a.kind, nameOf(o), o->pos[2] / kUnit,
                        floor / kUnit, dcb_PersonIndex(on));
        }
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and models bind the game's functions
    if (argc != 3) {
        std::fprintf(stderr, "usage: world_probe <folder> <mission>\n");
        return 2;
    }
    fixtures::ToolFolder folder;
    if (!fixtures::tool_LoadMission(folder, "world_probe", argv[1], argv[2], 0, false)) return 1;
    printSightMatrix();
    printScans();
    printFloors();
    fixtures::tool_UnloadMission();
    return 0;
}
