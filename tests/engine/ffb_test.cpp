/*
 * Drives the force feedback code against a recording controller backend, so that effect calls can
 * be read back as a list without hardware. The fixture sets up one wheel, opens the controllers
 * and opens a shared memory block named after the process. Most tests then create the effects, set
 * event fields in ffb_State or call an effect function, and compare the recorded calls. Ticks
 * given to ffb_Update carry on through a test, so expected countdowns depend on the order of the
 * updates. The shared block is read from a forked process, as another program would see it.
 */
#include "engine/ffb.h"
#include "engine/math.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/bytes.h"
#include "engine/input.h"
#include "platform/joy_record.h"

namespace {

// The process id keeps test runs going on at the same time from sharing a block. The name has to
// be built in the parent, since a forked child has another id.
std::string blockName() { return "BrannochTest" + std::to_string(getpid()); }

// Maps the block by name from a forked child, as an outside program would, and hands its bytes
// back through a pipe.
bool readBlockFromChild(const std::string& name, uint8_t out[FFB_EVENT_SIZE]) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The block's name is passed around without the leading slash that shm_open expects.
        int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
        // A failed open is folded into MAP_FAILED, so either failure makes the child exit with 1.
        void* view = fd >= 0 ? mmap(nullptr, FFB_EVENT_SIZE, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
        bool ok = view != MAP_FAILED && write(fds[1], view, FFB_EVENT_SIZE) == FFB_EVENT_SIZE;
        // _exit skips the exit handlers and buffered output inherited from the test process, which
        // would otherwise run or be printed twice.
        _exit(ok ? 0 : 1);
    }
    // The parent must close its own write end, or the read below would wait for ever when the
    // child fails without writing.
    close(fds[1]);
    // One read is enough: 44 bytes is below the size up to which a pipe write goes through in one
    // piece.
    ssize_t got = read(fds[0], out, FFB_EVENT_SIZE);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == FFB_EVENT_SIZE && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FfbEventRecord, LayoutIsFieldByField) {
    FfbEvent ev{};
    // Values whose four bytes all differ reveal a wrong byte order, and differing values from
    // field to field reveal swapped fields.
    ev.reserved = 0x01020304;
    ev.roll = -2;
    ev.pitch = 0x11223344;
    ev.yaw = 0x55667788;
    ev.hitMagnitude = 1000;
    ev.hitDirection = 0xC0000000;
    ev.gunshipValue = 77;
    ev.rotorIntensity = 65535;
    // Listed in the order the bytes take in the record, so entry i belongs at offset 32 + i and
    // holds 0xA0 + i.
    uint8_t* bytes[] = {&ev.hit,        &ev.contact,     &ev.flare,     &ev.fireA,       &ev.fireB,
                        &ev.baseRumble, &ev.part1Moving, &ev.part1Rest, &ev.part2Moving, &ev.part2Rest};
    for (int i = 0; i < 10; i++) *bytes[i] = static_cast<uint8_t>(0xA0 + i);
    // The spare byte is a guard behind the record. The 0xEE fill also proves that the two padding
    // bytes, 42 and 43, are really written as zeros.
    uint8_t out[FFB_EVENT_SIZE + 1];
    std::memset(out, 0xEE, sizeof out);
    ffb_EncodeEvent(ev, out);
    EXPECT_EQ(44, FFB_EVENT_SIZE);
    EXPECT_EQ(0x01020304u, get_u32le(out + 0));
    EXPECT_EQ(-2, get_i32le(out + 4));
    EXPECT_EQ(0x11223344, get_i32le(out + 8));
    EXPECT_EQ(0x55667788, get_i32le(out + 12));
    EXPECT_EQ(1000, get_i32le(out + 16));
    EXPECT_EQ(0xC0000000u, get_u32le(out + 20));
    EXPECT_EQ(77, get_i32le(out + 24));
    EXPECT_EQ(65535, get_i32le(out + 28));
    for (int i = 0; i < 10; i++) EXPECT_EQ(0xA0 + i, out[32 + i]) << "offset " << 32 + i;
    EXPECT_EQ(0, out[42]);
    EXPECT_EQ(0, out[43]);
    EXPECT_EQ(0xEE, out[44]) << "nothing written past the record";
}

