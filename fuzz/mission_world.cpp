// The world on mission files from memory (fuzz/mission_file.cpp fuzzes the readers alone, many times
// faster): the check and the loader on arbitrary bytes, then 256 world ticks of
// whatever loaded (its definitions bound to the classes of the tables, its doors opened first),
// with the group counts and the neighbour lists, every person an animated AI soldier (the fixture
// map, from memory) thinking on what it loaded, moved against its neighbours (and scanning for
// targets now and then) and the items falling or bouncing; the first person is a player-driven
// one walking, changing stance and jumping through the loaded area boxes. At the end every object
// is drawn once and asked for its part matrices through a visual class of the table (a three-part
// model without batches, so no device is needed).
#include <cstdint>
#include <cstring>

#include <vector>

#include "anim_writer.h"
#include "character/organic.h"
#include "character/player.h"
#include "engine/file.h"
#include "mission/mission.h"
#include "mission_defs.h"
#include "net/netmode.h"
#include "parts_model.h"
#include "program/mission_frame.h"
#include "world/animmap.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/door.h"
#include "world/events.h"
#include "world/fall.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/move.h"
#include "world/scan.h"
#include "world/tick.h"

namespace {

// The definitions, then the soldier's animations.
int setUp() {
    if (!fuzz_MissionDefinitions()) return 0;
    // The soldier's map and sequences as memory files.
    static const std::vector<uint8_t> sequence = fixtures::badFile(
        fixtures::badSwing(3, 12, 15, true, 20.0f, fixtures::BadRoot{0.0f, 0.0f, 0.1f, 0.0f, 1.75f, 0x1Fu}));
    static const std::vector<uint8_t> map = fixtures::admFile({{"anim_reset", {"seq"}},
                                                               {"anim_idle", {"seq"}},
                                                               {"anim_walk_forward", {"seq"}},
                                                               {"anim_run_forward", {"seq"}},
                                                               {"anim_attack", {"seq"}},
                                                               {"anim_jump_loop", {"seq"}},
                                                               {"anim_reload", {"seq"}},
                                                               {"anim_guard", {"seq"}}},
                                                              false);
    file_SetMemoryFile("failsafe.bad", sequence.data(), static_cast<int32_t>(sequence.size()));
    file_SetMemoryFile("seq.bad", sequence.data(), static_cast<int32_t>(sequence.size()));
    file_SetMemoryFile("soldier.adm", map.data(), static_cast<int32_t>(map.size()));
    server_SetHost(1);
    return 1;
}

// Every person becomes an AI soldier: spawned (animated, with a person extension when one is
// free) and thinking every tick.
void bindSoldiers() {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index) continue;
        p->think = organic_Think;
        organic_Spawn(p);
    }
}

// Items fall (even slots) or fly off along a velocity taken from their position (odd slots).
void loosenItems() {
    for (int32_t i = 0; i < dcb_Arrays.itemCount; ++i) {
        DCB* it = &dcb_Arrays.items[i];
        if (!it->def_index) continue;
        it->think = (i & 1) ? think_Bounce : think_Fall;
        it->bounce_count = 4;
        for (int a = 0; a < 3; ++a) it->vel[a] = (it->pos[(a + 1) % 3] & 0x3FFFF) - 0x20000;
    }
}

// Every person moves; on every 16th step each one also scans for targets with every sensor.
void movePeople(int32_t step) {
    for (int32_t i = 0; i < dcb_Arrays.peopleCount; ++i) {
        DCB* p = &dcb_Arrays.people[i];
        if (!p->def_index) continue;
        world_MoveCharacter(p, 0x4000, 0x1C000);
        if (step & 15) continue;
        TargetScan scan{};
        scan.scanner = p;
        scan.flags = 0x3FF;
        scan.type = ((step >> 4) % 7) + 5;
        scan.heatRange = scan.visualRange = scan.proximityRange = 200 << 16;
        scan.proximityCone = scan.heatCone = scan.visualCone = 0x20000000;
        scan.side = p->side;
        DCB* list[8];
        query_ScanTargets(&scan, list, 8);
    }
}

