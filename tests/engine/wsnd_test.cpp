/*
 * Drives the world sound engine from a scripted world and checks what it plays. Each test starts
 * with freshly written sound banks and a table of callbacks that read and log through one global
 * record, fw, so changing fw between calls moves the frame count, blocks sight lines or switches
 * object loops. Results come back as return values, as the last played record of the trigger
 * layer, as loop slot handles and as log lines. Time stands still unless a test sets the frame,
 * ticks the delay and cooldown counters or hands a frame number to the loop mixer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/wsnd.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "sound_fixture.h"
#include "units.h"

using fixtures::SndTrigBankSpec;
using fixtures::SndTrigLayerSpec;

// World sound sees game objects only through pointers; the test makes records of its own.
struct DCB {
    int32_t slot;
};

namespace {

// A scriptable world: a frame counter, a listener object, blocked lines of sight, object loop
// sets, the mission's dialog file name, and a log of the calls to the dialog manager, the console
// and the weapon definitions.
struct FakeWorld {
    // Starts at 1 because a listener update in frame 0 is ignored, and SetUp relies on its own
    // update to put the listener back at the origin.
    uint32_t frame = 1;
    const DCB* listener = nullptr;
    int blockedTests = 0;  // how many of the two line-of-sight tests the terrain cuts
    int32_t listenerPos[3] = {};
    DCB objects[8] = {};
    SndTrigSet* loopSets[8] = {};
    const char* dialogFile = nullptr;
    std::vector<std::string> log;
    DlgPlayFilter filter = nullptr;
    DlgSubtitleHook subtitle = nullptr;
};
// The callbacks below capture nothing, so this global is their only way to the scripted state.
// SetUp replaces it whole, so no test sees the log or listener of another.
FakeWorld fw;

void logCall(const std::string& what) { fw.log.push_back(what); }

// The entries are matched to the members of WsndWorld by position. A new callback must be inserted
// here at the same place as in the struct.
const WsndWorld kFake = {
    [] { return fw.frame; },
    [] { return fw.listener; },
    [](const DCB* o) { return o == fw.listener; },
    [](const DCB*, const DCB*, const int32_t*, const int32_t*, int32_t lower) {
        // Returns 1 for a clear line. With blockedTests at 1 only the call with lower 0 is cut and
        // the other passes; with 2 both are cut.
        return (fw.blockedTests == 2 || (fw.blockedTests == 1 && lower == 0)) ? 0 : 1;
    },
    [](const DCB* o) { return o != nullptr; },
    [](const DCB* o) { return int32_t(o - fw.objects); },
    [](const DCB*) { return static_cast<const int32_t*>(fw.listenerPos); },
    [] { return false; },
    [](const DCB* o) { return fw.loopSets[o - fw.objects]; },
    [] { logCall("bind"); },
    [](const char* text, int32_t colour, int32_t time) {
        logCall(std::string("console ") + text + " " + std::to_string(colour) + " " + std::to_string(time));
    },
    [] { return fw.dialogFile; },
    [](const char* path) {
        logCall(std::string("load ") + path);
        // Reports success for whatever path it gets, so a missing dialog file has to be noticed
        // before this call is made. The m03.bms case depends on that, as it expects an empty log.
        return 1;
    },
    [] { logCall("unload"); },
    [] { logCall("reset"); },
    [] { logCall("purge"); },
    [](const char* name) {
        logCall(std::string("start ") + name);
        return 1;
    },
    [](int rate) { logCall("rate " + std::to_string(rate)); },
    [](DlgPlayFilter f) { fw.filter = f; },
    [](DlgSubtitleHook h) { fw.subtitle = h; },
};

bool played() { return sndtrig_Played()[0].sample != nullptr; }
// Playing a null set leaves the played record without a sample, so a later played() can only be
// true because of a sound started after this call.
void forgetPlayed() { sndtrig_PlaySet(nullptr, nullptr, nullptr); }

class WorldSound : public testing::Test {
protected:
    // The order matters: fw is reset before the world is installed, since the engine reads the
    // frame through it. The wave and bank files must exist before wsnd_InitBanks opens them, and
    // the played record is emptied last.
    void SetUp() override {
        soundtest::startMixer();
        fw = FakeWorld{};
        wsnd_SetWorld(&kFake);
        // Every test starts with the listener at the origin facing +x, whatever an earlier one left.
        const WsndListener origin{};
        wsnd_SetListener(&origin);
        wsnd_SetEnabled(1);
        wsnd_SetVolumes(255, 99);
        wsnd_ResetVolumes();
        testutil::writeFile(dir_.file("s.wav"), wav_.data(), wav_.size());
        SndTrigBankSpec a;
        a.sounds = {{"S", 1, "s.wav", {}}};
        SndTrigLayerSpec ranged;
        ranged.flags = 0x06 | SNDTRIG_PAN;
        // Ranges in the spec are whole units, while the engine works in multiples of U:
        // wsnd_GetRange gives 100 * U for BOOM.
        ranged.range = 100;
        ranged.members = {{0, 0x10000, 0, 255, 255}};
        SndTrigLayerSpec flat = ranged;
        // RADIO uses the layer without a range, and its test expects the voice volume of 99 to
        // arrive unreduced.
        flat.range = 0;
        // BOOM and FAR share one layer and differ only in the 100 and 1000 here. That is why 150
        // units is too far for BOOM, while FAR still accepts 330 and refuses 1100.
        a.sets = {{"BOOM", 0x10000, 0, 100, 0, {ranged}},
                  {"FAR", 0x10000, 0, 1000, 0, {ranged}},
                  {"RADIO", 0x10000, 0, 1000, 0, {flat}},
                  {"NV_ON", 0x10000, 0, 100, 0, {ranged}},
                  {"THUNDER", 0x10000, 0, 100, 0, {ranged}}};
        // Bank B keeps the sounds of A but has one set, spelled in lower case. It lets a test show
        // that the name lookup ignores case and that B is asked before A.
        SndTrigBankSpec b = a;
        b.sets = {{"thunder", 0x10000, 0, 100, 0, {ranged}}};
        write("A.LWF", a);
        write("B.LWF", b);
        wsnd_InitBanks("A.LWF", "B.LWF");
        forgetPlayed();
    }
    void TearDown() override {
        // Must run while the fake world is still installed, because it calls back into the dialog
        // functions. The banks go after it, since loops, delays and cooldowns were given pointers
        // to sets inside them.
        wsnd_Clear();
        sndtrig_Free(wsnd_BankA());
        sndtrig_Free(wsnd_BankB());
        wsnd_SetWorld(nullptr);
    }
    void write(const char* name, const SndTrigBankSpec& layout) {
        const fixtures::Bytes b = fixtures::sndtrigBank(layout);
        testutil::writeFile(dir_.file(name), b.data(), b.size());
    }
    // Looks in bank A only; the copy of THUNDER in bank B has to be fetched through wsnd_BankB().
    SndTrigSet* set(const char* name) { return sndtrig_FindSet(name, wsnd_BankA()); }

    testutil::ScratchDir dir_;
    fixtures::Bytes wav_ = fixtures::wavPcm16(std::vector<int16_t>(256, 1000), 1, 22050);
};

TEST_F(WorldSound, OneShotsTakeRangeOcclusionAndPan) {
    struct Case {
        const char* what;
        int32_t pos[3];
        int blocked;
        int32_t heardAt;  // effective distance in units, -1 = not played
        int pan;
    };
    // Each cut sight line adds half the distance: 20 units count as 30 with one cut and 40 with
    // two, and 60 with two cuts becomes 120, past the range of 100. Pan runs through 256 steps a
    // circle from straight ahead by way of the left, hence 64, 128 and 192. The "close by" source
    // lies diagonally to the left, which would be 32, but so small a sideways offset is centred.
    const Case cases[] = {
        {"ahead", {20 * U, 0, 0}, 0, 20, 0},
        {"behind a hill", {20 * U, 0, 0}, 2, 40, 0},
        {"one line cut", {20 * U, 0, 0}, 1, 30, 0},
        {"left", {0, 20 * U, 0}, 0, 20, 64},
        {"behind", {-20 * U, 0, 0}, 0, 20, 128},
        {"right", {0, -20 * U, 0}, 0, 20, 192},
        {"close by", {0x8000, 0x8000, 10 * U}, 0, 10, 0},
        {"out of range", {150 * U, 0, 0}, 0, -1, 0},
        {"occluded out of range", {60 * U, 0, 0}, 2, -1, 0},
        {"one axis beyond", {0, 0, 101 * U}, 0, -1, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fw.blockedTests = k.blocked;
        forgetPlayed();
        EXPECT_EQ(k.heardAt >= 0 ? 1 : 0, wsnd_PlayAt(set("BOOM"), k.pos));
        // A refused sound leaves the record empty, so there is no volume or pan to compare.
        if (k.heardAt < 0) continue;
        // The "close by" distance is not a whole number of units, so the expected value goes
        // through the same approximate distance function. Its heardAt of 10 only marks it as
        // audible.
        const int32_t d = k.what == std::string("close by") ? math_FastDistance(0x8000, 0x8000, 10 * U) : k.heardAt * U;
        // Volume 255 at effects 255 is 254; the member's full volume keeps it.
        EXPECT_EQ(sndtrig_Attenuate(d, 100 * U, 254, 255) >> 8, sndtrig_Played()[0].volume);
        EXPECT_EQ(k.pan, sndtrig_Played()[0].pan);
    }
    // The heading turns the pan; the listener's own object and a disabled world play centred or not at all.
    WsndListener l{{0, 0, 0}, 0x40000000u, 0};
    // 0x40000000 is a quarter of the 32-bit circle, or 64 of the 256 pan steps. The source that
    // was at pan 64 is now straight ahead: 64 - 64 = 0.
    wsnd_SetListener(&l);
    const int32_t left[3] = {0, 20 * U, 0};
    wsnd_PlayAt(set("BOOM"), left);
    EXPECT_EQ(0, sndtrig_Played()[0].pan);
    fw.listener = &fw.objects[1];
    wsnd_PlayFrom(set("BOOM"), left, &fw.objects[1]);
    EXPECT_EQ(0, sndtrig_Played()[0].pan);
    // The switch silences wsnd_PlayAt and wsnd_Play2D, but wsnd_PlayPanned below still plays and
    // returns 1.
    wsnd_SetEnabled(0);
    EXPECT_EQ(0, wsnd_PlayAt(set("BOOM"), left));
    EXPECT_EQ(0, wsnd_Play2D(set("BOOM")));
    EXPECT_EQ(1, wsnd_PlayPanned(set("BOOM"), 0, 64));
    EXPECT_EQ(0, wsnd_PlayAt(nullptr, left));
}

TEST_F(WorldSound, DistantSoundsWaitForTheSpeedOfSound) {
    const int32_t far[3] = {330 * U, 0, 0};
    EXPECT_EQ(0, wsnd_PlayDistant(set("FAR"), far, nullptr));  // c = 330 x 62 / 330 = 62: 15 frames
    // One tick short of the 15, so the sound must still be silent; the next tick starts it.
    for (int i = 0; i < 14; ++i) wsnd_TickDelayed();
    EXPECT_FALSE(played());
    wsnd_TickDelayed();
    EXPECT_TRUE(played());
    forgetPlayed();
    const int32_t near[3] = {20 * U, 0, 0};
    // The result tells whether the sound started at once. Near sounds give 1; a queued sound gives
    // 0, just like one beyond the range, so 0 alone does not mean that it was dropped.
    EXPECT_EQ(1, wsnd_PlayDistant(set("FAR"), near, nullptr));
    const int32_t beyond[3] = {1100 * U, 0, 0};
    EXPECT_EQ(0, wsnd_PlayDistant(set("FAR"), beyond, nullptr));
    for (int i = 0; i < 200; ++i) wsnd_TickDelayed();

    forgetPlayed();
    wsnd_PlayDelayed(set("FAR"), nullptr, 0, 2);  // without position, countdown 0 counts as 1
    wsnd_TickDelayed();
    EXPECT_TRUE(played());
    EXPECT_EQ(0, sndtrig_Played()[0].pan);
}

TEST_F(WorldSound, CooldownsAndMapRange) {
    EXPECT_EQ(1, wsnd_AddCooldown(set("BOOM"), 3));
    EXPECT_EQ(0, wsnd_AddCooldown(set("BOOM"), 3));
    // FAR runs out at the first tick while BOOM has two left, so the loop also checks that
    // removing one entry leaves the other counting.
    EXPECT_EQ(1, wsnd_AddCooldown(set("FAR"), 1));
    for (int i = 0; i < 2; ++i) wsnd_TickCooldowns();
    EXPECT_EQ(0, wsnd_AddCooldown(set("BOOM"), 3));
    // This is the third tick since BOOM was accepted. The refused call just before must not
    // restart the count, or the set would still be blocked here.
    wsnd_TickCooldowns();
    EXPECT_EQ(1, wsnd_AddCooldown(set("BOOM"), 3));
    EXPECT_EQ(100 * U, wsnd_GetRange(set("BOOM")));
    EXPECT_EQ(0, wsnd_GetRange(nullptr));

    struct Case {
        int32_t value, low, high, outLow, outHigh, want;
    };
    // Halfway in gives halfway out: 100 + 5 * 100 / 10 = 150, and the falling output works the
    // same way, 200 - 50 = 150. Values outside the input range stop at its ends. If low is not
    // below high nothing is written, so out keeps the -7 it was preset with.
    const Case cases[] = {{5, 0, 10, 100, 200, 150}, {-1, 0, 10, 100, 200, 100}, {11, 0, 10, 100, 200, 200},
                          {5, 0, 10, 200, 100, 150}, {5, 5, 5, 1, 2, -7},        {5, 6, 5, 1, 2, -7}};
    for (const Case& k : cases) {
        int32_t out = -7;
        wsnd_MapRange(&out, k.value, k.low, k.high, k.outLow, k.outHigh);
        EXPECT_EQ(k.want, out) << k.value << " in " << k.low << ".." << k.high;
    }
}

TEST_F(WorldSound, RadioQueuePacesMessages) {
    fw.listener = &fw.objects[0];
    fw.frame = 200;
    wsnd_QueueRadio(&fw.objects[1], set("RADIO"));  // not the listener: ignored
    EXPECT_FALSE(played());
    wsnd_QueueRadio(&fw.objects[0], set("RADIO"));
    EXPECT_TRUE(played());
    EXPECT_EQ(99, sndtrig_Played()[0].volume);  // the voice volume
    forgetPlayed();
    fw.frame = 210;
    wsnd_QueueRadio(&fw.objects[0], set("RADIO"));  // waits
    EXPECT_FALSE(played());
    // The last message started in frame 200, and more than 124 frames must pass: 324 - 200 = 124
    // still waits, and 325 is the first frame that plays. A null set adds nothing and only gives
    // the queue a chance to run.
    fw.frame = 324;
    wsnd_QueueRadio(&fw.objects[0], nullptr);
    EXPECT_FALSE(played());
    fw.frame = 325;
    wsnd_QueueRadio(&fw.objects[0], nullptr);
    EXPECT_TRUE(played());
    forgetPlayed();
    fw.frame = 1000;
    wsnd_QueueRadio(&fw.objects[0], nullptr);
    EXPECT_FALSE(played());
    // These calls come in frame 1000, long after the last start in 325, so a message can begin
    // during the loop. forgetPlayed() wipes that trace, and the check in frame 1400 then sees one
    // that had waited.
    for (int i = 0; i < 10; ++i) wsnd_QueueRadio(&fw.objects[0], i == 0 ? WSND_RADIO_CLEAR : set("RADIO"));
    forgetPlayed();
    fw.frame = 1400;
    wsnd_QueueRadio(&fw.objects[0], nullptr);
    EXPECT_TRUE(played());  // the first of the queue, after the clear
}

// Seven emitters of rising levels: six take channels 4 to 9 and keep them by identity.
TEST_F(WorldSound, LoudestLoopsHoldTheLoopChannels) {
    const int32_t here[3] = {0, 0, 0};
    auto refresh = [&](int loudest) {
        for (int i = 0; i < 7; ++i) {
            // Levels run from 10 to 70, except that the chosen emitter gets 80. The level sits in
            // the high byte of the 16-bit value passed on, hence the shift by 8.
            const int level = i == loudest ? 80 : 10 * (i + 1);
            wsnd_AddLoopEmitter(&fw.objects[i], set("BOOM"), here, 1, 0, 0x10000, uint16_t(level << 8), nullptr);
        }
    };
    // No emitter has index -1, so the levels stay 10 to 70 and the one at 10 finds no slot.
    refresh(-1);
    wsnd_MixLoops(1);
    ChannelHandle before[WSND_LOOP_SLOTS];
    for (int s = 0; s < WSND_LOOP_SLOTS; ++s) {
        before[s] = wsnd_LoopSlot(s);
        ASSERT_NE(0u, before[s]);
        // The low six bits of a handle are its channel, so slot 0 must be on channel 4 and slot 5
        // on channel 9.
        EXPECT_EQ(uint32_t(s + 4), before[s] & 63);
    }
    refresh(0);  // the quietest becomes the loudest; the one at 20 drops out
    wsnd_MixLoops(2);
    int kept = 0;
    for (int s = 0; s < WSND_LOOP_SLOTS; ++s) {
        // An unchanged handle means that the loop was neither restarted nor moved. The newcomer
        // has to take the one channel that fell free instead of shifting the others.
        kept += wsnd_LoopSlot(s) == before[s];
        EXPECT_EQ(uint32_t(s + 4), wsnd_LoopSlot(s) & 63);
        EXPECT_NE(0u, audio_IsPlaying(wsnd_LoopSlot(s)));
    }
    // The emitters at 30 to 70 stay; only the slot of the one at 20 changes hands.
    EXPECT_EQ(5, kept);
    // Not refreshed and no hold: gone at the next mix.
    wsnd_MixLoops(3);
    for (int s = 0; s < WSND_LOOP_SLOTS; ++s) EXPECT_EQ(0u, wsnd_LoopSlot(s));
}

TEST_F(WorldSound, HeldLoopsOutliveTheirRefreshes) {
    const int32_t here[3] = {U, 0, 0};
    wsnd_AddLoopEmitter(&fw.objects[2], set("BOOM"), here, 3, 10, 0x10000, 0xFFFF, nullptr);
    wsnd_MixLoops(1);
    // The hold of 10 lets the loop last from frame 1 through frame 11 without a refresh. Frame 12
    // is 11 frames on, and there it ends.
    for (uint32_t f = 2; f <= 11; ++f) {
        wsnd_MixLoops(f);
        EXPECT_NE(0u, wsnd_LoopSlot(0)) << f;
    }
    wsnd_MixLoops(12);
    EXPECT_EQ(0u, wsnd_LoopSlot(0));
    // Level 0 removes the object's loop; so does removing the object.
    wsnd_AddLoopEmitter(&fw.objects[2], set("BOOM"), here, 3, 10, 0x10000, 0xFFFF, nullptr);
    wsnd_AddLoopEmitter(&fw.objects[2], set("BOOM"), here, 3, 10, 0x10000, 0, nullptr);
    wsnd_MixLoops(13);
    EXPECT_EQ(0u, wsnd_LoopSlot(0));
    wsnd_AddLoopEmitter(&fw.objects[2], set("BOOM"), here, 3, 10, 0x10000, 0xFFFF, nullptr);
    wsnd_RemoveObject(&fw.objects[2]);
    wsnd_MixLoops(14);
    EXPECT_EQ(0u, wsnd_LoopSlot(0));
}

TEST_F(WorldSound, DopplerAndListenerVelocity) {
    const int32_t listener[3] = {0, 0, 0};
    const int32_t emitter[3] = {100 * U, 0, 0};
    const int32_t still[3] = {0, 0, 0};
    // The distance sound covers in one frame: 330 units a second at 62 frames a second, about 5.3
    // units.
    const double h = 330.0 / 62.0;
    struct Case {
        int32_t emitterVel;
        double factor;
    };
    // d1 - d2 with (L - E) + (Lv - Ev): an emitter velocity of -v shortens it by v.
    const Case cases[] = {{0, 1.0}, {-U, (h + 65536.0 / 65535) / h}, {10 * U, 0.5}, {-10 * U, 1.5}};
    // The emitter is at +x, so a negative velocity brings it nearer and raises the rate: one unit
    // a frame gives about (5.3 + 1) / 5.3 = 1.19. Ten units a frame is faster than sound, and
    // there the factor stops at 0.5 or 1.5.
    for (const Case& k : cases) {
        const int32_t vel[3] = {k.emitterVel, 0, 0};
        const uint32_t want = k.emitterVel == 0 ? 0x10000u : uint32_t(65536.0 * k.factor);
        EXPECT_NEAR(double(want), double(wsnd_Doppler(0x10000, listener, still, emitter, vel)), 2.0) << k.emitterVel;
    }

    WsndListener l{{0, 0, 0}, 0, 0};
    fw.frame = 0;
    wsnd_SetListener(&l);  // frame 0: ignored
    fw.frame = 10;
    l.pos[0] = 4 * U;
    wsnd_SetListener(&l);
    fw.frame = 12;
    l.pos[0] = 2 * U;
    wsnd_SetListener(&l);
    // The sign is old position minus new, so moving from x = 4 to x = 2 gives a positive value.
    EXPECT_EQ(U, wsnd_ListenerVelocity()[0]);  // (4 - 2) units over the 2 frames since the last update
    fw.frame = 13;
    l.pos[0] = -U;
    l.pos[1] = 5;
    wsnd_SetListener(&l);  // 3 units in a frame: beyond the guard
    EXPECT_EQ(0, wsnd_ListenerVelocity()[0]);
    // y moved by only 5, yet it is zeroed too: a jump on one axis discards the whole velocity.
    EXPECT_EQ(0, wsnd_ListenerVelocity()[1]);
}

TEST_F(WorldSound, BanksNamesAndVolumes) {
    EXPECT_EQ(sndtrig_FindSet("THUNDER", wsnd_BankB()), wsnd_NamedSet(79));
    EXPECT_STREQ("THUNDER", wsnd_SoundName(79));
    EXPECT_EQ(set("NV_ON"), wsnd_NamedSet(14));
    EXPECT_EQ(nullptr, wsnd_NamedSet(0));
    EXPECT_EQ(nullptr, wsnd_NamedSet(WSND_NAMED_SOUNDS));
    wsnd_InitBanks("A.LWF", "missing.lwf");  // bank B is optional
    EXPECT_EQ(set("THUNDER"), wsnd_NamedSet(79));

    wsnd_MuteEffects();
    EXPECT_EQ(0, wsnd_EffectsVolume());
    // A second mute must not store the current 0 as the volume to restore, or the unmute would
    // bring back silence.
    wsnd_MuteEffects();
    wsnd_UnmuteEffects();
    EXPECT_EQ(255, wsnd_EffectsVolume());
    wsnd_UnmuteEffects();
    EXPECT_EQ(255, wsnd_EffectsVolume());
}

}  // namespace

namespace {

TEST_F(WorldSound, DialogFileLoadsWithItsHooks) {
    std::filesystem::create_directories(dir_.file("maps.v2"));
    // The contents do not matter because loading is faked; the engine only needs to find the
    // files.
    for (const char* f : {"m01.dlg", "default.dlg", "maps.v2/m02.dlg"}) testutil::writeFile(dir_.file(f), "DLG0");
    const struct {
        const char* missionNames;
        const char* loaded;  // null: no dialogs, no hooks
    } cases[] = {
        {"m01.bms", "m01.dlg"},
        {"m01", "m01.dlg"},
        {nullptr, "default.dlg"},
        {"", "default.dlg"},
        {"maps.v2/m02", "maps.v2/m02.dlg"},  // the extension belongs to the last name only
        {"m03.bms", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missionNames ? c.missionNames : "(none)");
        fw.dialogFile = c.missionNames;
        fw.log.clear();
        fw.filter = nullptr;
        fw.subtitle = nullptr;
        wsnd_InitBanks("A.LWF", "B.LWF");
        if (!c.loaded) {
            // Not even a load is attempted when the file is missing, and the hooks stay unset.
            EXPECT_TRUE(fw.log.empty());
            EXPECT_EQ(nullptr, fw.filter);
            continue;
        }
        // Comparing the whole log fixes the order as well: the file is loaded first, then the rate
        // is set.
        EXPECT_EQ((std::vector<std::string>{std::string("load ") + c.loaded, "rate 62"}), fw.log);
        EXPECT_EQ(&wsnd_DialogFilter, fw.filter);
        EXPECT_EQ(&wsnd_DialogSubtitle, fw.subtitle);
    }
}

TEST_F(WorldSound, DialogLinesTakeTheVoiceVolumeAndSubtitlesGoToTheConsole) {
    // The accepted volume is voice times line volume over 256, rounded down: 200 * 255 / 256 =
    // 199, 200 * 128 / 256 = 100 and 255 * 255 / 256 = 254.
    const struct {
        int voice, lineVolume;
        int accepted, volume;
    } cases[] = {
        {0, 200, 0, 200},  // voices off: refused, untouched
        {200, 0, 1, 199},  // a line volume of 0 counts as 255
        {200, 128, 1, 100},
        {255, 255, 1, 254},
    };
    for (const auto& c : cases) {
        wsnd_SetVolumes(255, c.voice);
        // Pan 77 and rate 0x8000 are deliberately not neutral. An accepted line must have both
        // reset, to 0 and 0x10000, while a refused line keeps them.
        DlgLinePlay line{77, c.lineVolume, 0x8000};
        EXPECT_EQ(c.accepted, wsnd_DialogFilter(&line)) << c.voice;
        EXPECT_EQ(c.volume, line.volume) << c.voice;
        EXPECT_EQ(c.accepted ? 0 : 77, line.pan);
        EXPECT_EQ(c.accepted ? 0x10000u : 0x8000u, line.rate);
    }
    fw.log.clear();
    wsnd_DialogSubtitle(nullptr);
    wsnd_DialogSubtitle("");
    wsnd_DialogSubtitle("Move out");
    EXPECT_EQ((std::vector<std::string>{"console Move out -1 930"}), fw.log);
}

TEST_F(WorldSound, DialogStartsFlushClearAndBinding) {
    fw.log.clear();
    // Numbers are padded to three digits, so 7 becomes dlg007 and 1234 keeps all four. Dialog 0
    // starts nothing and leaves no log line.
    wsnd_StartDialog(7);
    wsnd_StartDialog(0);
    wsnd_StartDialog(1234);
    wsnd_BindSounds();
    EXPECT_EQ((std::vector<std::string>{"start dlg007", "start dlg1234", "bind"}), fw.log);
    fw.log.clear();
    wsnd_Flush();
    EXPECT_EQ((std::vector<std::string>{"reset", "purge"}), fw.log);
    fw.log.clear();
    wsnd_Clear();
    EXPECT_EQ((std::vector<std::string>{"reset", "purge", "unload"}), fw.log);
}

TEST_F(WorldSound, ObjectLoopFollowsItsItemDefinition) {
    fw.loopSets[3] = set("BOOM");
    wsnd_ObjectLoop(&fw.objects[3], 2, 0x18000);
    wsnd_MixLoops(1);
    const ChannelHandle h = wsnd_LoopSlot(0);
    EXPECT_EQ(uint32_t(WSND_FIRST_LOOP_CHANNEL), h & 63);
    EXPECT_NE(0u, audio_IsPlaying(h));
    // Held for 10 frames without a refresh.
    wsnd_MixLoops(11);
    EXPECT_EQ(h, wsnd_LoopSlot(0));
    // Its loop switched off: every entry of the object goes at once.
    wsnd_ObjectLoop(&fw.objects[3], 2, 0x18000);
    // The next call passes 5, not the 2 the loop was started with, and still ends it: without a
    // loop set the object loses its entries whatever that number is.
    fw.loopSets[3] = nullptr;
    wsnd_ObjectLoop(&fw.objects[3], 5, 0x10000);
    wsnd_MixLoops(12);
    EXPECT_EQ(0u, wsnd_LoopSlot(0));
    EXPECT_EQ(0u, audio_IsPlaying(h));
}

}  // namespace
