// Shared set-up of the AI person tests: one soldier definition, the object block, an animation map
// written with the actions a test asks for, people placed in the people array, and the sounds,
// launches and effects of the update recorded instead of played.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/nav.h"
#include "anim_writer.h"
#include "character/organic.h"
#include "character/person_state.h"
#include "character/player.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/notes.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "scratch.h"
#include "terrain/env.h"
#include "units.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/events.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/tick.h"
#include "world/world_state.h"

namespace aitest {

struct Played {
    const SndTrigSet* set;
    int32_t z;
};
inline std::vector<Played> sounds;
inline std::vector<int32_t> launches;
inline std::vector<std::string> effects;
inline std::vector<int32_t> hits;  // event numbers received by the class event

inline int recordSound(SndTrigSet* set, const int32_t* pos, const DCB*) {
    sounds.push_back({set, pos ? pos[2] : 0});
    return 1;
}
inline void recordLaunch(const PosRecord*, DCB*, int32_t ammo) { launches.push_back(ammo); }
inline ParticleSystem* recordEffect(const EffectSpawn* s, const SegmentQuery*) {
    effects.push_back(s->name ? s->name : "");
    return nullptr;
}
inline int32_t recordEvent(DCB*, int32_t event, int32_t) {
    hits.push_back(event);
    return 0;
}

// A model matrices function: part 0 stands where its object does, unturned.
inline FixMatrix* matricesAtObject(void*, DCB* object, int32_t) {
    static FixMatrix parts[1];
    parts[0] = FixMatrix{{{1 << 22, 0, 0, object->pos[0]},
                          {0, 1 << 22, 0, object->pos[1]},
                          {0, 0, 1 << 22, object->pos[2]},
                          {0, 0, 0, 1 << 22}}};
    return parts;
}

// Stand-ins for the soldier's sound sets: distinct addresses that only the recorder compares.
inline SndTrigSet* fakeSet(int32_t index) { return reinterpret_cast<SndTrigSet*>(0x1000 + 16 * index); }

struct AiTest : ::testing::Test {
    testutil::ScratchDir dir;
    ItemDef* soldier = nullptr;

    void SetUp() override {
        math_InitSinTable();
        itemdef_FreeAll();
        itemdef_Grow();  // index 0 unused
        soldier = itemdef_Grow();
        std::strcpy(soldier->name, "soldier");
        std::strcpy(soldier->anim_def, "soldier");
        soldier->category = 3;
        soldier->hp = 100;
        soldier->kind.person.deathTime = 300;
        soldier->kind.person.clipSize = 10;
        for (int32_t s = 0; s < kItemSoundSets; ++s) soldier->soundSets[s] = fakeSet(s);
        ASSERT_EQ(1, dcb_AllocArrays());
        world_ClearAll();
        world_ResetTick();
        world_Reset();
        ainav_SetGraph(nullptr, 0, nullptr, 0);
        server_SetNetworked(0);
        server_SetHost(0);
        events_Clear();
        event_ClearNotes();
        wac_ForceAnim = 0;
        localperson_State.object = nullptr;
        missionclock_State.paused = missionclock_State.frozen = 0;
        env_State.waterHeight = -100 * U;
        sounds.clear();
        launches.clear();
        effects.clear();
        hits.clear();
        organic_State.outputs = {recordSound, recordLaunch, recordEffect};
    }
    void TearDown() override {
        organic_Reset();
        animmap_Shutdown();  // before the people its instances point at go
        world_ClearAll();
        dcb_FreeArrays();
        itemdef_FreeAll();
        ainav_SetGraph(nullptr, 0, nullptr, 0);
        server_SetNetworked(0);
        server_SetHost(0);
        localperson_State.object = nullptr;
    }

    // Writes the soldier's map with these actions (each a looping sequence with no root motion and
    // these event bits on every sample) and starts the animation registry.
    void writeMap(const std::vector<std::string>& actions, uint32_t events = 0) {
        fixtures::BadRoot root;
        root.top = 1.75f;
        root.events = events;
        const std::vector<uint8_t> seq = fixtures::badFile(fixtures::badSwing(3, 20, 15, true, 10.0f, root));
        ASSERT_TRUE(testutil::writeFile("failsafe.bad", seq.data(), seq.size()));
        ASSERT_TRUE(testutil::writeFile("seq.bad", seq.data(), seq.size()));
        std::vector<fixtures::AdmLine> lines = {{"anim_reset", {"failsafe"}}};
        for (const std::string& a : actions) lines.push_back({a, {"seq"}});
        const std::vector<uint8_t> adm = fixtures::admFile(lines, false);
        ASSERT_TRUE(testutil::writeFile("soldier.adm", adm.data(), adm.size()));
        animmap_Init();
        animmap_Load("soldier", kAnimMapSeed, nullptr);
    }

    // A soldier in the next people slot at (x, y, z) facing yaw, with a person extension and,
    // when the map was written, an animation instance.
    DCB* addPerson(int32_t missionId, int32_t x, int32_t y, int32_t z = 0, int32_t yaw = 0) {
        DCB* p = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
        if (p->person_ext) p->person_ext->owner = nullptr;
        std::memset(static_cast<void*>(p), 0, sizeof *p);
        p->def_index = 1;
        p->def = soldier;
        p->mission_id = missionId;
        p->pos[0] = x, p->pos[1] = y, p->pos[2] = z;
        std::memcpy(p->prev_pos, p->pos, sizeof p->pos);
        p->yaw = p->heading = p->prev_pos[3] = yaw;
        p->hit_points = 100;
        p->radius = U;
        p->side = 1;
        p->owner_slot = 255;
        p->think = organic_Think;
        p->event = recordEvent;
        EXPECT_NE(nullptr, dcb_AttachPersonExt(p));
        if (animmap_Registry()) animmap_CreateInstance(p);
        return p;
    }

    // Runs world steps from..to (inclusive) of the person's think.
    static void run(DCB* p, int32_t from, int32_t to) {
        for (int32_t s = from; s <= to && p->def_index; ++s) {
            world_State.stepCount = s;
            organic_Think(p);
        }
    }
};

}  // namespace aitest