// Every definition takes an object class and a think class of the tables, shifted by the first
// input byte, so that the runs bind every class of both tables in turn.
void bindClasses(uint8_t shift) {
    for (int32_t k = 0; k < itemdef_Count(); ++k) {
        ItemDef* d = itemdef_Get(k);
        const ObjectClass& object = class_ObjectClasses()[size_t(k + shift) % class_ObjectClasses().size()];
        const ThinkClass& think = think_ThinkClasses()[size_t(k + shift) % think_ThinkClasses().size()];
        class_BindItemDef(object.tag, d);
        think_BindItemDef(think.tag, d);
    }
}

// The walker's commands: a direction and speed, crouch or prone, a jump and the lean keys, changing
// every 32 steps from a seed byte.
uint32_t playerFlags(int32_t step, uint8_t seed) {
    const uint32_t phase = static_cast<uint32_t>(step >> 5) + seed;
    uint32_t f = (phase & 7) | (phase & 8 ? 0 : 0x80000u);
    if (phase & 0x10) f |= 0x40;
    if (phase & 0x20) f |= 0x20;
    if ((step & 63) < 4) f |= 0x10000;
    if (phase & 0x40) f |= 0x20000;
    return f;
}

// Every object is drawn and posed once by a visual class of the table, shifted like the classes.
void drawAll(uint8_t shift) {
    static fixtures::PartsModel model({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}});
    static uint8_t raw[3][128] = {};
    static CollisionModel parts = [] {
        CollisionModel cm{};
        cm.partStore.resize(3);
        for (int p = 0; p < 3; ++p) cm.partStore[size_t(p)].raw = raw[p];
        cm.parts = cm.partStore.data();
        cm.partCount = 3;
        return cm;
    }();
    int32_t k = shift;
    for (const DcbSpan& span : dcb_ObjectArrays())
        for (int32_t i = 0; i < span.count; ++i) {
            DCB* o = &span.array[i];
            if (!o->def_index) continue;
            const VisualClass& row = objdraw_Visuals()[size_t(k++) % objdraw_Visuals().size()];
            if (row.draw) row.draw(&model.rm, nullptr, o, 0);
            if (row.matrices) row.matrices(&parts, o, 0);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int ready = setUp();
    if (!ready) return 0;
    bindClasses(size ? data[0] : 0);
    world_CheckMissionImage(data, size);
    if (world_LoadMissionImage(data, size)) {
        animmap_Init();
        world_InitGroupCounts();
        world_ResetTick();
        world_RebuildNeighbourLists();
        localperson_State.object = dcb_Arrays.peopleCount > 0 ? &dcb_Arrays.people[0] : nullptr;
        for (int32_t i = 0; i < dcb_Arrays.decorationCount; ++i) class_door_event(&dcb_Arrays.decorations[i], 7, 0);
        loosenItems();
        bindSoldiers();
        DCB* walker =
            localperson_State.object && localperson_State.object->def_index ? localperson_State.object : nullptr;
        if (walker) {
            walker->think = organic_PlayerThink;
            organic_PlayerSpawn(walker);
            localperson_State.object = walker;
        }
        for (int32_t step = 0; step < 256; ++step) {
            if (walker) walker->person_flags = playerFlags(step, size ? data[size - 1] : 0);
            frame_WorldTick(step);
            movePeople(step);
        }
        missionclock_State.exitCode = 0;
        drawAll(size ? data[0] : 0);
        world_CountGroupMembers();
        for (int32_t p = 0; p < 3; ++p) world_MarkerPathEntry(p, 0);
        mission_WorldDigest();
        animmap_Shutdown();
        events_Clear();
    }
    localperson_State.object = nullptr;
    world_ClearAll();
    return 0;
}
