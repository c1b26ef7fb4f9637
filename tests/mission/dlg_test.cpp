// The mission dialog manager: hostile dialog files refused whole, slots and the started list,
// each line's timing (sample length, the 12-frame fallback with its message, pauses, the wait for
// the previous voice), refused lines, subtitles and the purge of finished voices.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "character/console.h"
#include "dlg_writer.h"
#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "mission/dlg.h"
#include "platform/audio_out.h"
#include "platform/bytes.h"
#include "scratch.h"
#include "sndtrig_writer.h"
#include "textbank_writer.h"
#include "wav_writer.h"

namespace {

using fixtures::DlgLineSpec;
using fixtures::DlgSpec;

int g_dlgTestRefuse = 0;
std::vector<std::string> g_dlgTestSubtitles;

int dlgTestFilter(DlgLinePlay*) { return g_dlgTestRefuse ? 0 : 1; }
void dlgTestSubtitle(const char* text) { g_dlgTestSubtitles.emplace_back(text); }

class DialogManager : public ::testing::Test {
protected:
    void SetUp() override {
        audio_SetOutputBackend(plat_AudioOutNull());
        audio_Start();
        console_ClearMessages();
        g_dlgTestRefuse = 0;
        g_dlgTestSubtitles.clear();
        dlg_SetPlayFilter(dlgTestFilter);
        dlg_SetSubtitleCallback(dlgTestSubtitle);
        dlg_SetSpeechRate(62);
        dlg_SetCaptureMode(0);
    }
    void TearDown() override {
        dlg_Unload();
        dlg_SetPlayFilter(nullptr);
        dlg_SetSubtitleCallback(nullptr);
        audio_StopAll();
        if (text_State.missionBank) mem_Free(text_State.missionBank);
        text_State.missionBank = nullptr;
        console_ClearMessages();
    }
    // Writes "m.dlg" and, when given, the bank "m.lwf" with one 22050 Hz sound per name: each one
    // second long, so a line of it lasts 2 x ((44100 + 22050 x 62) / 44100) = 64 frames.
    void write(const std::vector<DlgSpec>& dialogs, const std::vector<std::string>& sounds = {}) {
        const std::vector<uint8_t> file = fixtures::dlgFile(dialogs);
        ASSERT_TRUE(testutil::writeFile(dir.file("m.dlg"), file.data(), file.size()));
        if (sounds.empty()) return;
        fixtures::SndTrigBankSpec bank;
        bank.newer = false;
        for (const std::string& name : sounds)
            bank.sounds.push_back({name, uint8_t(bank.sounds.size() + 1), "",
                                   fixtures::wavPcm16(std::vector<int16_t>(22050, 100), 1, 22050)});
        const fixtures::Bytes image = fixtures::sndtrigBank(bank);
        ASSERT_TRUE(testutil::writeFile(dir.file("m.lwf"), image.data(), image.size()));
    }
    // Runs frames with a picture drawn each; the frames until the dialog is no longer playing.
    int32_t framesUntilDone(const char* name, int32_t limit = 1000) {
        for (int32_t f = 1; f <= limit; ++f) {
            dlg_Update(1);
            if (!dlg_IsPlaying(name)) return f;
        }
        return -1;
    }
    testutil::ScratchDir dir;
};

TEST_F(DialogManager, HostileFilesAreRefusedWhole) {
    const std::vector<DlgSpec> good = {{"dlg001", {{"a", "t_1"}, {"b", "t_2"}}}, {"dlg002", {{"c", "t_3"}}}};
    const std::vector<uint8_t> base = fixtures::dlgFile(good);
    const uint32_t second = fixtures::dlgDialogAt(good, 1, 1);
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        size_t keep;  // bytes kept (0 = all)
    } cases[] = {
        {"wrong magic", 0, 0x314C4744, 0},
        {"ID definitions past the end", 12, 0x08000000, 0},
        {"ID offset past the end", 16, 0xFFFFFFF0, 0},
        {"more dialogs than the file holds", 20, 3, 0},
        {"first dialog past the end", 24, 0xFFFFFFFF, 0},
        {"line count overflowing 32 bits", second + 28, 0x04000000, 0},
        {"short last dialog", 0, 0x304C4744, base.size() - 1},
        {"header cut", 0, 0x304C4744, 20},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = base;
        put_u32le(bytes.data() + c.at, c.value);
        if (c.keep) bytes.resize(c.keep);
        ASSERT_TRUE(testutil::writeFile(dir.file("bad.dlg"), bytes.data(), bytes.size()));
        EXPECT_EQ(0, dlg_Load("bad.dlg")) << c.what;
        EXPECT_EQ(0, dlg_Summary().dialogs) << c.what;
        EXPECT_EQ(0, dlg_Start("dlg001")) << c.what;
    }
    EXPECT_EQ(0, dlg_Load("missing.dlg"));
    EXPECT_EQ(0, dlg_Load(nullptr));
    ASSERT_TRUE(testutil::writeFile(dir.file("good.dlg"), base.data(), base.size()));
    ASSERT_EQ(1, dlg_Load("good.dlg"));
    EXPECT_EQ(2, dlg_Summary().dialogs);
    EXPECT_EQ(3, dlg_Summary().lines);
}