// A controller with force feedback on the recording backend, with the shared block open.
class Feedback : public ::testing::Test {
protected:
    void SetUp() override {
        math_InitSinTable();  // start-up builds it before force feedback starts
        // Emptied first so that devices, calls and failure switches set by an earlier test do not
        // carry over.
        plat_JoyRecorder() = {};
        plat_JoyUse(plat_JoyBackendRecord());
        JoyRecordDevice d;
        str_Copy(d.info.name, sizeof d.info.name, "Wheel");
        d.info.instanceId[0] = 9;
        d.caps = {true, 0x3, 0, 8, true};
        // The wheel is listed before input_InitDirectInput, so it is there when the controllers
        // are opened.
        plat_JoyRecorder().devices.push_back(d);
        input_InitDirectInput(nullptr, nullptr);
        ffb_ResetState();
        ffb_OpenSharedBlock(blockName().c_str());
    }
    // Clears the block while it is still open, releases the effects before the controllers, and
    // drops the recording backend last because the releases still go through it.
    void TearDown() override {
        ffb_Reset();
        ffb_CloseSharedBlock();
        ffb_Release();
        input_ReleaseDirectInput();
        plat_JoyUse(nullptr);
    }
    // Drops the calls made while creating the effects, so a test sees only what it causes itself.
    // A failed assertion in here returns from this helper, not from the test.
    void initEffects() {
        ASSERT_EQ(0, ffb_Init());
        plat_JoyRecorder().calls.clear();
    }
    // The effect updates recorded since the last call.
    std::vector<JoyRecordCall> updates() {
        std::vector<JoyRecordCall> u;
        for (const JoyRecordCall& c : plat_JoyRecorder().calls)
            if (c.kind == JOYREC_UPDATE) u.push_back(c);
        // The whole record goes, not only the updates. A test that wants to see acquire or stop
        // calls must look at them before calling this.
        plat_JoyRecorder().calls.clear();
        return u;
    }
};

TEST_F(Feedback, InitCreatesTheFiveEffects) {
    ASSERT_EQ(0, ffb_Init());
    const std::vector<JoyRecordCall>& calls = plat_JoyRecorder().calls;
    // One auto-centre call comes first and then five creates, so effect i is found at calls[i +
    // 1].
    ASSERT_EQ(6u, calls.size());
    EXPECT_EQ(JOYREC_AUTOCENTER, calls[0].kind);
    EXPECT_EQ(1, calls[0].effect) << "auto-centre on";
    struct Expected {
        PlatEffectKind kind;
        uint32_t duration;
        bool envelope;
        int32_t magnitude;
        uint32_t period;
    };
    // In order of creation: the steady constant force, the kick, the kick's shake, the rumble and
    // the square wave of ffb_SetPeriodic. Only the first is created endless; the others start with
    // a duration of 1 and get their real one with a later update.
    const Expected want[] = {
        {PLAT_FX_CONSTANT, PLAT_FX_ENDLESS, false, 0, 0}, {PLAT_FX_CONSTANT, 1, true, 0, 0},
        {PLAT_FX_SQUARE, 1, true, 10000, 50000},          {PLAT_FX_SINE, 1, false, 10000, 50000},
        {PLAT_FX_SQUARE, 1, true, 10000, 50000},
    };
    for (int i = 0; i < 5; i++) {
        const PlatEffect& fx = calls[i + 1].fx;
        EXPECT_EQ(JOYREC_CREATE, calls[i + 1].kind);
        EXPECT_EQ(want[i].kind, fx.kind) << "effect " << i + 1;
        EXPECT_EQ(want[i].duration, fx.duration) << "effect " << i + 1;
        EXPECT_EQ(want[i].envelope, fx.hasEnvelope) << "effect " << i + 1;
        EXPECT_EQ(want[i].magnitude, fx.magnitude) << "effect " << i + 1;
        EXPECT_EQ(want[i].period, fx.period) << "effect " << i + 1;
        EXPECT_EQ(10000u, fx.gain);
        EXPECT_EQ(0, fx.dirX);
        EXPECT_EQ(0, fx.dirY);
        EXPECT_EQ(0u, fx.envelope.attackLevel + fx.envelope.attackTime + fx.envelope.fadeLevel + fx.envelope.fadeTime);
    }
    ffb_Release();
    int destroyed = 0;
    for (const JoyRecordCall& c : plat_JoyRecorder().calls) destroyed += c.kind == JOYREC_DESTROY;
    EXPECT_EQ(5, destroyed);
}

