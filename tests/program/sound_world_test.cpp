// World sound hears the running game: the camera's object listens, its seat and carrier are part
// of it, the object records and the mission's clock and pause flag answer.
#include "program/sound_world.h"

#include <gtest/gtest.h>

#include "engine/wsnd.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"

namespace {

class SoundWorldTest : public ::testing::Test {
protected:
    const WsndWorld& w = *program_SoundWorld();
    void SetUp() override {
        ASSERT_EQ(1, dcb_AllocArrays());
        dcb_ClearAll();
    }
    void TearDown() override {
        cam_State.target = nullptr;
        missionclock_State.paused = 0;
        missionclock_State.tick = 0;
        wsnd_SetWorld(nullptr);
        dcb_FreeArrays();
    }
};

TEST_F(SoundWorldTest, ListenerIsTheCamerasObjectWithItsSeatAndCarrier) {
    DCB* me = &dcb_Arrays.people[0];
    DCB* seat = &dcb_Arrays.items[0];
    DCB* carrier = &dcb_Arrays.items[1];
    DCB* other = &dcb_Arrays.people[1];
    EXPECT_EQ(nullptr, w.listenerObject());
    EXPECT_FALSE(w.isListenerGroup(me));  // no listener, no group
    cam_State.target = me;
    me->riding = seat;
    me->rider = carrier;
    EXPECT_EQ(me, w.listenerObject());
    struct Case {
        const DCB* object;
        bool inGroup;
    };
    for (const Case& c :
         {Case{me, true}, Case{seat, true}, Case{carrier, true}, Case{other, false}, Case{nullptr, false}})
        EXPECT_EQ(c.inGroup, w.isListenerGroup(c.object)) << c.object;
}

TEST_F(SoundWorldTest, ObjectsClockAndPauseComeFromTheGame) {
    DCB* o = &dcb_Arrays.items[3];
    EXPECT_FALSE(w.objectExists(o));  // a free slot
    EXPECT_FALSE(w.objectExists(nullptr));
    o->def_index = 5;
    o->pos[0] = 0x10000, o->pos[1] = 0x20000, o->pos[2] = 0x30000;
    EXPECT_TRUE(w.objectExists(o));
    EXPECT_EQ(o->pos, w.objectPosition(o));
    EXPECT_EQ(nullptr, w.objectPosition(nullptr));
    EXPECT_EQ(dcb_PersonIndex(o), w.objectIndex(o));
    EXPECT_NE(w.objectIndex(o), w.objectIndex(&dcb_Arrays.items[4]));
    EXPECT_EQ(nullptr, w.objectLoopSet(o));  // no definition, no loop
    missionclock_State.tick = 1234;
    EXPECT_EQ(1234u, w.missionFrame());
    EXPECT_FALSE(w.paused());
    missionclock_State.paused = 1;
    EXPECT_TRUE(w.paused());
    // Without neighbours nothing stands between two points on flat ground.
    const int32_t from[3] = {0, 0, 0x10000}, to[3] = {0x100000, 0, 0x10000};
    EXPECT_EQ(1, w.lineOfSight(o, nullptr, from, to, 0));
}

}  // namespace