TEST_F(DialogManager, NamesAreCutAndTerminated) {
    std::vector<uint8_t> bytes = fixtures::dlgFile({{"x", {{"s", "t"}}}});
    const uint32_t at = fixtures::dlgDialogAt({{"x", {{"s", "t"}}}}, 1, 0);
    std::memset(bytes.data() + at + 4, 'N', 24);  // no terminator inside the field
    ASSERT_TRUE(testutil::writeFile(dir.file("n.dlg"), bytes.data(), bytes.size()));
    ASSERT_EQ(1, dlg_Load("n.dlg"));
    EXPECT_EQ(0, dlg_Start(std::string(24, 'N').c_str()));
    EXPECT_EQ(1, dlg_Start(std::string(23, 'N').c_str()));
}

TEST_F(DialogManager, SlotsAndTheStartedList) {
    write({{"dlg001", {{"a", "t_1"}}}, {"dlg002", {{"b", "t_2"}}}});
    ASSERT_EQ(1, dlg_Load("m.dlg"));
    EXPECT_EQ(0, dlg_IsDone(1));
    EXPECT_EQ(0, dlg_Start("dlg003"));
    EXPECT_EQ(1, dlg_Start(1, 0));
    EXPECT_EQ(1, dlg_Start("dlg001"));  // a second copy takes a second slot
    EXPECT_EQ(2, dlg_Summary().active);
    for (int i = 2; i < DLG_SLOTS; ++i) EXPECT_EQ(1, dlg_Start("dlg002")) << i;
    EXPECT_EQ(0, dlg_Start("dlg002"));  // the 17th
    EXPECT_EQ(1, dlg_IsPlaying(1));
    EXPECT_EQ(0, dlg_IsDone(1));
    EXPECT_EQ(1, dlg_Stop("dlg001"));
    EXPECT_EQ(1, dlg_IsPlaying("dlg001"));  // the second copy moved up and plays on
    EXPECT_EQ(1, dlg_Stop("dlg001"));
    EXPECT_EQ(0, dlg_Stop("dlg001"));
    EXPECT_EQ(1, dlg_IsDone("dlg001"));
    EXPECT_EQ(0, dlg_IsDone("dlg002"));
    dlg_Reset();
    EXPECT_EQ(0, dlg_Summary().active);
    EXPECT_EQ(0, dlg_IsDone("dlg001"));  // the reset forgets what was started
}

TEST_F(DialogManager, MissingSampleLogsAndTakesTwelveFrames) {
    write({{"dlg001", {{"nosuchsample_long_name_x", "t_1"}}}});
    ASSERT_EQ(1, dlg_Load("m.dlg"));
    ASSERT_EQ(1, dlg_Start(1, 0));
    // Frame 1 plays the line, frame 2 starts the count, 12 frames count it down, the next stops it.
    EXPECT_EQ(1 + 1 + DLG_DEFAULT_FRAMES + 1, framesUntilDone("dlg001"));
    EXPECT_STREQ("EX Cannot load audio: nosuchsample_long_name_", console_State.messages[MSG_HISTORY][0].text);
    EXPECT_EQ(0xFFFF2222u, console_State.messages[MSG_HISTORY][0].colour);
    EXPECT_EQ(1, dlg_IsDone(1));
}