TEST_F(Feedback, InitNeedsAForceFeedbackController) {
    input_ReleaseDirectInput();
    // Changed while the controllers are released, so that opening them again finds a wheel without
    // force feedback.
    plat_JoyRecorder().devices[0].caps.forceFeedback = false;
    input_InitDirectInput(nullptr, nullptr);
    plat_JoyRecorder().calls.clear();
    EXPECT_EQ(-1, ffb_Init());
    EXPECT_TRUE(plat_JoyRecorder().calls.empty());
    input_ReleaseDirectInput();
    plat_JoyRecorder().calls.clear();
    EXPECT_EQ(-1, ffb_Init()) << "no controller service";
    ffb_Play(100, 0, 1000, 1);
    ffb_SetRumble(5000);
    ffb_OnActivate(0);
    EXPECT_TRUE(plat_JoyRecorder().calls.empty()) << "every effect call returns at once";
}

TEST_F(Feedback, ReleasingTheControllersReleasesTheEffects) {
    initEffects();
    // Only the input side is released, yet all five effects must go with it, as they belong to the
    // device. Later calls must then find no effects to play, and the ffb_Release in TearDown has
    // nothing left to destroy.
    input_ReleaseDirectInput();
    int destroyed = 0;
    for (const JoyRecordCall& c : plat_JoyRecorder().calls) destroyed += c.kind == JOYREC_DESTROY;
    EXPECT_EQ(5, destroyed);
    EXPECT_EQ(0, plat_JoyRecorder().openHandles);
    plat_JoyRecorder().calls.clear();
    ffb_Play(100, 0, 1000, 1);
    ffb_OnActivate(0);
    EXPECT_TRUE(plat_JoyRecorder().calls.empty());
}

TEST_F(Feedback, PlaySendsTheKickAndTheShake) {
    initEffects();
    ffb_Play(30000, 40000, 100000, 1);
    const std::vector<JoyRecordCall>& calls = plat_JoyRecorder().calls;
    ASSERT_FALSE(calls.empty());
    // Checked before updates() empties the record. The device has to be acquired ahead of the
    // first effect.
    EXPECT_EQ(JOYREC_ACQUIRE, calls[0].kind);
    std::vector<JoyRecordCall> u = updates();
    ASSERT_EQ(2u, u.size());
    // The vector (30000, 40000) has length 50000, which is held at 10000, while the direction goes
    // through unclamped. Here the kick lasts half the 100000 asked for, and the shake all of it at
    // half the strength.
    EXPECT_EQ(10000, u[0].fx.magnitude);
    EXPECT_EQ(30000, u[0].fx.dirX);
    EXPECT_EQ(40000, u[0].fx.dirY);
    EXPECT_EQ(50000u, u[0].fx.duration);
    EXPECT_EQ(PLAT_FXP_DURATION | PLAT_FXP_DIRECTION | PLAT_FXP_TYPE, u[0].changed);
    EXPECT_EQ(PLAT_FX_SQUARE, u[1].fx.kind);
    EXPECT_EQ(5000, u[1].fx.magnitude);
    EXPECT_EQ(50000u, u[1].fx.period);
    EXPECT_EQ(100000u, u[1].fx.duration);
    EXPECT_EQ(5000u, u[1].fx.envelope.attackLevel);
    EXPECT_EQ(0u, u[1].fx.envelope.attackTime);
    EXPECT_EQ(0u, u[1].fx.envelope.fadeLevel);
    // The fade takes the whole duration, so the shake dies away from 5000 to 0 from its start.
    EXPECT_EQ(100000u, u[1].fx.envelope.fadeTime);
    EXPECT_EQ(PLAT_FXP_DURATION | PLAT_FXP_ENVELOPE | PLAT_FXP_TYPE, u[1].changed);

    // (3, 4) has length 5. A duration of -1 means endless, and the last argument, 0, leaves out
    // the shake.
    ffb_Play(3, 4, -1, 0);
    u = updates();
    ASSERT_EQ(1u, u.size()) << "no shake";
    EXPECT_EQ(5, u[0].fx.magnitude);
    EXPECT_EQ(PLAT_FX_ENDLESS, u[0].fx.duration);
}

