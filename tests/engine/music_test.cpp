/*
 * Runs the music player as a whole: a sound bank and a script are built in memory, written to a
 * scratch directory and started by name, and the tests then step the player and check what reached
 * its output. That output is a recorder which fills one global log, and its queue depth is
 * whatever the test sets, so a full queue can be tried without a mixer. A step with room in the
 * queue either runs a script slice, which chooses the next segment, or sends one chunk of the
 * current one. Expected chunk counts therefore leave room for the slices between segments. The
 * last test swaps the recorder for the real mixer.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/audio.h"
#include "engine/bytes.h"
#include "engine/mixer.h"
#include "engine/music.h"
#include "music_fixture.h"
#include "scratch.h"
#include "sound_fixture.h"

using namespace musictest;
using fixtures::SbfSegmentSpec;
using fixtures::ScriptCode;

namespace {

// What the player sent to the stream.
struct StreamLog {
    // A segment's last chunk reports only the frames left: 10000 frames go out as 4068, 4068 and
    // 1864.
    std::vector<int> frames;  // per ADPCM chunk
    // Takes the sizes of both chunk kinds in the order sent, while frames and shifts get one kind
    // each.
    std::vector<int32_t> bytes;
    std::vector<int> volumes;                 // the volume set before each chunk
    std::vector<std::pair<int, int>> shifts;  // per 8-bit chunk
    // Reported to the player as the queue length. Sending a chunk does not raise it, so at 0 the
    // queue never fills.
    int depth = 0;
    int stops = 0;
};
// Must be a global: the recorder's lambdas capture nothing, which is what lets them convert to
// plain function pointers.
StreamLog out;

// The entries stand in the order ADPCM chunk, 8-bit chunk, queue depth, volume, stop; a new one
// has to keep that order.
const MusicStreamOut kRecorder = {
    [](const void*, int32_t bytes, int frames) {
        out.frames.push_back(frames);
        out.bytes.push_back(bytes);
    },
    [](const void*, int32_t bytes, int l, int r) {
        out.bytes.push_back(bytes);
        out.shifts.emplace_back(l, r);
    },
    [] { return out.depth; },
    [](int v) { out.volumes.push_back(v); },
    [] { ++out.stops; },
};

// Imports of every script here, in the natives' order.
const std::vector<std::string> kImports = {"GEcho", "GGRnd",  "GSV",    "GSDV",    "GFB",
                                           "FSet",  "FClear", "FIsSet", "FIsClear"};
// Each value is a position in kImports and serves as the operand after op 64, so the two lists
// must change together.
enum { kEcho, kRnd, kGsv, kGsdv, kGfb, kFSet, kFClear, kFIsSet, kFIsClear };

// The data is all zero bytes, and the frame count is passed apart from its size, so a test can
// make the two disagree.
SbfSegmentSpec segment(int32_t chunks, int32_t chunkSize, int32_t frames) {
    return SbfSegmentSpec{fixtures::Bytes(size_t(chunks) * size_t(chunkSize)), chunkSize, frames};
}

// Gives each test a running mixer, an empty log, the recorder as output and a fixed random state.
// The log is emptied before the recorder is installed, so nothing from an earlier test is counted.
class MusicPlayer : public testing::Test {
protected:
    void SetUp() override {
        soundtest::startMixer();
        out = StreamLog{};
        music_SetStreamOut(&kRecorder);
        // With this state the two draws from 0 to 99 in the native test give 41 and 68; another
        // value changes those expectations.
        music_SetRandomState(0xBABEFACE);
    }
    void TearDown() override {
        // Stops while the recorder is still installed, so the stop does not go to the default
        // output.
        music_Stop();
        music_SetStreamOut(nullptr);
    }
    // Writes the bank and a one-block script and starts them.
    int start(const fixtures::Bytes& bank, const ScriptCode& code, const fixtures::ScriptBlockSpec* layout = nullptr) {
        testutil::writeFile(dir_.file("MUSIC.SBF"), bank.data(), bank.size());
        // A given layout replaces the whole block and code is then ignored, so the caller must
        // already have put its code in the layout.
        const fixtures::Bytes script = fixtures::scriptFile({{layout ? *layout : block(code)}, kImports});
        testutil::writeFile(dir_.file("MUSIC.BIN"), script.data(), script.size());
        // The bank was written as MUSIC.SBF but is opened in lower case, so a start also depends
        // on a lookup that ignores case.
        return music_Start("music.sbf", "MUSIC.BIN", "kqvmusic");
    }
    testutil::ScratchDir dir_;
};

// Plays segment n on every slice.
ScriptCode playForever(uint8_t n) {
    ScriptCode c;
    // Op 62 ends the slice, so the jump back is the first instruction of the next one.
    c.label("l").op(62).u8(n).jump(48, "l");
    return c;
}

TEST_F(MusicPlayer, StartFailsSilently) {
    const fixtures::Bytes good = fixtures::sbfBank(2, {segment(1, 1024, 100)});
    struct Case {
        const char* what;
        fixtures::Bytes bank;
    };
    std::vector<Case> cases = {{"magic", good}, {"too many segments", good}, {"table outside", good}, {"short", {}}};
    cases[0].bank[3] = '1';
    // The bank header holds the segment count at byte 20 and the segment table's offset at byte
    // 16.
    put_u32le(cases[1].bank.data() + 20, MUSIC_MAX_SEGMENTS + 1);
    put_u32le(cases[2].bank.data() + 16, 0x7FFFFF00);
    // Twenty bytes end just before the segment count.
    cases[3].bank.assign(good.begin(), good.begin() + 20);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(0, start(k.bank, playForever(0)));
        EXPECT_EQ(0, music_IsPlaying());
    }
    ASSERT_EQ(1, start(good, playForever(0)));
    EXPECT_EQ(0, music_Start("absent.sbf", "MUSIC.BIN", "kqvmusic"));
    EXPECT_EQ(0, music_Start("MUSIC.SBF", "absent.bin", "kqvmusic"));
    // Both files are good here; the start is refused because the mixer is not running, even with
    // the recorder installed.
    audio_Stop();
    EXPECT_EQ(0, music_Start("MUSIC.SBF", "MUSIC.BIN", "kqvmusic"));
    EXPECT_EQ(0, music_IsPlaying());
}

TEST_F(MusicPlayer, AdpcmChunksCarryTheFramesLeft) {
    ASSERT_EQ(1, start(fixtures::sbfBank(2, {segment(3, 4096, 10000)}), playForever(0)));
    EXPECT_EQ(1, out.stops);
    music_Update();  // slice, three chunks, slice, two chunks
    ASSERT_EQ(5u, out.frames.size());
    EXPECT_EQ((std::vector<int>{4068, 4068, 1864, 4068, 4068}), out.frames);
    EXPECT_EQ(4096, out.bytes[0]);
    // A segment is 3 * 4096 = 12288 bytes and two chunks of its second pass are gone, so 12288 -
    // 8192 = 4096 remain.
    EXPECT_EQ(4096, music_BytesLeft());

    out.depth = MUSIC_MAX_QUEUED;  // a full queue: nothing is read
    EXPECT_EQ(1, music_Stream());
    music_Update();
    EXPECT_EQ(5u, out.frames.size());
    out.depth = 0;
    music_Update();  // 1864 left of the segment, then a slice and 4068, 4068, 1864, slice, 4068
    // Each update made seven steps here, five chunks and two slices, so the total goes from 5 to
    // 10.
    EXPECT_EQ(10u, out.frames.size());
}

TEST_F(MusicPlayer, SegmentWithANegativeFrameCountPlaysNothing) {
    // The count is INT32_MIN + 32: taking one chunk's 4068 frames from it would overflow, so it
    // has to be rejected before any subtraction.
    ASSERT_EQ(1, start(fixtures::sbfBank(2, {segment(3, 4096, -2147483616)}), playForever(0)));
    music_Update();
    EXPECT_TRUE(out.frames.empty());
    EXPECT_EQ(0, music_BytesLeft());
}

TEST_F(MusicPlayer, FadeReachesTheTargetWithTheLastChunk) {
    ScriptCode c;
    // Op 64 leaves the argument and the result on the stack and op 15 drops both before segment 0
    // is played.
    c.push(0).op(64).u8(kGsdv).op(15).op(62).u8(0);
    c.label("l").op(62).u8(1).jump(48, "l");
    ASSERT_EQ(1, start(fixtures::sbfBank(2, {segment(8, 1024, 8 * 4068), segment(1, 1024, 100)}), c));
    music_Update();
    music_Update();
    ASSERT_GE(out.volumes.size(), 8u);
    // The volume falls by 255 / 8 = 31.875 a chunk, after the chunk is sent: 255, 223.125, 191.25
    // and so on. The stream gets volume * 255 / 256 rounded down, so 255 gives 254 and 223 gives
    // 222.
    EXPECT_EQ((std::vector<int>{254, 222, 190, 158, 126, 94, 62, 30}),
              std::vector<int>(out.volumes.begin(), out.volumes.begin() + 8));
    EXPECT_EQ(1, music_CurrentSegment());
    EXPECT_EQ(0, music_SegmentVolume());
}

TEST_F(MusicPlayer, SetVolumeAndMasterGiveTheStreamVolume) {
    struct Case {
        int32_t gsv;
        int master;
        int want;
    };
    // Both values are clamped to 0..255 before they are multiplied and divided by 256: 300 becomes
    // 255 and 255 * 128 / 256 = 127, while 100 with master 999 gives 100 * 255 / 256 = 99.
    for (const Case& k : {Case{300, 128, 127}, Case{-5, 255, 0}, Case{100, 999, 99}, Case{100, -1, 0}}) {
        SCOPED_TRACE(k.gsv);
        ScriptCode c;
        c.push(k.gsv).op(64).u8(kGsv).op(15).op(62).u8(0);
        out.volumes.clear();
        ASSERT_EQ(1, start(fixtures::sbfBank(2, {segment(2, 1024, 8000)}), c));
        music_SetVolume(k.master);
        music_Update();
        ASSERT_FALSE(out.volumes.empty());
        EXPECT_EQ(k.want, out.volumes[0]);
    }
}

TEST_F(MusicPlayer, RandomAndFlagNatives) {
    ScriptCode c;
    c.push(0);  // held, so the slice runs to the end
    const std::pair<int32_t, int32_t> ranges[] = {{5, 5}, {0, 99}, {0, 99}, {7, 6}, {-10, 10}};
    uint8_t at = 0;
    for (const auto& [low, high] : ranges) {
        // The result goes to the next variable; the two stores to offset 60 only discard the
        // arguments, which the native leaves on the stack.
        c.push(low).push(high).op(64).u8(kRnd).op(8).u8(at).op(8).u8(60).op(8).u8(60);
        at += 4;
    }
    // The calls share the word at offset 56, so their order matters: setting 6 gives 6, clearing 2
    // leaves 4. The tests answer -1 or 0, and mask 6 gives 0 because only one of its two bits is
    // set.
    const struct {
        int native;
        int32_t mask;
    } flags[] = {{kFSet, 6}, {kFClear, 2}, {kFIsSet, 4}, {kFIsSet, 6}, {kFIsClear, 2}, {kFIsClear, 4}};
    for (const auto& f : flags) {
        c.push(f.mask).op(5).u8(56).u8(0).op(64).u8(uint8_t(f.native)).op(8).u8(at).op(8).u8(60).op(8).u8(60);
        at += 4;
    }
    c.push(1).push(5000).op(64).u8(kFSet).op(8).u8(at).op(15).op(62).u8(0);  // outside the data block
    ASSERT_EQ(1, start(fixtures::sbfBank(2, {segment(1, 1024, 100)}), c));
    music_Update();
    // The reversed range 7 to 6 gives its low end, 7. The last 0 is the refused write to address
    // 5000.
    const int32_t want[] = {5, 41, 68, 7, 4, 6, 4, -1, 0, -1, 0, 0};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(want[i], var(i)) << "var " << i;
    EXPECT_EQ(4, var(14));  // the flag word
}

TEST_F(MusicPlayer, SegmentChoiceEventsAndVariables) {
    ScriptCode c;
    c.op(62).u8(9);                // past the end: segment 0
    c.op(58).op(62).u8(1).op(58);  // a chunk size beyond the read buffer: empty
    // The handler pops the native's result into variable 0, the 0 pushed with the event into
    // variable 1 and the event number into variable 2.
    c.label("event").op(64).u8(kGfb).op(8).u8(0).op(8).u8(4).op(8).u8(8).op(57);
    fixtures::ScriptBlockSpec layout = block(c);
    layout.eventLabel = "event";
    const fixtures::Bytes bank = fixtures::sbfBank(2, {segment(4, 1024, 4 * 4068), segment(1, 5000, 4068)});
    EXPECT_EQ(nullptr, music_VariableAddress(0));
    ASSERT_EQ(1, start(bank, c, &layout));
    music_Stream();
    EXPECT_EQ(0, music_CurrentSegment());
    EXPECT_EQ(4096, music_BytesLeft());
    music_Stream();
    EXPECT_EQ(3072, music_BytesLeft());

    music_SetVariable(3, 42);
    EXPECT_EQ(42, *music_VariableAddress(3));
    music_PostEvent(7);  // the handler finishes the segment now
    EXPECT_EQ(0, music_BytesLeft());
    EXPECT_EQ(7, var(2));  // below the native's result and the 0 pushed with the event
    music_Stream();        // a slice: the next instruction plays segment 1
    EXPECT_EQ(1, music_CurrentSegment());
    EXPECT_EQ(0, music_BytesLeft());

    uint8_t rec[MUSIC_SAVE_BYTES];
    ASSERT_EQ(1, music_SaveState(rec));
    // Variables start at byte 8 of the record, so variable 3 is at 8 + 3 * 4.
    EXPECT_EQ(42, get_i32le(rec + 8 + 12));
    put_i32le(rec, 0);
    EXPECT_EQ(0, music_RestoreState(rec));

    music_Stop();
    EXPECT_EQ(0, music_IsPlaying());
    EXPECT_EQ(nullptr, music_VariableAddress(0));
    // With nothing playing, setting a variable and posting an event are accepted and do nothing.
    music_SetVariable(3, 1);
    music_PostEvent(7);
    EXPECT_EQ(1, music_Stream());
}

TEST_F(MusicPlayer, EightBitChunksPassTheirCountAndShifts) {
    // A chunk of 208 bytes is an 8-byte head, which starts with the sample count, and 200 samples.
    fixtures::Bytes data = fixtures::sbfPcm8Chunk(std::vector<uint8_t>(200, 128), 1, 2);
    fixtures::Bytes bad = fixtures::sbfPcm8Chunk(std::vector<uint8_t>(200, 128), 0, 0);
    put_u32le(bad.data(), 201);  // more than the chunk holds
    data.insert(data.end(), bad.begin(), bad.end());
    ASSERT_EQ(1, start(fixtures::sbfBank(1, {SbfSegmentSpec{data, 208, 200}}), playForever(0)));
    music_Stream();
    music_Stream();
    music_Stream();
    ASSERT_EQ(1u, out.shifts.size());
    EXPECT_EQ(200, out.bytes[0]);
    EXPECT_EQ(std::make_pair(1, 2), out.shifts[0]);
    // The volume was set for the second chunk too, but its count of 201 kept it from being sent.
    EXPECT_EQ(2u, out.volumes.size());
}

// The sample data's menu music: random calm segments while variable 0 is 0, the third after.
TEST_F(MusicPlayer, MenuMusicAdaptsToItsVariable) {
    const fixtures::Bytes bank = fixtures::menuMusicBank();
    const fixtures::Bytes script = fixtures::menuMusicScript();
    testutil::writeFile(dir_.file("MENUMUS.SBF"), bank.data(), bank.size());
    testutil::writeFile(dir_.file("MENUMUS.BIN"), script.data(), script.size());
    ASSERT_EQ(1, music_Start("MENUMUS.SBF", "MENUMUS.BIN", "kqvmusic"));
    ASSERT_EQ(3, music_SegmentCount());
    bool seen[3] = {};
    for (int i = 0; i < 60; ++i) {
        music_Stream();
        seen[music_CurrentSegment()] = true;
        EXPECT_GE(music_TargetVolume(), 160 << 16);
    }
    EXPECT_TRUE(seen[0] && seen[1] && !seen[2]);
    music_SetVariable(0, 1);
    // The variable is only read by the next slice, so the calm segment first plays to its end;
    // five steps cover that, the slice and a chunk.
    for (int i = 0; i < 5; ++i) music_Stream();
    EXPECT_EQ(2, music_CurrentSegment());
    EXPECT_EQ(255 << 16, music_TargetVolume());
    EXPECT_EQ((std::vector<int>(out.frames.end() - 4, out.frames.end())), (std::vector<int>(4, 4068)));
}

// The whole path on the mixer: the bank's ADPCM blocks fill the stream queue up to its limit.
TEST_F(MusicPlayer, StreamsIntoTheMixer) {
    // With no recorder the player sends to the mixer, whose queue really grows.
    music_SetStreamOut(nullptr);
    const fixtures::Bytes blocks =
        fixtures::imaEncodeStereo(std::vector<int16_t>(4068, 800), std::vector<int16_t>(4068, -800));
    ASSERT_EQ(4096u, blocks.size());
    ASSERT_EQ(1, start(fixtures::sbfBank(2, {SbfSegmentSpec{blocks, 4096, 4068}}), playForever(0)));
    for (int i = 0; i < 4; ++i) music_Update();  // one chunk a segment: a slice before each
    EXPECT_EQ(MUSIC_MAX_QUEUED, audio_StreamDepth());
    EXPECT_EQ(1, music_Stream());
}

}  // namespace
