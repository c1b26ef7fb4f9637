/*
 * Checks a sound-trigger bank from its file image to the volume, rate, pan and channel handle a
 * play ends up with. A typical test describes a bank as a spec, has the fixture write and load it,
 * plays a set by name and reads the outcome from the sndtrig_Played record. The mixer, random
 * state, flag mask and started-sets record are global: the fixture resets the first three before a
 * test, while the test of the started sets empties that record itself. The mixer runs on a null
 * output, so handles, gains and records are compared instead of audible sound.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/bytes.h"
#include "engine/sndtrig.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "sound_fixture.h"

using fixtures::SndTrigBankSpec;
using fixtures::SndTrigLayerSpec;
using fixtures::SndTrigMemberSpec;
using fixtures::SndTrigSetSpec;

namespace {

// The bank's random draw: x = rotl(rotl(x, 11) + x, 3), low byte.
struct Draws {
    uint32_t x;
    int next() {
        // The shift count must stay between 1 and 31, since a 32-bit shift by 32 is undefined.
        auto rotl = [](uint32_t v, int n) { return (v << n) | (v >> (32 - n)); };
        // The addition wraps at 32 bits, which unsigned arithmetic allows. A state of 0 maps to 0
        // again, so it would yield nothing but zeros.
        x = rotl(rotl(x, 11) + x, 3);
        return int(x & 0xFF);
    }
};

// Fixture that gives a test a started mixer, a fixed random state, three short sound files and an
// empty bank. The bank must start zeroed, because load() frees it before anything was ever loaded
// into it.
class SndTrig : public testing::Test {
protected:
    void SetUp() override {
        soundtest::startMixer();
        sndtrig_SetRandomState(0x2B0749C1);
        // Mask 6 is bits 0x02 and 0x04, so the layers built with flags 6 can be picked. Tests that
        // change the mask need not restore it, as the next SetUp sets it again.
        sndtrig_SetFlagMask(6);
        for (const char* name : {"a.wav", "b.wav", "c.wav"})
            writeBytes(name, fixtures::wavPcm16(std::vector<int16_t>(64, 1000), 1, 22050));
    }
    void TearDown() override {
        // Stops sounds that do not belong to the bank too, before the bank's samples are released.
        audio_StopAll();
        sndtrig_Free(&bank_);
    }
    void writeBytes(const std::string& name, const fixtures::Bytes& b) {
        testutil::writeFile(dir_.file(name), b.data(), b.size());
    }
    // Writes the bank and loads it; the load's result.
    int load(const SndTrigBankSpec& layout) {
        // A load into a bank that is already loaded returns 1 and keeps the old content, so a
        // second load in one test would not see its new layout without this.
        sndtrig_Free(&bank_);
        writeBytes("test.bnk", fixtures::sndtrigBank(layout));
        return sndtrig_Load("test.bnk", &bank_);
    }
    static SndTrigBankSpec threeSounds() {
        SndTrigBankSpec layout;
        layout.sounds = {{"Alpha", 7, "a.wav", {}}, {"Beta", 8, "b.wav", {}}, {"Gamma", 9, "c.wav", {}}};
        return layout;
    }
    // Rates tell members apart: member i has pitch (i + 1) x 1.0.
    static SndTrigLayerSpec layer(uint32_t flags, int members) {
        SndTrigLayerSpec l;
        l.flags = flags;
        // The sound index wraps at 3 to stay within threeSounds(). Member 3 thus reuses sound 0
        // but still has its own pitch, 4.0.
        for (int i = 0; i < members; ++i) l.members.push_back({uint32_t(i % 3), (i + 1) << 16, 0, 255, 255});
        return l;
    }
    // Undoes the pitch given in layer(): a rate of 0x30000 gives 3 - 1 = member 2. It holds only
    // while the set's rate and the caller's rate are both 1.0.
    int playedMember() const { return int(sndtrig_Played()[0].rate >> 16) - 1; }

    testutil::ScratchDir dir_;
    SndTrigBank bank_{};
    // Pan 40 and volume 255; the rate of 0 counts as 1.0, and the distance is 0.
    SndTrigParams params_{0, 40, 255, 0, 0};
};

// The result packs the volume in the high byte and the send in the low byte. At half the range the
// square leaves a quarter, 255 / 4 = 63; at three quarters it leaves a sixteenth, 15. The fourth
// input caps both bytes, as the case with 100 shows. A negative distance counts as 0, and a range
// of 0 gives silence.
TEST(SndTrigAttenuate, FallsWithTheSquareOfDistance) {
    struct Case {
        int32_t d, r, v, c, want;
    };
    const Case cases[] = {
        {32768, 65536, 255, 255, (63 << 8) | 254},
        {49152, 65536, 255, 255, (15 << 8) | 127},
        {0, 65536, 255, 255, (254 << 8) | 255},
        {0, 65536, 255, 100, (100 << 8) | 100},
        {65536, 65536, 255, 255, 0},
        {70000, 65536, 255, 255, 0},
        {65000, 65536, 255, 255, 0},
        {-5, 65536, 255, 255, (254 << 8) | 255},
        {10, 0, 255, 255, 0},
    };
    for (const Case& k : cases) EXPECT_EQ(k.want, sndtrig_Attenuate(k.d, k.r, k.v, k.c)) << k.d << " of " << k.r;
}

TEST_F(SndTrig, LookupsAndThreeLayersOnAnIdleMixer) {
    SndTrigBankSpec layout = threeSounds();
    layout.triggers = 2;
    SndTrigSetSpec set{"Door_Open", 0x10000, 0, 500, 0, {layer(6, 1), layer(6, 1), layer(6, 1)}};
    // Each layer gets a different sound, so the played record can be matched to the layers by
    // index below.
    set.layers[1].members[0].sound = 1;
    set.layers[2].members[0].sound = 2;
    layout.sets = {set};
    ASSERT_EQ(1, load(layout));
    EXPECT_EQ(1, sndtrig_Load("test.bnk", &bank_));  // already loaded
    EXPECT_EQ(nullptr, sndtrig_FindSet("door_close", &bank_));
    SndTrigSet* s = sndtrig_FindSet("DOOR_OPEN", &bank_);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(500, s->range);
    EXPECT_EQ(8, sndtrig_FindSoundId("beta", &bank_));
    EXPECT_EQ(-1, sndtrig_FindSoundId("delta", &bank_));
    EXPECT_NE(nullptr, sndtrig_FindSoundData("gamma", &bank_));

    EXPECT_EQ(3, sndtrig_PlaySet(s, &params_, &bank_));
    const SndTrigPlayed* p = sndtrig_Played();
    for (int i = 0; i < 3; ++i) {
        // The low six bits of the handles count down from 23 in layer order: 23, 22, 21.
        EXPECT_EQ(23u - i, p[i].handle & 63) << i;
        EXPECT_EQ(bank_.sounds[i].sample, p[i].sample);
        EXPECT_EQ(0, p[i].pan);  // no pan flag
        EXPECT_EQ(255, p[i].volume);
    }
    EXPECT_EQ(3, sndtrig_PlaySetByName("door_open", &params_, &bank_));
    EXPECT_EQ(0, sndtrig_PlaySetByName("nothing", &params_, &bank_));
}

// The started-sets record: one entry a set with its plays and the sound that started, in the
// order they first started; a play that starts nothing is not counted; past 16 sets the rest are
// only counted; a take forgets them.
TEST_F(SndTrig, StartedSetsAreCountedUntilTaken) {
    SndTrigBankSpec layout = threeSounds();
    // 18 sets are two more than the record keeps, which gives the lost count of 2 further down.
    for (int i = 0; i < 18; ++i) layout.sets.push_back({"Set" + std::to_string(i), 0x10000, 0, 500, 0, {layer(6, 1)}});
    layout.sets[1].layers[0].members[0].sound = 1;
    layout.sets.push_back({"Silent", 0x10000, 0, 500, 0, {layer(0x08, 1)}});  // no view category: never picked
    ASSERT_EQ(1, load(layout));
    // The record outlives a bank and may hold plays of an earlier test; a take without a buffer
    // still empties it.
    sndtrig_TakeStarted(nullptr, 0, nullptr);
    SndTrigStarted out[SNDTRIG_STARTED_KEPT];
    // Starts at -1 so that the 0 expected below must have been written by the call.
    int32_t lost = -1;
    EXPECT_EQ(0, sndtrig_TakeStarted(out, SNDTRIG_STARTED_KEPT, &lost));
    EXPECT_EQ(0, lost);

    // "set1" differs only in case, so it adds to the entry of "Set1" and makes two plays. "Silent"
    // starts nothing and gets no entry.
    for (const char* name : {"Set1", "Set0", "set1", "Silent"}) sndtrig_PlaySetByName(name, &params_, &bank_);
    ASSERT_EQ(2, sndtrig_TakeStarted(out, SNDTRIG_STARTED_KEPT, &lost));
    EXPECT_STREQ("Set1", out[0].set);
    EXPECT_STREQ("Beta", out[0].sound);
    EXPECT_EQ(2, out[0].plays);
    EXPECT_STREQ("Set0", out[1].set);
    EXPECT_STREQ("Alpha", out[1].sound);
    EXPECT_EQ(1, out[1].plays);
    EXPECT_EQ(0, lost);
    EXPECT_EQ(0, sndtrig_TakeStarted(out, SNDTRIG_STARTED_KEPT, &lost));

    for (int i = 0; i < 18; ++i) sndtrig_PlaySetByName(("Set" + std::to_string(i)).c_str(), &params_, &bank_);
    // The twelve kept entries that do not fit are forgotten as well, yet they are not added to the
    // lost count: it stays 2, for Set16 and Set17.
    EXPECT_EQ(4, sndtrig_TakeStarted(out, 4, &lost));  // a short buffer takes the first ones
    EXPECT_STREQ("Set3", out[3].set);
    EXPECT_EQ(2, lost);
    EXPECT_EQ(0, sndtrig_TakeStarted(out, SNDTRIG_STARTED_KEPT, &lost));
    EXPECT_EQ(0, lost);
}

// Freeing a bank stops whatever still plays, loops or waits in a queue with its samples, first
// on an idle mixer (where each effect shows), then while the timer thread mixes (run under the
// sanitizers: a mix reading a freed sample is reported).
TEST_F(SndTrig, FreeingABankStopsItsSoundsFirst) {
    SndTrigBankSpec layout = threeSounds();
    SndTrigSetSpec set{"Door_Open", 0x10000, 0, 500, 0, {layer(6, 1), layer(6, 1), layer(6, 1)}};
    set.layers[1].members[0].sound = 1;
    set.layers[2].members[0].sound = 2;
    layout.sets = {set};
    ASSERT_EQ(1, load(layout));
    ASSERT_EQ(3, sndtrig_PlaySetByName("door_open", &params_, &bank_));
    // The handles are copied because freeing the bank also clears the played record they come
    // from.
    ChannelHandle played[3];
    for (int i = 0; i < 3; ++i) played[i] = sndtrig_Played()[i].handle;
    const ChannelHandle looped = audio_PlayLooped(bank_.sounds[0].sample, 0, 255, 0, 0x10000, 8);
    Aud1Sound* own = soundtest::dcSound(500, 4);
    const ChannelHandle ownHandle = audio_Play(3, own, 0, 255, 0, 0x10000);
    // The bank's sound is queued ahead of the test's own, so the free has to take an entry out of
    // the middle and keep the one behind it.
    ASSERT_TRUE(audio_QueueSound(3, bank_.sounds[1].sample, soundtest::regs(0, 200)));
    ASSERT_TRUE(audio_QueueSound(3, own, soundtest::regs(0, 100)));
    sndtrig_Free(&bank_);
    for (ChannelHandle h : played) EXPECT_EQ(-1, audio_CheckHandle(h));
    EXPECT_EQ(-1, audio_CheckHandle(looped));
    EXPECT_EQ(3, audio_CheckHandle(ownHandle));  // the channel's own sound plays on
    EXPECT_EQ(nullptr, sndtrig_Played()[0].sample);
    // The bank's queued sound is dropped: after the first sound the channel plays the second of
    // its own at volume 100, then falls silent.
    soundtest::mix(12);
    int32_t gains[8];
    audio_ChannelGains(3, gains);
    int32_t quieter[8];
    {
        // The expected gains come from the same sound played at volume 100 on another channel, so
        // the check does not depend on the mixer's volume curve.
        Aud1Sound* probe = soundtest::dcSound(500, 4);
        audio_Play(4, probe, 0, 100, 0, 0x10000);
        audio_ChannelGains(4, quieter);
        // The channel must let go of the probe before its memory is freed.
        audio_StopChannelNow(4);
        mem_Free(probe);
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(quieter[i], gains[i]) << "gain " << i;
    audio_StopAll();
    mem_Free(own);

    ASSERT_EQ(1, load(layout));
    std::atomic<bool> stop{false};
    std::thread timer([&] {
        // 128 frames of two 16-bit channels, 4 bytes a frame.
        std::vector<uint8_t> buf(4 * 128);
        while (!stop) {
            audio_TimerRefill();
            audio_Mix(buf.data(), static_cast<uint32_t>(buf.size()));
            std::this_thread::sleep_for(std::chrono::microseconds(100));  // paced, so the loader gets the lock
        }
    });
    for (int i = 0; i < 200; ++i) {
        // Round 0 uses the bank loaded above; later rounds reload what the previous one freed. A
        // failure breaks out instead of using ASSERT, which would return with the thread still
        // joinable and so end the program.
        if (i && sndtrig_Load("test.bnk", &bank_) != 1) {
            ADD_FAILURE() << "reload " << i;
            break;
        }
        sndtrig_PlaySetByName("door_open", &params_, &bank_);
        audio_PlayLooped(bank_.sounds[i % 3].sample, i & 255, 200, 0, 0x8000 + 64 * i, 5 + i % 3);
        audio_QueueSound(3, bank_.sounds[(i + 1) % 3].sample, soundtest::regs(0, 200));
        // Odd rounds drop the samples while they may be playing; the next play must load them
        // again and still start all three layers.
        if (i % 2) {
            sndtrig_UnloadSamples(&bank_);
            EXPECT_EQ(3, sndtrig_PlaySetByName("door_open", &params_, &bank_));
        }
        sndtrig_Free(&bank_);
    }
    stop = true;
    // The thread uses the local stop flag by reference, so it must end before this function
    // returns.
    timer.join();
}

TEST_F(SndTrig, ViewCategoriesFollowTheMask) {
    SndTrigBankSpec layout = threeSounds();
    layout.sets = {{"a", 0x10000, 0, 0, 0, {layer(0x02 | SNDTRIG_PAN, 1)}},
                   {"b", 0x10000, 0, 0, 1, {layer(0x06 | SNDTRIG_VIEW_BIT, 1), layer(0x06, 1)}}};
    ASSERT_EQ(1, load(layout));
    // The call returns the mask it replaces, here the 6 from SetUp. Mask 4 shares no bit with the
    // layer's 0x02, so set "a" stays silent.
    EXPECT_EQ(6, sndtrig_SetFlagMask(4));
    EXPECT_EQ(0, sndtrig_PlaySetByName("a", &params_, &bank_));
    EXPECT_EQ(4, sndtrig_SetFlagMask(2));
    EXPECT_EQ(1, sndtrig_PlaySetByName("a", &params_, &bank_));
    EXPECT_EQ(40, sndtrig_Played()[0].pan);
    // Set flag bit 0: only the layer whose view bit equals the mask's plays.
    sndtrig_SetFlagMask(2 | SNDTRIG_VIEW_BIT);
    // Layer 0 carries the view bit and layer 1 does not, so either mask lets one of them through
    // and the count is 1, not 2.
    EXPECT_EQ(1, sndtrig_PlaySetByName("b", &params_, &bank_));
    EXPECT_EQ(0, playedMember());
    sndtrig_SetFlagMask(2);
    EXPECT_EQ(1, sndtrig_PlaySetByName("b", &params_, &bank_));
}

TEST_F(SndTrig, SequentialAndRunLayers) {
    SndTrigBankSpec layout = threeSounds();
    layout.sets = {{"seq", 0x10000, 0, 0, 0, {layer(6 | SNDTRIG_IN_ORDER, 3)}},
                   {"run", 0x10000, 0, 0, 0, {layer(6 | SNDTRIG_RUNS, 4)}}};
    ASSERT_EQ(1, load(layout));
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        sndtrig_PlaySetByName("seq", &params_, &bank_);
        order.push_back(playedMember());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 0, 1}), order);

    // A run starts at a random member, then walks from the sequence index until it meets it.
    Draws draws{0};
    int start = -1;
    // Seeds 1 to 15 draw 8 to 120, which scale to a start of 0 or 1. Seed 16 draws 128, and 4 *
    // 128 >> 8 = 2 ends the search. Seed 0 is left out because its state never changes.
    for (uint32_t seed = 1; start < 2; ++seed) {  // a start of 2 or 3 shows the walk
        draws.x = seed;
        start = (4 * draws.next()) >> 8;
        // Set in every pass, so the bank is left with the seed whose first draw gave the start.
        sndtrig_SetRandomState(seed);
    }
    order.clear();
    // One full run takes start + 1 plays: with a start of 2 the order is 2, 0, 1, and member 3 is
    // not reached.
    for (int i = 0; i < start + 1; ++i) {
        sndtrig_PlaySetByName("run", &params_, &bank_);
        order.push_back(playedMember());
    }
    std::vector<int> want = {start};
    for (int i = 0; i < start; ++i) want.push_back(i);
    EXPECT_EQ(want, order);
    EXPECT_EQ(0u, bank_.sets[1].layers[0].flags & SNDTRIG_IN_RUN);
    sndtrig_PlaySetByName("run", &params_, &bank_);
    EXPECT_NE(0u, bank_.sets[1].layers[0].flags & SNDTRIG_IN_RUN);  // a new run
}

TEST_F(SndTrig, DistanceRateAndVolume) {
    SndTrigBankSpec layout = threeSounds();
    SndTrigLayerSpec near = layer(6, 1);
    // Layer radii are whole units, while distances passed to a play are 16.16 fixed point, hence
    // the shifts by 16 below.
    near.range = 100;
    near.inner = 10;
    near.members[0] = {0, 0x20000, 0, 200, 180};
    layout.sets = {{"near", 0x18000, 0, 0, 0, {near}}, {"flat", 0x10000, 0, 0, 0, {layer(6, 1)}}};
    ASSERT_EQ(1, load(layout));
    struct Case {
        int32_t distance;
        int32_t volume;
        int32_t send;
    };
    // Gives 200, the member's volume unchanged. A factor of 255 for the caller's full volume would
    // give 199.
    const int32_t v = (256 * 200) >> 8;
    // Inside the inner radius two fades apply, this one first and the one over the full range on
    // its result. A distance of 5 is halfway to the radius of 10, so about a quarter of 200 is
    // left.
    const int32_t inner5 = sndtrig_Attenuate(5 << 16, 10 << 16, v, 180) >> 8;
    const Case cases[] = {
        {0, 0, 0},  // inside the inner radius at its centre: silent
        {5 << 16, sndtrig_Attenuate(5 << 16, 100 << 16, inner5, 180) >> 8,
         sndtrig_Attenuate(5 << 16, 100 << 16, inner5, 180) & 0xFF},
        {50 << 16, 49, 179},
        {100 << 16, 0, 0},  // at the range: the slot still starts
    };
    params_.rate = 0x8000;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        params_.distance = k.distance;
        EXPECT_EQ(1, sndtrig_PlaySetByName("near", &params_, &bank_));
        const SndTrigPlayed& p = sndtrig_Played()[0];
        EXPECT_EQ(k.volume, p.volume);
        EXPECT_EQ(k.send, p.send);
        EXPECT_EQ(0x18000u, p.rate);  // 1.5 x 2 x 0.5
        EXPECT_NE(0u, p.handle);
    }
    // No range: the caller's volume unchanged, no send; a caller rate of 0 counts as 1.0.
    params_ = SndTrigParams{0, 0, 77, 0, 50 << 16};
    EXPECT_EQ(1, sndtrig_PlaySetByName("flat", &params_, &bank_));
    EXPECT_EQ(77, sndtrig_Played()[0].volume);
    EXPECT_EQ(0, sndtrig_Played()[0].send);
    EXPECT_EQ(0x10000u, sndtrig_Played()[0].rate);

    uint32_t rate = 0;
    int32_t volume = 0, range = 0;
    // Picking a member leaves the caller out: the rate is 1.5 x 2 = 3.0 and the volume the
    // member's own 200. The range comes back in 16.16 form.
    EXPECT_EQ(bank_.sounds[0].sample, sndtrig_PickMember(sndtrig_FindSet("near", &bank_), &rate, &volume, &range));
    EXPECT_EQ(0x30000u, rate);
    EXPECT_EQ(200, volume);
    EXPECT_EQ(100 << 16, range);
}

TEST_F(SndTrig, OlderFormImagesPreloadAndSoundIndexes) {
    SndTrigBankSpec layout;
    // In this form the sounds carry their wave images in the bank itself, so no file names are
    // given.
    layout.newer = false;
    layout.sounds = {{"One", 1, "", fixtures::wavPcm16(std::vector<int16_t>(32, 500), 1, 22050)},
                     {"Empty", 2, "", {}},
                     {"Two", 3, "", fixtures::wavPcm16(std::vector<int16_t>(32, -500), 1, 22050)}};
    SndTrigLayerSpec pre = layer(6 | SNDTRIG_PRELOAD, 1);
    pre.members[0].sound = 2;
    SndTrigLayerSpec past = layer(6, 1);
    past.members[0].sound = 99;  // past the count: sound 0
    layout.sets = {{"pre", 0x10000, 0, 0, 0, {pre}}, {"past", 0x10000, 0, 0, 0, {past}}};
    ASSERT_EQ(1, load(layout));
    EXPECT_EQ(1, bank_.sounds[2].loaded);  // preloaded at bank load
    EXPECT_EQ(0, bank_.sounds[0].loaded);
    EXPECT_EQ(nullptr, sndtrig_FindSound("empty", &bank_));  // no data: absent
    EXPECT_EQ(-1, sndtrig_FindSoundId("Empty", &bank_));
    EXPECT_EQ(1, sndtrig_PlaySetByName("past", &params_, &bank_));
    EXPECT_EQ(1, bank_.sounds[0].loaded);
    EXPECT_EQ(bank_.sounds[0].sample, sndtrig_Played()[0].sample);
    // Needed beside the comparison above, which would also hold if both pointers were null.
    EXPECT_NE(nullptr, sndtrig_Played()[0].sample);
    sndtrig_UnloadSamples(&bank_);
    EXPECT_EQ(0, bank_.sounds[0].loaded);
    EXPECT_EQ(0, bank_.sounds[2].loaded);
    EXPECT_EQ(1, sndtrig_PreloadSet(sndtrig_FindSet("pre", &bank_), &bank_));
    EXPECT_EQ(1, bank_.sounds[2].loaded);

    // A bank without sounds: its members play nothing.
    SndTrigBankSpec none;
    none.sets = {{"x", 0x10000, 0, 0, 0, {layer(6, 2)}}};
    ASSERT_EQ(1, load(none));
    EXPECT_EQ(0, sndtrig_PlaySetByName("x", &params_, &bank_));
}

TEST_F(SndTrig, MalformedBanksAreRefusedAndLeaveTheRecordCleared) {
    SndTrigBankSpec layout = threeSounds();
    layout.sets = {{"Long_name_of_23_letters", 0x10000, 0, 0, 0, {layer(6, 2)}}};
    const fixtures::Bytes good = fixtures::sndtrigBank(layout);
    const uint32_t setsHeader = fixtures::sndtrigSetsHeaderAt(layout);
    const uint32_t set = setsHeader + 12;
    // The word at offset 40 of the set record is the first layer's position, counted from the
    // start of the image.
    const uint32_t layerAt = get_u32le(good.data() + set + 40);
    struct Case {
        const char* what;
        uint32_t at, value;
    };
    // Each case overwrites one 32-bit word of a valid image. The last two positions lie inside the
    // image but leave only 4 and 10 bytes, so checking the start of a record is not enough.
    const Case cases[] = {
        {"header length past the end", 0, 0x7FFFFFFF},
        {"header length too small", 0, 2},
        {"sound count", 8, 0x10000000},
        {"negative trigger count", 12, 0xFFFFFFFF},
        {"sets header outside", 16, 0xFFFFFFF0},
        {"short sets header", setsHeader, 4},
        {"set records outside", setsHeader + 8, 0x7FFFFFFF},
        {"set count", setsHeader + 4, 0x1000000},
        {"layer outside", set + 40, 0xFFFFFFF0},
        {"member outside", layerAt + 16, uint32_t(good.size()) - 4},
        {"path table outside", 20, uint32_t(good.size()) - 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh copy each time, so a refusal can only come from this case's word.
        fixtures::Bytes bad = good;
        put_u32le(bad.data() + k.at, k.value);
        writeBytes("bad.bnk", bad);
        EXPECT_EQ(0, sndtrig_Load("bad.bnk", &bank_));
        // A refused load must not leave the bank marked as loaded, or the next load would return 1
        // without reading its file.
        EXPECT_EQ(0, bank_.loaded);
        EXPECT_EQ(nullptr, bank_.sounds);
        EXPECT_EQ(nullptr, sndtrig_FindSet("x", &bank_));
    }
    EXPECT_EQ(0, sndtrig_Load("missing.bnk", &bank_));

    // A name that fills its 24 bytes is cut to 23 letters.
    fixtures::Bytes named = good;
    // The 24 letters fill the field completely and leave no room for a terminating zero.
    std::memcpy(named.data() + set + 4, "Long_name_of_24_letters!", 24);
    writeBytes("named.bnk", named);
    ASSERT_EQ(1, sndtrig_Load("named.bnk", &bank_));
    EXPECT_NE(nullptr, sndtrig_FindSet("long_name_of_24_letters", &bank_));
}

}  // namespace