TEST_F(Feedback, UpdateTurnsEventsIntoKicks) {
    struct Case {
        // A pointer to member names the countdown to set, so one loop can try every kind of event.
        uint8_t FfbEvent::*countdown;
        int32_t dirXSign, dirYSign;
        uint32_t kickDuration;
        bool shake;
    };
    // Every kick is about magnitude x 65536 long, so it plays at full strength.
    const Case cases[] = {
        {&FfbEvent::hit, 0, 1, 50000, true},        // hit from direction 0
        {&FfbEvent::contact, 0, -1, 50000, false},  // half a turn
        {&FfbEvent::part2Rest, 0, 1, 50000, false}, {&FfbEvent::part1Rest, 0, 1, 50000, false},
        {&FfbEvent::flare, 0, 1, 50000, false},     {&FfbEvent::fireA, 1, -1, 100000, false},  // a third of a turn
        {&FfbEvent::fireB, -1, -1, 100000, false},                                             // two thirds
    };
    initEffects();
    uint32_t tick = 100;
    for (const Case& c : cases) {
        // A fresh event each round leaves a single countdown at its start value, so the updates
        // recorded belong to that one.
        ffb_State.event = FfbEvent{};
        ffb_State.event.hitMagnitude = 1;
        ffb_State.event.*c.countdown = FFB_EVENT_START;
        // The tick must move on every time, because a repeated tick does nothing.
        ffb_Update(++tick);
        std::vector<JoyRecordCall> u = updates();
        ASSERT_EQ(c.shake ? 2u : 1u, u.size());
        EXPECT_EQ(10000, u[0].fx.magnitude);
        EXPECT_EQ(c.kickDuration, u[0].fx.duration);
        // Parts within 1000 of zero count as zero, as the axis a kick does not point along may
        // keep a small rounding remainder.
        auto sign = [](int32_t v) { return v > 1000 ? 1 : v < -1000 ? -1 : 0; };
        EXPECT_EQ(c.dirXSign, sign(u[0].fx.dirX));
        EXPECT_EQ(c.dirYSign, sign(u[0].fx.dirY));
        if (c.shake) {
            EXPECT_EQ(5000, u[1].fx.magnitude);
        }
    }
}