TEST_F(DialogManager, LinesAreTimedFromTheirSamplesAndPausesAndWaitForTheVoice) {
    // Line 2's pause of 5 tenths is 31 frames at the rate of 62.
    write({{"dlg001", {{"hello", "x_1"}, {"bye", "x_2", 0, 5}, {"end", "x_3"}}}}, {"hello", "bye", "end"});
    ASSERT_EQ(1, dlg_Load("m.dlg"));
    int32_t frames = 0;
    ASSERT_EQ(1, dlg_PlayLine("dlg001", 0, &frames));
    EXPECT_EQ(64, frames);
    EXPECT_EQ(1, dlg_Summary().voices);
    audio_StopAll();
    dlg_PurgeFinished();
    EXPECT_EQ(0, dlg_Summary().voices);
    EXPECT_EQ(0, dlg_PlayLine("dlg001", 3, &frames));
    EXPECT_EQ(0, frames);

    ASSERT_EQ(1, dlg_Start(1, 0));
    dlg_Update(1);  // line 1 plays
    for (int i = 0; i < 200; ++i) dlg_Update(1);
    EXPECT_EQ(1, dlg_Summary().voices) << "the voice still plays: line 2 waits";
    audio_StopAll();
    // 1 frame sees the stopped voice and arms the pause, 31 count it, 1 plays line 2.
    int32_t waited = 0;
    do {
        dlg_Update(1);
        ++waited;
    } while (dlg_Summary().voices == 0 && waited < 100);
    EXPECT_EQ(1 + 31 + 1, waited);
    audio_StopAll();
    dlg_SetCaptureMode(1);  // capture: line 3 is timed but not voiced
    // Line 2: start, 64; line 3 (no pause): play, start, 64; then the stop.
    EXPECT_EQ(1 + 64 + 1 + 1 + 64 + 1, framesUntilDone("dlg001"));
    EXPECT_EQ(0, dlg_Summary().voices);
}

TEST_F(DialogManager, RefusedLinesAreSilentUntitledAndTimed) {
    fixtures::writeTextBank(dir.file("m.bin"), {{"Mission Dialog", {{"first", "Move out."}, {"second", "Hold."}}}});
    text_State.missionBank = text_LoadBank("m.bin", 0x3000);
    ASSERT_NE(nullptr, text_State.missionBank);
    write({{"dlg001", {{"first", "t_9"}, {"unknown", "s_1"}, {"unknown", "s_7x"}}}}, {"first"});
    ASSERT_EQ(1, dlg_Load("m.dlg"));
    int32_t frames = 0;
    ASSERT_EQ(1, dlg_PlayLine("dlg001", 0, &frames));
    ASSERT_EQ(1, dlg_PlayLine("dlg001", 1, &frames));  // no key: text number 1 of the bank
    ASSERT_EQ(1, dlg_PlayLine("dlg001", 2, &frames));  // "7x": text 7 does not exist
    EXPECT_EQ((std::vector<std::string>{"Move out.", "Hold."}), g_dlgTestSubtitles);
    audio_StopAll();
    dlg_PurgeFinished();
    g_dlgTestRefuse = 1;
    g_dlgTestSubtitles.clear();
    ASSERT_EQ(1, dlg_PlayLine("dlg001", 0, &frames));
    EXPECT_EQ(64, frames);
    EXPECT_EQ(0, dlg_Summary().voices);
    EXPECT_TRUE(g_dlgTestSubtitles.empty());
    // Without a play hook nothing is timed at all.
    dlg_SetPlayFilter(nullptr);
    ASSERT_EQ(1, dlg_Start(1, 0));
    for (int i = 0; i < 300; ++i) dlg_Update(1);
    EXPECT_EQ(1, dlg_IsPlaying(1));
}

TEST_F(DialogManager, PauseZeroPlaysOnAndNoPictureHoldsTheCount) {
    write({{"dlg001", {{"a", "t_1"}, {"b", "t_2", 0, 0}}}});
    ASSERT_EQ(1, dlg_Load("m.dlg"));
    ASSERT_EQ(1, dlg_Start(1, 0));
    for (int i = 0; i < 50; ++i) dlg_Update(0);  // no picture drawn: the line's count never starts
    EXPECT_EQ(1, dlg_IsPlaying(1));
    // Line 1: start, 12; line 2 with no pause at once: play, start, 12; then the stop.
    EXPECT_EQ(1 + 12 + 1 + 1 + 12 + 1, framesUntilDone("dlg001"));
}

}  // namespace
