// The cinematic player (list order, the tick rule, the cross-fade, the typed text, the command
// filter), its script reader and block writer, the two mission endings, and one cinematic frame read
// back from the GL device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/cmdact.h"
#include "cine_writer.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "font_writer.h"
#include "gfx/canvas.h"
#include "image_fixtures.h"
#include "mission/cine.h"
#include "mission/cine_event.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "scratch.h"
#include "write_bytes.h"

namespace {

// An event that notes which operations ran at which tick.
class NotingEvent : public CineEvent {
public:
    // The log string is borrowed, not owned. It belongs to the test body and ends before TearDown
    // clears the event list, so destroying an event must not write to it; only Start, Update and
    // Finish do.
    explicit NotingEvent(std::string* log, char tag) : log_(log), tag_(tag) {}
    int32_t Kind() const override { return 99; }
    void Start() override { note('S'); }
    void Update() override { note('U'); }
    void Finish() override { note('F'); }

private:
    // One entry is the tag, the operation and the tick, so "bU3 " reads as event b updated at tick
    // 3. Wrapping the tag in a string first matters: two chars joined by + would be added as
    // numbers.
    void note(char op) { *log_ += std::string(1, tag_) + op + std::to_string(cine_State.tick) + " "; }
    std::string* log_;
    char tag_;
};

// Hands ownership to the cinematic's list and passes back what cine_Insert returns. Nothing here
// works out the range, so a test that inserts events by hand must call cine_ComputeRange before it
// runs them.
CineEvent* addNoting(std::string* log, char tag, int32_t start, int32_t duration) {
    auto e = std::make_unique<NotingEvent>(log, tag);
    e->start = start, e->duration = duration;
    return cine_Insert(std::move(e));
}

// Gives the reader a writable, zero-terminated copy whose stated length leaves out the terminator.
// The buffer is gone once this returns, so the text that tests check later has to live in the
// events themselves.
int32_t loadText(std::string text) {
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back(0);
    return cine_LoadScriptText(buffer.data(), int32_t(text.size()));
}

// Collects events in list order, which is by start tick and, for equal starts, by insertion. The
// cast is unchecked: the kind passed must be the one that T reports. The pointers last only until
// the list is cleared.
template <class T>
std::vector<T*> eventsOf(int32_t kind) {
    std::vector<T*> out;
    for (auto& e : cine_State.events)
        if (e->Kind() == kind) out.push_back(static_cast<T*>(e.get()));
    return out;
}

// The first update after a reset lands on tick 0, so n updates end at tick n - 1; 595 updates
// leave the tick at 594. Several expectations below depend on this offset of one.
void runTicks(int32_t n) {
    for (int32_t i = 0; i < n; ++i) cine_Update();
}

class Cinematics : public ::testing::Test {
protected:
    // Starts from cleared global state, since the player, the mission and its clock are shared by
    // all tests in the process. The mission name must be set after mission_Reset; its stem picks
    // the files the tests write, such as m1.cin, m1.end and m1.pcx.
    void SetUp() override {
        cine_Reset();
        mission_Reset();
        str_Copy(mission_State.missionFile, sizeof mission_State.missionFile, "m1.bms");
        server_SetNetworked(0);
        missionclock_State.gameover = 0;
        missionclock_State.epilogRunning = 0;
    }
    // Also drops cine_Hold, which the command test leaves set after its last case and which would
    // otherwise carry into the next test.
    void TearDown() override {
        cine_Reset();
        mission_Reset();
        missionclock_State.gameover = 0;
        missionclock_State.epilogRunning = 0;
        cine_Hold = 0;
    }
    testutil::ScratchDir dir;
};

// The range ends at the largest start plus duration: b gives 2 + 1 = 3, while a and c end at their
// own starts. Four updates cover ticks 0 to 3, and tick 0 logs nothing because no event has begun.
TEST_F(Cinematics, ListOrderAndTheTickRule) {
    std::string log;
    addNoting(&log, 'b', 2, 1);
    addNoting(&log, 'a', 1, 0);  // a zero-length event is wholly done at its one tick
    addNoting(&log, 'c', 2, 0);  // the same start as b: after it
    ASSERT_EQ(3u, cine_State.events.size());
    EXPECT_EQ(1, cine_State.events[0]->start);
    cine_ComputeRange();
    EXPECT_EQ(1, cine_State.firstStart);
    EXPECT_EQ(3, cine_State.end);
    cine_State.active = 1;
    runTicks(4);
    // At tick 2, b starts and updates before c because it was inserted first. An event gets its
    // first update in the tick it starts and finishes in the tick of its last update, so b, one
    // tick long, is updated twice.
    EXPECT_EQ("aS1 aU1 aF1 bS2 bU2 cS2 cU2 cF2 bU3 bF3 ", log);
    EXPECT_FLOAT_EQ(1.0f, cine_State.events[2]->progress);
    // The tick has reached the end: the cinematic switches itself off.
    EXPECT_FALSE(cine_IsRunning());
    EXPECT_EQ(0, cine_State.active);
    // A further update after the end must not move the tick on.
    runTicks(1);
    EXPECT_EQ(3, cine_State.tick);
}

TEST_F(Cinematics, CrossFadeTypedTextAndPictureSteps) {
    // The edit fade lasts 10 ticks between cameras 1 and 2. The second block sets no start of its
    // own and is checked only for its step size further down.
    ASSERT_EQ(0, loadText("BEGIN EDITFADE\r\nTICKS_START 0\r\nTICKS_DURATION 10\r\nCINDEX_BEGIN CAMERA1\r\n"
                          "CINDEX_END CAMERA2\r\nEND\r\n"
                          "BEGIN IMAGEFADE\r\nFADESOURCE RGB\r\nFADETYPE FADEIN\r\nTICKS_DURATION 8\r\n"
                          "PAUSETICKS 8\r\nEND\r\n"));
    cine_State.active = 1;
    // The main view swaps cameras at the halfway tick, 5. Up to then camera 1 is active and camera
    // 2 is blended in at t / 10; afterwards the roles are reversed and the weight falls as 1 - t /
    // 10. Tick 4 gives 0.4, tick 5 gives 0.5 and tick 6 gives 0.4, so the mix has no jump at the
    // swap.
    const int32_t expectActive[] = {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2};
    for (int32_t t = 0; t <= 10; ++t) {
        cine_Update();
        EXPECT_EQ(expectActive[t], cine_State.activeCamera) << t;
        // Tick 10 is left out because the fade finishes there and turns the second view off, which
        // is checked after the loop.
        if (t < 10) {
            EXPECT_EQ(1, cine_State.secondViewOn);
        }
        EXPECT_EQ(t < 5 ? 2 : 1, cine_State.secondCamera) << t;
        EXPECT_FLOAT_EQ(t < 5 ? t / 10.0f : 1.0f - t / 10.0f, cine_State.blend) << t;
    }
    EXPECT_EQ(0, cine_State.secondViewOn);  // the finish leaves the end camera alone
    EXPECT_EQ(2, cine_State.activeCamera);
    // A pause as long as the fade: the picture jumps in one step.
    auto* picture = eventsOf<CineImageFade>(CINE_IMAGEFADE).at(0);
    EXPECT_FLOAT_EQ(1.0f, picture->step);
    EXPECT_FLOAT_EQ(1.0f, picture->alpha);

    // Four lines show three; the duration grows to the typing time.
    CineTeletype t;
    t.duration = 5;
    t.SetText("ab\ncd\r\ne\nnot shown");
    EXPECT_EQ("ab\ncd\r\ne\n", t.text);
    // The typing time is 62 ticks, plus 12 for each of the three line breaks kept, plus 4 for each
    // of the five letters: 118 in all. The carriage return adds nothing. The 5 ticks set
    // beforehand are too short and get replaced.
    EXPECT_EQ(62 + 3 * 12 + 5 * 4, t.duration);
    t.Start();
    std::vector<int32_t> shownAt;
    // Records the index of each update that reveals more text. A letter needs four waiting updates
    // and one that shows it, hence 4, 9 and 14. The third is a line break, so the next letter
    // comes 13 updates later, at 27. The limit of 40 stops the loop before the whole text is out.
    for (int32_t i = 0; i < 40 && t.shown < int32_t(t.text.size()); ++i) {
        const int32_t before = t.shown;
        t.Update();
        if (t.shown != before) shownAt.push_back(i);
    }
    // 4 ticks before each character, 12 after a line break.
    EXPECT_EQ((std::vector<int32_t>{4, 9, 14, 27, 32, 37}), std::vector<int32_t>(shownAt.begin(), shownAt.begin() + 6));
    CineTeletype none;
    none.SetText("");
    EXPECT_EQ("!EMPTY_TTID", none.text);
}

TEST_F(Cinematics, CommandsHeldWhileAScriptedCameraRuns) {
    // Each row is a command, the active camera, the mode and whether the filter takes the command.
    // The rows probe the edges: 252 and 254 are taken but 253 between them is not, and 270 is
    // taken but 271 is not. Commands 164 and 260 pass through in the ending modes, and with camera
    // 0 even 21 passes.
    const struct {
        int32_t command, camera, mode, taken;
    } cases[] = {
        {21, 1, CINE_MODE_PLAIN, 1},  {149, 1, CINE_MODE_VICTORY, 1}, {153, 2, CINE_MODE_DEFEAT, 1},
        {164, 1, CINE_MODE_PLAIN, 1}, {175, 1, CINE_MODE_PLAIN, 1},   {252, 1, CINE_MODE_PLAIN, 1},
        {253, 1, CINE_MODE_PLAIN, 0}, {254, 1, CINE_MODE_PLAIN, 1},   {270, 1, CINE_MODE_PLAIN, 1},
        {271, 1, CINE_MODE_PLAIN, 0}, {164, 1, CINE_MODE_VICTORY, 0}, {260, 3, CINE_MODE_DEFEAT, 0},
        {21, 0, CINE_MODE_PLAIN, 0},  {164, 0, CINE_MODE_PLAIN, 0},
    };
    cine_State.active = 1;
    for (const auto& c : cases) {
        cine_State.activeCamera = c.camera;
        cine_State.mode = c.mode;
        // Set again for every row, because a row that takes 21, 149 or 153 clears it. The other
        // commands that are taken leave the hold as it was.
        cine_Hold = 1;
        EXPECT_EQ(c.taken, cine_FilterCommand(c.command, 0, 0, 0, 0)) << c.command << " camera " << c.camera;
        const bool dropsHold = c.taken && (c.command == 21 || c.command == 149 || c.command == 153);
        EXPECT_EQ(dropsHold ? 0 : 1, cine_Hold) << c.command;
    }
    // A camera number alone is not enough: with the cinematic inactive, command 21 passes through
    // although camera 1 is set.
    cine_State.active = 0;
    cine_State.activeCamera = 1;
    EXPECT_EQ(0, cine_FilterCommand(21, 0, 0, 0, 0));
}

TEST_F(Cinematics, ScriptLinesStageValues) {
    // Keys fill staged values that END turns into an event, and several of these values survive
    // into later blocks. The blocks are therefore order-dependent: most checks below concern a
    // value that was inherited, clamped, overwritten or refused.
    ASSERT_EQ(0, loadText("EDITOR_FLAGS Show_Ticks\r\nPRIMARYCAMERA_INDEX CAMERA2\r\n"
                          "BEGIN MOVECAMERA\r\n\tTICKS_START 20\r\n\tTICKS_DURATION 100\r\n\tCINDEX CAMERA3\r\n"
                          "\tFOV 1234\r\n\tCBEGIN 1.5 -2 3 90 0 -90\r\n\tCEND 4 5 6 360 45 0\r\nEND\r\n"
                          "BEGIN MOVECAMERA\r\n\tCINDEX CAMERA7\r\n\tCEND 0 0 0 0 0 0\r\n\tFOV 777\r\n"
                          "\tCURVE_TYPE 2\r\n\tTICKS_START 100\r\n\tTICKS_DURATION 10\r\nEND\r\n"
                          "BEGIN IMAGEFADE\r\n\tRGB 1 2 3\r\n\tFLAGS RENDER_LAST\r\nEND\r\n"
                          "BEGIN TEXTFADE\r\n\tFONTINDEX 9\r\n\tTTID hello\r\n\tTEXT_POINT 2000 -5\r\nEND\r\n"
                          "BEGIN CHAPTERMARKER\r\n\tTICKS_START 400\r\n\tTICKS_DURATION 7\r\nEND\r\n"
                          "BEGIN LETTERBOX\r\nBEGIN NOSUCHKIND\r\nEND\r\n"));
    EXPECT_EQ(CINE_SHOW_TICKS, cine_State.editorFlags);
    EXPECT_EQ(2, cine_State.activeCamera);
    const auto moves = eventsOf<CineMoveCamera>(CINE_MOVECAMERA);
    ASSERT_EQ(2u, moves.size());
    // Start 20 - 48: the event starts at 0 with 28 ticks cut from its front.
    EXPECT_EQ(0, moves[0]->start);
    EXPECT_EQ(28, moves[0]->skipped);
    EXPECT_EQ(72, moves[0]->duration);
    EXPECT_EQ(3, moves[0]->camera);
    EXPECT_EQ(kCineFov80, moves[0]->fov);  // FOV before CEND: CEND's default wins
    // Positions are held in units of 1/65536, so 1.5 becomes 0x18000 and -2 becomes -0x20000.
    EXPECT_EQ(0x18000, moves[0]->begin.pos[0]);
    EXPECT_EQ(-0x20000, moves[0]->begin.pos[1]);
    EXPECT_EQ(90 * 11930465, moves[0]->begin.angles[0]);
    EXPECT_EQ(int32_t(uint32_t(-90 * 11930465)), moves[0]->begin.angles[2]);
    // One degree is 11930465 units, 2^32 / 360 rounded up. A full turn of 360 therefore wraps past
    // 32 bits and leaves 104, not zero. The expected value is multiplied as unsigned because
    // signed overflow would be undefined.
    EXPECT_EQ(int32_t(uint32_t(360u * 11930465u)), moves[0]->end.angles[0]);
    // CAMERA7 leaves the staged camera; FOV after CEND stays.
    EXPECT_EQ(3, moves[1]->camera);
    EXPECT_EQ(777, moves[1]->fov);
    EXPECT_EQ(2, moves[1]->curveType);
    // The second move starts at 100 - 48 = 52. It is not clipped at zero, unlike the first one,
    // whose 20 - 48 = -28 moved 28 ticks from its duration into skipped.
    EXPECT_EQ(52, moves[1]->start);
    const auto pictures = eventsOf<CineImageFade>(CINE_IMAGEFADE);
    ASSERT_EQ(1u, pictures.size());
    EXPECT_EQ(0xFF010203u, pictures[0]->colour);
    EXPECT_EQ(0u, pictures[0]->flags);  // a picture takes no flags
    const auto texts = eventsOf<CineTextFade>(CINE_TEXTFADE);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ(CINE_RENDER_LAST, texts[0]->flags);  // the staged flag carries over
    EXPECT_EQ("hello", texts[0]->text);
    // TEXT_POINT 2000 -5 is clamped: x to 1024 and y to 0.
    EXPECT_EQ(1024, texts[0]->x);
    EXPECT_EQ(0, texts[0]->y);
    EXPECT_EQ(3, texts[0]->font);  // FONTINDEX 9 left the staged slot A (CINDEX CAMERA3)
    const auto marks = eventsOf<CineChapterMarker>(CINE_CHAPTERMARKER);
    ASSERT_EQ(1u, marks.size());
    EXPECT_EQ(7, marks[0]->duration);
    // The LETTERBOX block is never closed by its own END. An unknown kind follows it, then an END,
    // and the result is still exactly one letterbox.
    EXPECT_EQ(1u, eventsOf<CineLetterbox>(CINE_LETTERBOX).size());

    // END outside a block and a MOVEOBJECT's END stop the file; what was made stays.
    for (const char* stop : {"END\r\n", "BEGIN MOVEOBJECT\r\nEND\r\n"}) {
        cine_Reset();
        ASSERT_EQ(0, loadText(std::string("BEGIN LETTERBOX\r\nEND\r\n") + stop + "BEGIN LETTERBOX\r\nEND\r\n"));
        EXPECT_EQ(1u, cine_State.events.size()) << stop;
    }
}

// A line of more words than any key takes is read up to its 16th word; the rest are never looked at.
TEST_F(Cinematics, ALongLineIsReadToItsSixteenthWord) {
    // The key is word 1 and the 14 fillers are words 2 to 15, which puts Use_System_Events exactly
    // at word 16. Any Show_Ticks that was read would add a second flag and fail the comparison.
    // The unknown fillers are skipped without ending the line.
    std::vector<std::string> words = {"EDITOR_FLAGS"};
    for (int i = 0; i < 14; ++i) words.push_back("x");
    words.push_back("Use_System_Events");  // the 16th word
    for (int i = 0; i < 40; ++i) words.push_back("Show_Ticks");
    std::vector<const char*> line;
    for (const std::string& w : words) line.push_back(w.c_str());
    cine_State.editorFlags = 0;
    EXPECT_EQ(0, cine_ParseLine(line.data(), int32_t(line.size())));
    EXPECT_EQ(CINE_USE_SYSTEM_EVENTS, cine_State.editorFlags);
}

TEST_F(Cinematics, BlocksWrittenInTheirLayout) {
    // The blocks are given out of time order and leave keys out on purpose. The written text then
    // shows the sorting by start, the defaults and the values that carry over.
    fixtures::CineScript script;
    script.blocks = {
        {"IMAGEFADE",
         {{"TICKS_START", {"5"}},
          {"TICKS_DURATION", {"20"}},
          {"PAUSETICKS", {"3"}},
          {"FADETYPE", {"FADESTAY"}},
          {"FADESOURCE", {"RGB"}},
          {"FILENAME", {"\"pic.tga\""}},
          {"RGB", {"10", "20", "300"}}}},
        {"LETTERBOX", {{"TICKS_START", {"6"}}, {"FADETYPE", {"FADEOUT"}}}},
        {"EDITFADE", {{"CINDEX_BEGIN", {"CAMERA2"}}, {"CINDEX_END", {"CAMERA0"}}}},
        {"TELETYPE", {{"TTID", {"ABC"}}, {"TEXT_POINT", {"7", "8"}}, {"FONTINDEX", {"1"}}}},
        {"TEXTFADE",
         {{"FLAGS", {"RENDER_LAST"}},
          {"TEXT_DIMENSION", {"90", "100"}},
          {"FADEIN_TICKS", {"4"}},
          {"FADEOUT_TICKS", {"5"}}}},
        {"CHAPTERMARKER", {{"TICKS_START", {"9"}}}},
    };
    ASSERT_EQ(0, loadText(fixtures::cineScriptText(script)));
    const std::string written = cine_WriteScript();
    // Blocks without a start are written at 0, ahead of the earlier 5 and 6, so the start does not
    // carry over. TTID, TEXT_POINT and FONTINDEX do: TEXTFADE repeats those of TELETYPE. The 74 is
    // the typing time of ABC, 62 + 3 * 4. RGB 300 keeps only its low byte, 300 - 256 = 44.
    EXPECT_EQ(
        "BEGIN EDITFADE\n\tTICKS_START    0\n\tTICKS_DURATION 0\n\tCINDEX_BEGIN   CAMERA2\n"
        "\tCINDEX_END     CAMERA0\nEND\n\n"
        "BEGIN TELETYPE\n\tTICKS_START    0\n\tTICKS_DURATION 74\n\tTTID           ABC\n"
        "\tTEXT_POINT     007 008\n\tFONTINDEX      1\nEND\n\n"
        "BEGIN TEXTFADE\n\tFLAGS          RENDER_LAST\n\tTICKS_START    0\n\tTICKS_DURATION 0\n"
        "\tTTID           ABC\n\tTEXT_POINT     007 008\n\tFONTINDEX      1\n\tTEXT_DIMENSION 090 100\n"
        "\tFADEIN_TICKS   4\n\tFADEOUT_TICKS  5\nEND\n\n"
        "BEGIN IMAGEFADE\n\tTICKS_START    5\n\tTICKS_DURATION 20\n\tPAUSETICKS     3\n"
        "\tFADETYPE       FADESTAY\n\tFADESOURCE     RGB\n\tFILENAME       \"pic.tga\"\n"
        "\tRGB            10, 20, 44\nEND\n\n"
        "BEGIN LETTERBOX\n\tTICKS_START    6\n\tTICKS_DURATION 0\n\tFADETYPE       FADEOUT\nEND\n\n"
        "BEGIN CHAPTERMARKER\n\tTICKS_START    9\n\tTICKS_DURATION 0\nEND\n\n",
        written);
    // The written form reads back to the same blocks.
    cine_Reset();
    ASSERT_EQ(0, loadText(written));
    EXPECT_EQ(written, cine_WriteScript());
}

// The overlays that commands open (the quit prompt, the score page) close when a cinematic starts
// and again when it ends; a cinematic already off closes nothing.
TEST_F(Cinematics, CommandOverlaysCloseWhenACinematicStartsAndEnds) {
    // This state is global and the fixture does not reset it, which is why the test puts
    // quitPrompt back to 0 at its end.
    CmdActState& a = cmdact_State;
    a.quitPrompt = a.scorePage = 1;
    cine_Load(nullptr);
    EXPECT_EQ(0, a.quitPrompt);
    EXPECT_EQ(0, a.scorePage);
    a.scorePage = 1;  // opened while it runs
    cine_Update();
    EXPECT_FALSE(cine_IsRunning());
    EXPECT_EQ(0, a.scorePage);
    a.quitPrompt = 1;
    EXPECT_FALSE(cine_IsRunning());
    EXPECT_EQ(1, a.quitPrompt) << "no cinematic ended";
    a.quitPrompt = 0;
}

TEST_F(Cinematics, IntroFallsBackToThePictureThenToNothing) {
    cine_Load(nullptr);  // no script, no picture: active, no events, over at its first update
    EXPECT_EQ(1, cine_State.active);
    EXPECT_TRUE(cine_State.events.empty());
    cine_Update();
    EXPECT_FALSE(cine_IsRunning());
    ASSERT_TRUE(fixtures::writeBytes("m1.pcx", std::vector<uint8_t>{1, 2, 3}));  // unreadable picture
    cine_Load(nullptr);
    // Three bytes are no picture, yet an event is made: the file being there is enough to choose
    // the fallback, and a failed decode does not cancel it.
    ASSERT_EQ(1u, cine_State.events.size());
    EXPECT_EQ(93, cine_State.events[0]->duration);
    EXPECT_EQ(1, cine_State.events[0]->temporary);
    // The script wins; Use_System_Events replaces its own temporary events by the standard ones.
    const std::string script = fixtures::cineScriptText(fixtures::sampleIntroScript());
    ASSERT_TRUE(fixtures::writeBytes("m1.cin", std::vector<uint8_t>(script.begin(), script.end())));
    // The .pcx file is still in place when the .cin is added, so the next load has both to choose
    // from.
    cine_Clear();
    cine_Load(nullptr);
    EXPECT_EQ(1, cine_State.activeCamera);
    EXPECT_EQ(4587520, cine_State.activeFov);
    const auto bars = eventsOf<CineLetterbox>(CINE_LETTERBOX);
    ASSERT_EQ(3u, bars.size());
    EXPECT_EQ(0, bars[0]->start);
    const auto types = eventsOf<CineTeletype>(CINE_TELETYPE);
    ASSERT_EQ(2u, types.size());
    EXPECT_EQ("LOCALE", types[0]->textId);
    EXPECT_EQ(93, types[0]->start);
    EXPECT_EQ(1, eventsOf<CineImageFade>(CINE_IMAGEFADE).front()->temporary);
}

// ---- endings

class Endings : public Cinematics {
protected:
    // The hooks replace the save-game list and the end reason with fixed answers. The lambdas
    // capture nothing, so the values they return are static members. Both are reset here, and a
    // test must set its own values after SetUp.
    void SetUp() override {
        Cinematics::SetUp();
        cine_State.hooks.countSavedGames = [] { return g_saved; };
        cine_State.hooks.slotInfo = [](int32_t slot, char* out, int32_t size) {
            std::snprintf(out, size_t(size), "slot %d", slot);
            return 1;
        };
        cine_State.hooks.endReason = [] { return g_reason; };
        g_saved = 0;
        g_reason = "";
    }
    // Steps until the epilogue is built; its h.
    int32_t RunToEpilogue(int32_t limit) {
        for (int32_t i = 0; i < limit; ++i) {
            cine_State.frameDrawn = 1;
            cine_Update();
            if (mission_State.cinematic) return cine_State.tick;
        }
        return -1;
    }
    // Gives each text's start relative to h, paired with its y and text in one string, so a whole
    // screen can be compared at once.
    std::vector<std::pair<int32_t, std::string>> TextLines(int32_t h) {
        std::vector<std::pair<int32_t, std::string>> out;
        for (auto* t : eventsOf<CineTextFade>(CINE_TEXTFADE))
            out.push_back({t->start - h, std::to_string(t->y) + " " + t->text});
        return out;
    }
    static int32_t g_saved;
    static const char* g_reason;
};
int32_t Endings::g_saved = 0;
const char* Endings::g_reason = "";

TEST_F(Endings, VictoryWithoutScriptHoldsTheViewThenShowsTheScore) {
    cine_StartVictory();
    EXPECT_EQ(CINE_MODE_VICTORY, cine_State.mode);
    EXPECT_EQ(595, cine_State.stopTick);
    EXPECT_EQ(0, cine_State.activeCamera);
    const auto bars = eventsOf<CineLetterbox>(CINE_LETTERBOX);
    ASSERT_EQ(1u, bars.size());
    EXPECT_EQ(62, bars[0]->duration);
    // Ends at tick 594, one short of the stop tick, with the phase still 0. The next update
    // reaches 595 and moves the phase to 4. Tick 596 passes without a drawn frame, so the epilogue
    // is built at 597.
    runTicks(595);
    EXPECT_EQ(594, cine_State.tick);
    EXPECT_EQ(0, cine_State.victoryPhase);
    cine_Update();
    EXPECT_EQ(4, cine_State.victoryPhase);
    cine_Update();  // no frame drawn yet: nothing is built
    EXPECT_EQ(4, cine_State.victoryPhase);
    EXPECT_EQ(0, mission_State.cinematic);
    const int32_t h = RunToEpilogue(1);
    ASSERT_EQ(597, h);
    EXPECT_EQ(1, epilog_Running);
    const auto pictures = eventsOf<CineImageFade>(CINE_IMAGEFADE);
    ASSERT_EQ(3u, pictures.size());
    EXPECT_EQ(h + 1, pictures[0]->start);
    EXPECT_EQ(h + 33, pictures[1]->start);
    EXPECT_EQ("amr_Epil.tga", pictures[2]->file);
    const auto lines = eventsOf<CineCounterLine>(CINE_COUNTERLINE);
    ASSERT_EQ(5u, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        // The five counters start 60 ticks and 48 units of height apart: ticks 157, 217, 277, 337
        // and 397 after h, at y 160 to 352. The key hint follows one more step later, at 457.
        EXPECT_EQ(h + 157 + 60 * int32_t(i), lines[i]->start);
        EXPECT_EQ(160 + 48 * int32_t(i), lines[i]->y);
    }
    EXPECT_EQ(0, lines[0]->total);
    EXPECT_EQ(-1, lines[2]->total);
    EXPECT_EQ((std::vector<std::pair<int32_t, std::string>>{{457, "620 STREPILOG_KEYINFO"}}), TextLines(h));
    // The exit code comes at the 18601st step of the picture part.
    runTicks(kCineEndingSteps);
    EXPECT_EQ(MISSION_RUNNING, missionclock_State.exitCode);
    cine_Update();
    EXPECT_EQ(MISSION_TO_MENUS, missionclock_State.exitCode);
}

TEST_F(Endings, VictoryScriptSetsTheStopTick) {
    const std::string script = "BEGIN LETTERBOX\r\nTICKS_START 100\r\nTICKS_DURATION 300\r\nEND\r\n";
    ASSERT_TRUE(fixtures::writeBytes("m1.end", std::vector<uint8_t>(script.begin(), script.end())));
    cine_StartVictory();
    // The block ends at 100 + 300 = 400 and the stop tick is one less. The script's letterbox is
    // added to the ending's own bars, which makes two. 400 updates reach tick 399, and the phase
    // changes in that same update.
    EXPECT_EQ(399, cine_State.stopTick);
    EXPECT_EQ(2u, eventsOf<CineLetterbox>(CINE_LETTERBOX).size());
    runTicks(400);
    EXPECT_EQ(4, cine_State.victoryPhase);
    EXPECT_EQ(399, cine_State.tick);
}

TEST_F(Endings, DefeatListsSavesAndHints) {
    // Lines are the start after h, then y and text. With one save, all three allowed slots are
    // listed, 32 ticks and 32 units apart, and a second key hint is added 62 ticks after the
    // first. Without saves the reason is shown instead. In both cases the first hint comes 124
    // ticks after the last line above it: 377 + 124 = 501 and 281 + 124 = 405.
    const struct {
        int32_t saved, allowed;
        const char* reason;
        std::vector<std::pair<int32_t, std::string>> lines;
    } cases[] = {
        {1,
         3,
         "",
         {{281, "120 VIRAVIV2"},
          {313, "230 slot 1"},
          {345, "262 slot 2"},
          {377, "294 slot 3"},
          {501, "600 STREPILOG_KEYINFO"},
          {563, "632 STREPILOG_KEYINFO2"}}},
        {0, 3, "Bridge lost", {{281, "120 VIRAVIV2"}, {281, "160 Bridge lost"}, {405, "600 STREPILOG_KEYINFO"}}},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh state, and the call must come first: it clears the saves and the
        // reason and resets the mission, which would wipe the values set below.
        SetUp();
        g_saved = c.saved;
        g_reason = c.reason;
        mission_State.savesAllowed = c.allowed;
        cine_StartDefeat();
        EXPECT_EQ(1, mission_gameover);
        EXPECT_EQ(CINE_MODE_DEFEAT, cine_State.mode);
        ASSERT_EQ(2u, cine_State.events.size());
        EXPECT_EQ(100, cine_State.events[0]->duration);
        const int32_t h = RunToEpilogue(5);
        ASSERT_EQ(1, h);
        EXPECT_EQ(c.lines, TextLines(h)) << c.saved;
        const auto pictures = eventsOf<CineImageFade>(CINE_IMAGEFADE);
        ASSERT_EQ(3u, pictures.size());
        EXPECT_EQ(h + 249, pictures[0]->start);
        EXPECT_EQ("amr_Epl2.tga", pictures[2]->file);
    }
}

// ---- drawn on the GL device

class CineFrame : public gfxtest::LayerTest {
protected:
    void SetUp() override {
        cine_Reset();
        Start(GFX_BACKEND_GL, 640, 480);
        // The 2D screen is global, so it is kept here and put back in TearDown. The replacement
        // matches the 640 by 480 device; its last two numbers are the final column and row, not
        // the size.
        saved = draw2d_State.screen;
        draw2d_State.screen = Canvas2D{640, 480, 0, 0, 639, 479};
    }
    void TearDown() override {
        cine_Reset();
        draw2d_State.screen = saved;
        LayerTest::TearDown();
    }
    // Draws only the overlay on opaque black and reads it back. The buffer is filled with a
    // non-black pattern first, so pixels that were never written cannot pass the checks for black.
    std::vector<uint32_t> Frame() {
        BeginCleared(0xFF000000);
        cine_DrawOverlay();
        ghw_EndScene();
        std::vector<uint32_t> shot(640 * 480, 0xDEADBEEF);
        EXPECT_EQ(0, ghw_GetSnapshot(nullptr, shot.data(), 640 * 480, 1));
        return shot;
    }
    static int Channel(uint32_t c, int s) { return int((c >> s) & 0xFF); }
    Canvas2D saved{};
    testutil::ScratchDir dir;
};

TEST_F(CineFrame, BarsHalfFadedPictureAndTheFlash) {
    ASSERT_TRUE(fixtures::writeBytes("pic.tga", fixtures::makeTgaArgb(4, 4, std::vector<uint32_t>(16, 0xFFC08040))));
    ASSERT_EQ(0,
              loadText("BEGIN IMAGEFADE\r\nFILENAME pic.tga\r\nFADETYPE FADEOUT\r\nFADESOURCE IMAGE\r\n"
                       "TICKS_DURATION 20\r\nEND\r\nBEGIN LETTERBOX\r\nFADETYPE FADEIN\r\nTICKS_DURATION 2\r\nEND\r\n"
                       "BEGIN TEXTFADE\r\nTICKS_DURATION 40\r\nEND\r\n"));
    // Must run before drawing, since it sets the bar height: 60 rows at the top and bottom,
    // leaving 360 in between. Rows 59 and 420 are the innermost rows of the two bars.
    cine_ComputeFrame();
    EXPECT_EQ(60, cine_State.barHeight);
    cine_State.active = 1;
    runTicks(10);  // the picture half faded, the bars fully in
    const std::vector<uint32_t> shot = Frame();
    for (int y : {0, 59, 420, 479}) EXPECT_EQ(0u, shot[size_t(y) * 640 + 320] & 0xFFFFFF) << y;
    const uint32_t mid = shot[240 * 640 + 320];
    // Over a black ground, a half-faded picture shows half of each channel: 0xC0, 0x80 and 0x40
    // become 96, 64 and 32. The margin of 8 allows for the exact fade step and rounding.
    EXPECT_NEAR(0xC0 / 2, Channel(mid, 16), 8);
    EXPECT_NEAR(0x80 / 2, Channel(mid, 8), 8);
    EXPECT_NEAR(0x40 / 2, Channel(mid, 0), 8);
    EXPECT_EQ(1, cine_State.frameDrawn);

    // The victory's flash: opaque white at its peak (h + 32), though its colour value has no alpha.
    cine_Reset();
    cine_State.hooks = {};
    auto flash = std::make_unique<CineImageFade>();
    flash->duration = 32, flash->fadeType = CINE_FADEIN, flash->source = CINE_SOURCE_RGB, flash->colour = 0xFFFFFF;
    cine_Insert(std::move(flash));
    // An event inserted by hand has not been through the script loader, so preparing it and
    // computing the frame and range are done here explicitly, before the first update.
    cine_PrepareAll();
    cine_ComputeFrame();
    cine_ComputeRange();
    cine_State.active = 1;
    runTicks(32);
    const std::vector<uint32_t> white = Frame();
    EXPECT_EQ(0xFFFFFFu, white[240 * 640 + 320] & 0xFFFFFF);
    // This pixel lies in the rows that the letterbox covered before. The flash has no bars, so
    // white must reach the corner too.
    EXPECT_EQ(0xFFFFFFu, white[10 * 640 + 10] & 0xFFFFFF);
}

TEST_F(CineFrame, TypedTextInPlace) {
    ASSERT_TRUE(fixtures::writeBytes("couri20b.fnt", fixtures::makeFont(fixtures::blockFont(10, 16))));
    ASSERT_EQ(0, loadText("BEGIN TELETYPE\r\nTTID AB\r\nTEXT_POINT 512 384\r\nFONTINDEX 0\r\nEND\r\n"));
    cine_ComputeFrame();
    cine_State.active = 1;
    // The first letter appears with the fifth update and the second would need the tenth, so six
    // updates show exactly one.
    runTicks(6);  // "A" typed, the cursor off (bits 3 and 4 of tick 5 clear)
    ASSERT_EQ(1, eventsOf<CineTeletype>(CINE_TELETYPE).at(0)->shown);
    const std::vector<uint32_t> shot = Frame();
    // Counts mid-grey pixels in a box whose right and bottom edges are excluded. Red must lie
    // between 0x60 and 0xA0 and blue above 0x60, so neither the black ground nor full white
    // counts.
    auto grey = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const uint32_t c = shot[size_t(y) * 640 + size_t(x)];
                n += Channel(c, 16) > 0x60 && Channel(c, 16) < 0xA0 && Channel(c, 0) > 0x60 ? 1 : 0;
            }
        return n;
    };
    // The text point maps to 640 * 512 / 1024 = 320 and 480 * 384 / 768 = 240. The 10 by 16 glyph
    // covers at most 160 pixels, of which more than 60 must be grey. The three checks that follow
    // make sure nothing was drawn to the left, right or above.
    EXPECT_GT(grey(320, 340, 240, 260), 60);  // the glyph at (frame width x 512 / 1024, height x 384 / 768)
    EXPECT_EQ(0, grey(0, 318, 0, 480));
    EXPECT_EQ(0, grey(345, 640, 0, 480));
    EXPECT_EQ(0, grey(0, 640, 0, 238));
}

}  // namespace