TEST_F(Feedback, HitMagnitudeEdges) {
    struct Case {
        int32_t magnitude;
        uint32_t direction;
        int32_t kick;
        int dirYSign;
    };
    // 32768 x 65536 is 2^31, one more than an int32 can hold, so a wrapped product would show as a
    // reversed dirY. A negative strength turns the kick round, and a quarter turn (0x40000000)
    // leaves nothing on Y.
    const Case cases[] = {
        {0, 0, 0, 0},          // no hit strength: a zero kick
        {32768, 0, 10000, 1},  // 32768 x 65536 no longer wraps negative
        {40000, 0x80000000u, 10000, -1},
        {-70000, 0, 10000, -1},
        {0x7FFFFFFF, 0x40000000u, 10000, 0},
    };
    initEffects();
    uint32_t tick = 10;
    for (const Case& c : cases) {
        ffb_State.event = FfbEvent{};
        ffb_State.event.hit = FFB_EVENT_START;
        ffb_State.event.hitMagnitude = c.magnitude;
        ffb_State.event.hitDirection = c.direction;
        ffb_Update(++tick);
        std::vector<JoyRecordCall> u = updates();
        ASSERT_EQ(2u, u.size());
        EXPECT_EQ(c.kick, u[0].fx.magnitude) << c.magnitude;
        // No tolerance here: the quarter turn and the zero strength must give exactly 0.
        int sign = u[0].fx.dirY > 0 ? 1 : u[0].fx.dirY < 0 ? -1 : 0;
        EXPECT_EQ(c.dirYSign, sign) << c.magnitude;
    }
}

TEST_F(Feedback, EventPlaysOnceAndCountsDown) {
    initEffects();
    ffb_State.event.flare = FFB_EVENT_START;
    // 3 is not the start value, so this event counts down without playing and the flare is the
    // only kick.
    ffb_State.event.fireA = 3;
    ffb_Update(20);
    EXPECT_EQ(1u, updates().size());
    EXPECT_EQ(255 - 20, ffb_State.event.flare);
    EXPECT_EQ(0, ffb_State.event.fireA) << "counts stop at 0";

    ffb_Update(20);  // same tick: nothing
    EXPECT_TRUE(plat_JoyRecorder().calls.empty());
    EXPECT_EQ(255 - 20, ffb_State.event.flare);

    ffb_Update(25);
    EXPECT_TRUE(updates().empty());
    EXPECT_EQ(255 - 25, ffb_State.event.flare);

    ffb_Update(5);  // a lower tick only moves the stamp
    EXPECT_EQ(255 - 25, ffb_State.event.flare);
    // Two ticks after the stamp was moved to 5, so the count goes from 230 to 228.
    ffb_Update(7);
    EXPECT_EQ(255 - 27, ffb_State.event.flare);
}

TEST_F(Feedback, SharedBlockHoldsTheRecordBeforeTheCountdown) {
    uint8_t seen[FFB_EVENT_SIZE];
    ASSERT_TRUE(readBlockFromChild(blockName(), seen));
    for (uint8_t b : seen) EXPECT_EQ(0, b);

    // No effects are created in this test: the block has to be filled without them.
    ffb_State.event.roll = 1234;
    ffb_State.event.hitMagnitude = 500;
    ffb_State.event.hit = FFB_EVENT_START;
    ffb_Update(4);
    ASSERT_TRUE(readBlockFromChild(blockName(), seen));
    EXPECT_EQ(1234, get_i32le(seen + 4));
    EXPECT_EQ(500, get_i32le(seen + 16));
    EXPECT_EQ(255, seen[32]) << "copied before the countdown";
    // Four ticks from 0 are taken off in the state, 255 - 4 = 251, after the copy was made.
    EXPECT_EQ(251, ffb_State.event.hit);

    ffb_State.event.roll = 99;
    ffb_Update(4);  // same tick: no copy
    ASSERT_TRUE(readBlockFromChild(blockName(), seen));
    EXPECT_EQ(1234, get_i32le(seen + 4));

    ffb_State.switchOn = 0;  // the block is kept even with force feedback off
    ffb_Update(5);
    ASSERT_TRUE(readBlockFromChild(blockName(), seen));
    EXPECT_EQ(99, get_i32le(seen + 4));

    // The reset clears the block at once, without waiting for the next update.
    ffb_Reset();
    ASSERT_TRUE(readBlockFromChild(blockName(), seen));
    for (uint8_t b : seen) EXPECT_EQ(0, b);
    EXPECT_EQ(0, ffb_State.event.roll);

    // Withdraws the name early, so the close in TearDown finds the block already closed.
    ffb_CloseSharedBlock();
    EXPECT_FALSE(readBlockFromChild(blockName(), seen)) << "the name is withdrawn";
    ffb_Update(6);  // no view: nothing to copy, no fault
}

