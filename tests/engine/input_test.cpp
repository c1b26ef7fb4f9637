/*
 * Checks the input layer without a real mouse or controller. Mouse messages go straight into
 * sys_DispatchMouse and the listeners note what they hear in g_heard; controllers are played by a
 * recording backend whose device list and readings the tests fill in. Results are read from
 * input_State, the shared state of the engine. For controllers the order matters: choose the
 * backend, add devices, start the service, set readings, poll, and release before the backend is
 * taken away.
 */
#include "engine/input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "platform/joy_record.h"

namespace {

// ---- Mouse listeners

struct Heard {
    // 0 when listenerA was called, 1 when listenerB was.
    int listener;
    int event;
    uint32_t keyState;
};
// Global because listeners are plain functions that receive no context of their own; the fixture
// clears it before each test.
std::vector<Heard> g_heard;

int listenerA(int event, uint32_t keyState) {
    g_heard.push_back({0, event, keyState});
    return 0;
}
int listenerB(int event, uint32_t keyState) {
    g_heard.push_back({1, event, keyState});
    return 7;  // ignored
}

// The listener table outlives a test, so it is emptied both before and after each one.
class Mouse : public ::testing::Test {
protected:
    void SetUp() override {
        sys_SetMouseHandler(nullptr);
        input_Reset();
        g_heard.clear();
    }
    void TearDown() override { sys_SetMouseHandler(nullptr); }
};

// Puts a signed wheel delta in the high word and leaves the key flags in the low word at zero.
// Going through uint16_t keeps the sign out of the upper bits before the shift: -250 becomes
// 0xFF06, so the result is 0xFF060000.
uint32_t wheelWord(int16_t delta) { return static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16; }

// Plain and NC forms of a button message give the same code. Moves, presses and releases each have
// a bit of their own, while the two double clicks come through as 0x203 and 0x209.
TEST_F(Mouse, MessagesBecomeEventCodes) {
    const std::pair<uint32_t, int> cases[] = {
        {MOUSEMSG_MOVE, 1},          {MOUSEMSG_LBUTTONDOWN, 2},       {MOUSEMSG_NCLBUTTONDOWN, 2},
        {MOUSEMSG_LBUTTONUP, 4},     {MOUSEMSG_NCLBUTTONUP, 4},       {MOUSEMSG_RBUTTONDOWN, 8},
        {MOUSEMSG_NCRBUTTONDOWN, 8}, {MOUSEMSG_RBUTTONUP, 16},        {MOUSEMSG_NCRBUTTONUP, 16},
        {MOUSEMSG_MBUTTONDOWN, 32},  {MOUSEMSG_NCMBUTTONDOWN, 32},    {MOUSEMSG_MBUTTONUP, 64},
        {MOUSEMSG_NCMBUTTONUP, 64},  {MOUSEMSG_LBUTTONDBLCLK, 0x203}, {MOUSEMSG_MBUTTONDBLCLK, 0x209},
    };
    sys_SetMouseHandler(listenerA);
    for (auto [message, code] : cases) {
        g_heard.clear();
        sys_DispatchMouse(0x11, 0, message, 0);
        ASSERT_EQ(1u, g_heard.size()) << message;
        EXPECT_EQ(code, g_heard[0].event) << message;
        EXPECT_EQ(0x11u, g_heard[0].keyState);
    }
}

TEST_F(Mouse, PositionIsTakenOnlyWhenValidAndIsSigned) {
    // The position word holds y in its high half and x in its low half, both signed: 0xFFF6 is -10
    // and 0xFFFB is -5. The last argument says whether the position counts.
    sys_DispatchMouse(1, (0xFFF6u << 16) | 0xFFFBu, MOUSEMSG_MOVE, 1);
    EXPECT_EQ(-5, input_State.mouse.x);
    EXPECT_EQ(-10, input_State.mouse.y);
    EXPECT_EQ(1u, input_State.mouse.buttons);
    // With the flag at 0 the point (9, 7) is ignored, yet the buttons are still taken from the key
    // state.
    sys_DispatchMouse(2, (7u << 16) | 9u, MOUSEMSG_NCRBUTTONDOWN, 0);
    EXPECT_EQ(-5, input_State.mouse.x);
    EXPECT_EQ(-10, input_State.mouse.y);
    EXPECT_EQ(2u, input_State.mouse.buttons);
}

TEST_F(Mouse, WheelGathersNotchesForTheFirstListenerOnly) {
    sys_AddMouseHandler(listenerA, nullptr);
    sys_AddMouseHandler(listenerB, nullptr);
    sys_DispatchMouse(wheelWord(40), 0, MOUSEMSG_WHEEL, 0);
    sys_DispatchMouse(wheelWord(40), 0, MOUSEMSG_WHEEL, 0);
    // Two deltas of 40 make 80, short of the 120 of a full notch, so they are only stored. The
    // third completes the notch and leaves 0.
    EXPECT_TRUE(g_heard.empty());
    sys_DispatchMouse(wheelWord(40), 0, MOUSEMSG_WHEEL, 0);
    ASSERT_EQ(1u, g_heard.size());
    EXPECT_EQ(0, g_heard[0].listener);
    EXPECT_EQ(256, g_heard[0].event);
    EXPECT_EQ(0, input_State.mouse.wheel);

    g_heard.clear();
    // Two full notches down use 240 of the 250 and leave -10 stored. The two events are both
    // notches for the first listener, not one notch told to both listeners.
    sys_DispatchMouse(wheelWord(-250), 0, MOUSEMSG_WHEEL, 0);
    ASSERT_EQ(2u, g_heard.size());
    EXPECT_EQ(512, g_heard[0].event);
    EXPECT_EQ(512, g_heard[1].event);
    EXPECT_EQ(-10, input_State.mouse.wheel);

    g_heard.clear();
    // Unlike the wheel, a button press reaches both listeners, in slot order.
    sys_DispatchMouse(1, 0, MOUSEMSG_LBUTTONDOWN, 1);
    ASSERT_EQ(2u, g_heard.size());
    EXPECT_EQ(0, g_heard[0].listener);
    EXPECT_EQ(1, g_heard[1].listener);
}

TEST_F(Mouse, ListenerTableSlots) {
    EXPECT_EQ(nullptr, sys_SetMouseHandler(nullptr));
    MouseListener* table = sys_SetMouseHandler(listenerA);
    ASSERT_NE(nullptr, table);
    EXPECT_EQ(listenerA, table[0]);
    EXPECT_EQ(1u, input_State.mouse.listenerCount);

    // When a listener is added, the slot variable is output only, so 99 must be overwritten. When
    // the listener is null it is input and names the slot to empty.
    uint32_t slotB = 99;
    sys_AddMouseHandler(listenerB, &slotB);
    EXPECT_EQ(1u, slotB);
    EXPECT_EQ(2u, input_State.mouse.listenerCount);

    uint32_t slotA = 0;
    sys_AddMouseHandler(nullptr, &slotA);  // empties slot 0
    // The emptied slot stays in the table and the count remains 2, so dispatch has to skip a null
    // entry on its way to listenerB.
    sys_DispatchMouse(0, 0, MOUSEMSG_MOVE, 1);
    ASSERT_EQ(1u, g_heard.size());
    EXPECT_EQ(1, g_heard[0].listener);

    uint32_t again = 99;
    sys_AddMouseHandler(listenerA, &again);  // reuses the empty slot, no growth
    EXPECT_EQ(0u, again);
    EXPECT_EQ(2u, input_State.mouse.listenerCount);

    uint32_t bad = 50;
    sys_AddMouseHandler(nullptr, &bad);  // out of range: nothing happens
    EXPECT_EQ(2u, input_State.mouse.listenerCount);

    // Setting a null handler drops the whole table, not just slot 0.
    EXPECT_EQ(nullptr, sys_SetMouseHandler(nullptr));
    EXPECT_EQ(0u, input_State.mouse.listenerCount);
    EXPECT_EQ(nullptr, input_State.mouse.listeners);
}

// Filled in when the listener is registered; the listener needs it to remove itself while it is
// being called.
uint32_t g_selfSlot;
// Adding comes before removing on purpose. While slot 0 is still taken, listenerB goes to slot 1,
// which the walk has yet to reach; with slot 0 emptied first, it would be reused and the walk
// would already be past it.
int addsAndRemovesItself(int event, uint32_t keyState) {
    sys_AddMouseHandler(listenerB, nullptr);  // grows (and may move) the table being walked
    sys_AddMouseHandler(nullptr, &g_selfSlot);
    return listenerA(event, keyState);
}

TEST_F(Mouse, ListenersMayChangeTheTableWhileCalled) {
    sys_AddMouseHandler(addsAndRemovesItself, &g_selfSlot);
    sys_DispatchMouse(0, 0, MOUSEMSG_MOVE, 1);
    ASSERT_EQ(2u, g_heard.size());
    EXPECT_EQ(0, g_heard[0].listener);
    EXPECT_EQ(1, g_heard[1].listener) << "the listener added during the call is reached";
    g_heard.clear();
    // Slot 0 is empty by now, so nothing adds a further listener and listenerB is heard once.
    sys_DispatchMouse(0, 0, MOUSEMSG_MOVE, 1);
    ASSERT_EQ(1u, g_heard.size());
    EXPECT_EQ(1, g_heard[0].listener);
}

// ---- Controllers through the recording backend

JoyRecordDevice makeDevice(uint8_t id, const char* name, bool attached = true) {
    // A working stick with two hats and twenty buttons; tests then change the one capability or
    // failure they are about. Only the first id byte tells devices apart.
    JoyRecordDevice d;
    str_Copy(d.info.name, sizeof d.info.name, name);
    str_Copy(d.info.product, sizeof d.info.product, "Test Stick");
    d.info.instanceId[0] = id;
    d.info.productId[0] = 0x50;
    d.caps.attached = attached;
    d.caps.axisMask = 0xFF;
    d.caps.hats = 2;
    d.caps.buttons = 20;
    return d;
}

// Starts each test with an empty recorder, so devices must be added before input_InitDirectInput
// lists them.
class Controllers : public ::testing::Test {
protected:
    void SetUp() override {
        plat_JoyRecorder() = {};
        plat_JoyUse(plat_JoyBackendRecord());
    }
    void TearDown() override {
        // The release has to come first: the next line expects every handle opened during the test
        // to be closed again, and the backend is removed only after that.
        input_ReleaseDirectInput();
        EXPECT_EQ(0, plat_JoyRecorder().openHandles);
        plat_JoyUse(nullptr);
    }
};

// The table is an array of 32-bit words: bit 133 is bit 5 of word 4. Buttons start at 0 and hats
// at 128, with four bits per hat in the order up, down, left, right.
bool joyBit(int bit) { return (input_State.joy.current[bit / 32] >> (bit % 32)) & 1; }

// A controller bit is taken once until the latch is cleared; a bit outside the table is never
// taken and touches no latch word.
TEST(JoyLatch, TakeJoyPressLatchesOnceAndIgnoresBitsOutsideTheTable) {
    input_Reset();
    // -1 matters most here: -1 / 32 is 0 in C++, so a check of the word index alone would let it
    // through.
    for (int32_t bit : {-1, int32_t(JOY_BITS), -33}) EXPECT_FALSE(input_TakeJoyPress(bit)) << bit;
    for (uint32_t w : input_State.joy.handled) EXPECT_EQ(0u, w);
    for (int32_t bit : {0, 31, 32, int32_t(JOY_BITS) - 1}) {
        EXPECT_TRUE(input_TakeJoyPress(bit)) << bit;
        EXPECT_FALSE(input_TakeJoyPress(bit)) << bit;
    }
    // Bits 0 and 31 share word 0, bit 32 opens word 1, and the last bit is the top one of word 4,
    // 4 * 32 + 31 = 159.
    const uint32_t expected[JOY_WORDS] = {0x80000001u, 1u, 0, 0, 0x80000000u};
    for (int i = 0; i < JOY_WORDS; ++i) EXPECT_EQ(expected[i], input_State.joy.handled[i]) << i;
    input_Reset();
}

// Readings are centred on 0x8000 and up to 0x800 either way count as rest. Negative results keep
// only 16 bits: 0xFC01 stands for -1023 and 0xFE23 for -477. The scale begins at the edge of the
// band: 0xC000 is 0x4000 from the centre, less 0x800 leaves 14336 of 30720, about 477 of 1023;
// measured from the centre it would be about 511.
TEST(JoyScaling, AxesHaveADeadBandAndFullScale) {
    const std::pair<int32_t, int32_t> cases[] = {
        {0x8000, 0}, {0x8000 + 0x800, 0}, {0x8000 - 0x800, 0}, {0x8000 + 0x801, 0},
        {0, 0xFC01}, {0xFFFF, 1023},      {0xC000, 477},       {0x4000, 0xFE23},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(expected, input_ScaleAxis(value)) << value;
}

// Angles are in hundredths of a degree, clockwise from up. Up wraps round zero, from 33801 to
// 2200, so 0 is a direction; a low word of 0xFFFF is the centred hat and sets no bit.
TEST(JoyScaling, HatSectorsSetTheirBits) {
    enum { U = 1, D = 2, L = 4, R = 8 };
    const std::pair<uint32_t, int> cases[] = {
        {0, U},         {2200, U},      {2201, U | R},  {4500, U | R}, {6800, U | R},  {6801, R},
        {11200, R},     {11201, D | R}, {15000, D | R}, {15001, D},    {18000, D},     {20200, D},
        {20201, D | L}, {24800, D | L}, {24801, L},     {29200, L},    {29201, U | L}, {33800, U | L},
        {33801, U},     {35999, U},     {0xFFFF, 0},    {0x1FFFF, 0},
    };
    for (auto [value, bits] : cases) {
        input_State.joy = JoyState{};
        input_State.joy.current[4] = 0xFFFFFFFF;  // stale bits are cleared too
        // 132 is the first bit of hat 1, which leaves a hat on either side to show that only these
        // four bits are written.
        input_SetPovBits(value, 132);
        for (int i = 0; i < 4; i++) EXPECT_EQ((bits >> i) & 1, joyBit(132 + i) ? 1 : 0) << value << " bit " << i;
        EXPECT_TRUE(joyBit(128) && joyBit(136)) << "neighbouring hats untouched";
    }
}

TEST_F(Controllers, SelectedDeviceIsPolledIntoJoyState) {
    JoyRecorder& rec = plat_JoyRecorder();
    rec.devices.push_back(makeDevice(1, "Stick One"));
    rec.devices[0].caps.forceFeedback = true;
    // Refers into the device vector, so no device may be added while it is in use.
    PlatJoyReading& r = rec.devices[0].reading;
    r.axis[PLAT_AXIS_X] = 0;
    r.axis[PLAT_AXIS_Y] = 0xFFFF;
    r.axis[PLAT_AXIS_SLIDER0] = 0x8000;
    r.axis[PLAT_AXIS_RZ] = 0x4000;
    r.axis[PLAT_AXIS_RX] = 0x8400;
    r.axis[PLAT_AXIS_RY] = 0xC000;
    r.axis[PLAT_AXIS_Z] = 0x18000;  // raw axes keep their low 16 bits, sign-extended
    r.axis[PLAT_AXIS_SLIDER1] = 0x7FFF;
    r.hat[0] = 4500;
    r.hat[1] = 18000;
    r.hat[2] = 0;  // the device has two hats: ignored
    r.button[0] = r.button[19] = true;

    ASSERT_EQ(0, input_InitDirectInput(nullptr, nullptr));
    ASSERT_TRUE(input_HasDirectInput());
    ASSERT_NE(nullptr, input_State.selected.device);
    EXPECT_STREQ("Stick One", input_State.selected.name);
    EXPECT_STREQ("Test Stick", input_State.selected.productName);
    EXPECT_EQ(1, input_State.selected.instanceId[0]);
    EXPECT_EQ(1, input_State.selected.usable);
    EXPECT_EQ(1, input_State.selected.slider);
    EXPECT_EQ(1, input_State.selected.rudder);
    EXPECT_EQ(1, input_State.selected.hat[0]);
    EXPECT_EQ(1, input_State.selected.hat[1]);
    EXPECT_EQ(0, input_State.selected.hat[2]);
    EXPECT_EQ(1, input_State.selected.forceFeedback);
    // A device listed by the service has no joystick number; the multimedia ones below do.
    EXPECT_EQ(-1, input_State.selected.device->joyNumber);

    input_PollDevices();
    // The order is X, Y, SLIDER0, RZ, RX, RY, all scaled, then Z and SLIDER1 raw. 0x8400 is only
    // 0x400 off centre and reads 0; 0x18000 keeps its low word 0x8000, which is -32768.
    const int32_t axes[8] = {0xFC01, 1023, 0, 0xFE23, 0, 477, -32768, 0x7FFF};
    for (int i = 0; i < 8; i++) EXPECT_EQ(axes[i], input_State.joy.axis[i]) << "axis " << i;
    EXPECT_TRUE(joyBit(0));
    EXPECT_TRUE(joyBit(19));
    EXPECT_FALSE(joyBit(1));
    EXPECT_TRUE(joyBit(128) && joyBit(131)) << "hat 0: up and right";
    EXPECT_FALSE(joyBit(129) || joyBit(130));
    EXPECT_TRUE(joyBit(133)) << "hat 1: down";
    EXPECT_FALSE(joyBit(132) || joyBit(134) || joyBit(135));
    EXPECT_FALSE(joyBit(136)) << "hat 2 absent";

    // Handled bits survive only while their button stays down.
    input_State.joy.handled[0] = 1u | (1u << 19);
    r.button[19] = false;
    input_PollDevices();
    // The latch of button 19 falls with its release, so its next press can be taken again; button
    // 0 is still down and keeps its latch.
    EXPECT_EQ(1u, input_State.joy.handled[0]);
}

TEST_F(Controllers, UnreadableDeviceReadsCentredAndReleased) {
    JoyRecorder& rec = plat_JoyRecorder();
    rec.devices.push_back(makeDevice(1, "Stick"));
    rec.devices[0].reading.button[3] = true;
    input_InitDirectInput(nullptr, nullptr);
    // A good poll first puts button 3 down, so the failing poll that follows has something to
    // clear.
    input_PollDevices();
    ASSERT_TRUE(joyBit(3));

    // The first pass fails to acquire the device; the second acquires it but fails to read.
    for (bool acquireFails : {true, false}) {
        rec.acquireFails = acquireFails;
        rec.devices[0].readFails = !acquireFails;
        input_PollDevices();
        EXPECT_FALSE(joyBit(3));
        for (int32_t a : input_State.joy.axis) EXPECT_EQ(0, a);
        InputDevice* d = input_State.selected.device;
        EXPECT_EQ(0, d->x) << "the device keeps its reset values";
        // The device's own axis3 rests at 1023 although the published axes are all 0, so the two
        // sets of values must not be mixed up.
        EXPECT_EQ(1023, d->axis3);
        EXPECT_EQ(0xFFFFu, d->hats[0]);
    }
}

TEST_F(Controllers, DetectionOrderAndFailures) {
    JoyRecorder& rec = plat_JoyRecorder();
    rec.devices.push_back(makeDevice(1, "Unplugged", false));
    rec.devices.push_back(makeDevice(2, "Cannot open"));
    rec.devices.back().openFails = true;
    rec.devices.push_back(makeDevice(3, "Good"));
    input_InitDirectInput(nullptr, nullptr);

    ASSERT_EQ(2u, input_State.devices.count);  // the device that cannot be opened is not listed
    // New devices join at the head, so the tail is the one found first and prev leads to those
    // found later.
    InputDevice* first = input_State.devices.tail;
    EXPECT_STREQ("Unplugged", first->name);
    EXPECT_EQ(0u, first->caps & INPUT_CAP_USABLE);
    EXPECT_STREQ("Good", first->prev->name);
    // The unplugged device was found first but is passed over for the first usable one.
    EXPECT_EQ(first->prev, input_FirstUsableDevice());
    EXPECT_EQ(first->prev, input_State.selected.device);

    // With no usable device the first one is chosen, and polling it clears JoyState.
    input_FreeDevices();
    // Freeing the list also drops the selection, which would otherwise point at a freed device.
    EXPECT_EQ(nullptr, input_State.selected.device);
    EXPECT_EQ(0u, input_State.devices.count);
    // Keeps only the unplugged device, so the new listing has nothing usable in it.
    rec.devices.resize(1);
    input_EnumDevices();
    EXPECT_STREQ("Unplugged", input_FirstUsableDevice()->name);
    input_SelectDevice(input_FirstUsableDevice());
    input_State.joy.current[0] = 0xFF;
    input_PollDevices();
    EXPECT_EQ(0u, input_State.joy.current[0]);
}

TEST_F(Controllers, LongNamesAreCutWhenPublished) {
    JoyRecorder& rec = plat_JoyRecorder();
    rec.devices.push_back(makeDevice(1, ""));
    std::string longName(100, 'n');
    str_Copy(rec.devices[0].info.name, sizeof rec.devices[0].info.name, longName.c_str());
    input_InitDirectInput(nullptr, nullptr);
    EXPECT_EQ(longName, input_State.selected.device->name);
    // The device keeps all 100 characters; only the copy in selected is cut, to its first 63.
    EXPECT_EQ(longName.substr(0, 63), input_State.selected.name);
}

TEST_F(Controllers, MultimediaJoysticksStandInWithoutTheService) {
    JoyRecorder& rec = plat_JoyRecorder();
    // With the service unable to start, the listing falls back to multimedia joysticks and the
    // devices get the kind INPUT_KIND_MM.
    rec.startFails = true;
    rec.devices.push_back(makeDevice(1, "first"));
    rec.devices.push_back(makeDevice(2, "no caps"));
    rec.devices.back().capsFail = true;
    rec.devices.push_back(makeDevice(3, "third"));
    // Has to be set before the start, because the rest position is taken while the joysticks are
    // listed.
    rec.devices[0].reading.axis[PLAT_AXIS_RZ] = 0x9000;  // rudder at rest off-centre
    input_InitDirectInput(nullptr, nullptr);

    EXPECT_FALSE(input_HasDirectInput());
    ASSERT_EQ(2u, input_State.devices.count);  // the joystick without capabilities was removed
    InputDevice* d = input_State.selected.device;
    ASSERT_NE(nullptr, d);
    EXPECT_EQ(INPUT_KIND_MM, d->kind);
    EXPECT_STREQ("#1", d->name);
    EXPECT_STREQ("#1", d->productName);
    EXPECT_EQ(0, d->joyNumber);
    EXPECT_EQ(0u, get_u32le(d->instanceId));
    // Names count from 1 and ids from 0 by place in the backend's list. Dropping the second
    // joystick renumbers nothing: the third is still "#3" with id 2.
    EXPECT_STREQ("#3", input_State.devices.head->name);
    EXPECT_EQ(2u, get_u32le(input_State.devices.head->instanceId));
    EXPECT_EQ(INPUT_CAP_USABLE | INPUT_CAP_SLIDER | INPUT_CAP_RUDDER | INPUT_CAP_HAT0, d->caps);
    // The offset is -0x1000 and is added to later readings, so 0xA000 below is scaled as 0x9000.
    EXPECT_EQ(0x8000 - 0x9000, d->centringOffset);

    PlatJoyReading& r = rec.devices[0].reading;
    r.axis[PLAT_AXIS_X] = 0xFFFF;
    r.axis[PLAT_AXIS_Y] = 0x8000;
    r.axis[PLAT_AXIS_Z] = 0;
    r.axis[PLAT_AXIS_RZ] = 0xA000;
    r.hat[0] = 27000;
    r.hat[1] = 0;  // only one hat is read
    r.button[0] = r.button[15] = r.button[16] = true;
    input_PollDevices();
    EXPECT_EQ(1023, input_State.joy.axis[0]);
    EXPECT_EQ(0, input_State.joy.axis[1]);
    // Here the third axis is fed by Z, not by SLIDER0 as for a device of the service.
    EXPECT_EQ(0xFC01, input_State.joy.axis[2]);
    EXPECT_EQ(input_ScaleAxis(0x9000), input_State.joy.axis[3]) << "rudder re-centred on its rest position";
    EXPECT_TRUE(joyBit(0) && joyBit(15));
    EXPECT_FALSE(joyBit(16)) << "sixteen buttons";
    EXPECT_TRUE(joyBit(130));
    EXPECT_FALSE(joyBit(132));

    // A failed read also takes away the usable mark, besides releasing the buttons.
    rec.devices[0].readFails = true;
    input_PollDevices();
    EXPECT_EQ(0u, d->caps & INPUT_CAP_USABLE);
    EXPECT_FALSE(joyBit(0));
}

// ---- Lock keys

TEST(LockKeys, SwitchOnlyWhenTheStateDiffers) {
    const int keys[] = {VK_LOCK_CAPS, VK_LOCK_NUM, VK_LOCK_SCROLL};
    // In the same order as keys, since one index serves both arrays.
    int (*const isOn[])() = {input_IsCapsLockOn, input_IsNumLockOn, input_IsScrollLockOn};
    for (int i = 0; i < 3; i++) {
        input_SetLockKey(keys[i], 1);
        EXPECT_EQ(1, isOn[i]());
        // Compared as a plain number, 5 would differ from the current 1 and the key would be
        // switched off.
        input_SetLockKey(keys[i], 5);  // any non-zero state is "on"
        EXPECT_EQ(1, isOn[i]());
        input_SetLockKey(keys[i], 0);
        EXPECT_EQ(0, isOn[i]());
    }
    input_SetNumLock(1);
    input_CapsLockOff();
    input_ScrollLockOff();
    EXPECT_EQ(1, input_IsNumLockOn());
    EXPECT_EQ(0, input_IsCapsLockOn());
    EXPECT_EQ(0, input_IsScrollLockOn());
    // Leaves all three locks off for whatever test runs next.
    input_SetNumLock(0);
}

}  // namespace

// ---- No controllers: a server or a machine without them

TEST(NoControllers, TheNullBackendListsNothingAndPollingLeavesTheStateAtRest) {
    plat_JoyUse(plat_JoyBackendNull());
    // There is no fixture here, so values left by earlier controller tests are cleared by hand.
    input_State.joy = JoyState{};
    ASSERT_EQ(0, input_InitDirectInput(nullptr, nullptr));
    // Finding no device is not a failed start: the service stays up, unlike the case above where
    // startFails brings in the multimedia joysticks.
    EXPECT_TRUE(input_HasDirectInput()) << "the service is up with nothing on it";
    EXPECT_EQ(0u, input_State.devices.count);
    EXPECT_EQ(nullptr, input_State.selected.device);
    // Polling has to cope with a null selected device and leave every word and axis at zero.
    input_PollDevices();
    for (uint32_t word : input_State.joy.current) EXPECT_EQ(0u, word);
    for (int32_t a : input_State.joy.axis) EXPECT_EQ(0, a);
    input_ReleaseDirectInput();
    plat_JoyUse(nullptr);
}