TEST_F(Feedback, RumbleFollowsTheFlagsAtMostEvery15Ticks) {
    initEffects();
    ffb_State.event.baseRumble = 1;
    ffb_State.event.part2Moving = 1;
    ffb_State.event.rotorIntensity = 32768;
    ffb_Update(10);
    EXPECT_TRUE(updates().empty()) << "fewer than 15 ticks since the stamp";
    ffb_Update(15);
    std::vector<JoyRecordCall> u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(PLAT_FX_SINE, u[0].fx.kind);
    EXPECT_EQ(8000, u[0].fx.magnitude);
    EXPECT_EQ(PLAT_FX_ENDLESS, u[0].fx.duration);
    EXPECT_EQ(PLAT_FXP_DURATION | PLAT_FXP_TYPE, u[0].changed);

    ffb_State.event.part1Moving = 1;
    // The last rumble went out at tick 15, so 29 is one tick short and 30 is due. part1Moving adds
    // 1000 to the 8000 sent before.
    ffb_Update(29);
    EXPECT_TRUE(updates().empty());
    ffb_Update(30);
    u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(9000, u[0].fx.magnitude);
    ffb_Update(45);
    EXPECT_TRUE(updates().empty()) << "the same level is not sent again";

    ffb_State.event = FfbEvent{};
    ffb_Update(60);
    // Looks at the raw calls, since updates() would drop the stop.
    ASSERT_EQ(1u, plat_JoyRecorder().calls.size());
    EXPECT_EQ(JOYREC_STOP, plat_JoyRecorder().calls[0].kind);
    plat_JoyRecorder().calls.clear();

    ffb_State.event.part1Moving = 1;
    ffb_Update(75);
    u = updates();
    ASSERT_EQ(1u, u.size()) << "a stopped rumble starts again at its old level";
    EXPECT_EQ(1000, u[0].fx.magnitude);
}

TEST_F(Feedback, SwitchOffPlaysNothing) {
    initEffects();
    // Switched off only after the effects exist, so the silence comes from the switch and not from
    // missing effects.
    ffb_State.switchOn = 0;
    ffb_State.event.hit = FFB_EVENT_START;
    ffb_State.event.baseRumble = 1;
    ffb_Update(40);
    EXPECT_TRUE(plat_JoyRecorder().calls.empty());
    EXPECT_EQ(255 - 40, ffb_State.event.hit) << "the countdown still runs";
}

TEST_F(Feedback, DeviceThatCannotBeAcquiredPlaysNothing) {
    initEffects();
    // Set after the effects were created, so each call below has an effect to play and gives up
    // only at acquiring the device.
    plat_JoyRecorder().acquireFails = true;
    ffb_Play(100, 0, 1000, 1);
    ffb_SetRumble(3000);
    ffb_SetConstant(100, 0);
    EXPECT_TRUE(updates().empty());
    ffb_SetPeriodic(4000, -1);  // the second square wave does not acquire first
    std::vector<JoyRecordCall> u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(4000, u[0].fx.magnitude);
    EXPECT_EQ(PLAT_FX_ENDLESS, u[0].fx.duration);
    EXPECT_EQ(4000u, u[0].fx.envelope.attackLevel);
    // An endless effect has no end to fade towards, so its fade time is 0.
    EXPECT_EQ(0u, u[0].fx.envelope.fadeTime);
}

TEST_F(Feedback, MissingEffectsAreSkipped) {
    // One bit for each effect kind. Both square waves now fail to be created, yet ffb_Init must
    // still report success, as initEffects checks.
    plat_JoyRecorder().unsupportedKinds = 1u << PLAT_FX_SQUARE;
    initEffects();
    ffb_Play(100, 0, 1000, 1);  // the kick needs its shake effect too
    EXPECT_TRUE(updates().empty());
    ffb_SetPeriodic(100, 1000);
    EXPECT_TRUE(updates().empty());
    // The rumble is a sine wave, so it still works without the square waves.
    ffb_SetRumble(20000);
    std::vector<JoyRecordCall> u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(10000, u[0].fx.magnitude) << "clamped";
}

TEST_F(Feedback, ConstantForceAndPeriodic) {
    initEffects();
    // Each part is held to 10000 either way. The length of (10000, -10000) is about 14142, which
    // is held to 10000 as well.
    ffb_SetConstant(20000, -30000);
    std::vector<JoyRecordCall> u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(10000, u[0].fx.dirX);
    EXPECT_EQ(-10000, u[0].fx.dirY);
    EXPECT_EQ(10000, u[0].fx.magnitude);
    EXPECT_EQ(PLAT_FXP_DIRECTION | PLAT_FXP_TYPE, u[0].changed);
    ffb_SetConstant(30000, -10000);  // the same direction once clamped
    EXPECT_TRUE(updates().empty());
    ffb_SetConstant(30, 40);
    u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(50, u[0].fx.magnitude);

    // A negative strength ends at 0, but the update is still sent with its duration and a fade of
    // the same length.
    ffb_SetPeriodic(-5, 2000);
    u = updates();
    ASSERT_EQ(1u, u.size());
    EXPECT_EQ(0, u[0].fx.magnitude);
    EXPECT_EQ(2000u, u[0].fx.duration);
    EXPECT_EQ(2000u, u[0].fx.envelope.fadeTime);
}

TEST_F(Feedback, StopAllAndActivation) {
    initEffects();
    ffb_SetRumble(3000);
    plat_JoyRecorder().calls.clear();
    ffb_StopAll();
    int stops = 0;
    std::vector<JoyRecordCall> u;
    // Goes through the record by hand, because updates() would throw the stops away.
    for (const JoyRecordCall& c : plat_JoyRecorder().calls) {
        stops += c.kind == JOYREC_STOP;
        if (c.kind == JOYREC_UPDATE) u.push_back(c);
    }
    EXPECT_EQ(3, stops) << "constant, rumble, second square wave";
    // The kick is silenced by playing it with strength 0 and not by a stop, which is why two
    // updates appear beside the three stops.
    ASSERT_EQ(2u, u.size()) << "a zero kick with its shake";
    EXPECT_EQ(0, u[0].fx.magnitude);
    EXPECT_EQ(0u, u[1].fx.duration);
    plat_JoyRecorder().calls.clear();

    // 1 gives the device back and 0 takes it again. Effects can only be started on an acquired
    // device, so the acquire comes first; then just the constant force and the rumble are
    // restarted, not the kick, its shake or the second square wave.
    ffb_OnActivate(1);
    ASSERT_EQ(1u, plat_JoyRecorder().calls.size());
    EXPECT_EQ(JOYREC_UNACQUIRE, plat_JoyRecorder().calls[0].kind);
    plat_JoyRecorder().calls.clear();
    ffb_OnActivate(0);
    const std::vector<JoyRecordCall>& calls = plat_JoyRecorder().calls;
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(JOYREC_ACQUIRE, calls[0].kind);
    EXPECT_EQ(JOYREC_START, calls[1].kind);
    EXPECT_EQ(PLAT_FX_CONSTANT, calls[1].fx.kind);
    EXPECT_EQ(JOYREC_START, calls[2].kind);
    EXPECT_EQ(PLAT_FX_SINE, calls[2].fx.kind);
}

}  // namespace
