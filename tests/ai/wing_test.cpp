// The squad-order menu: "wingpos.def", opening and closing, the choices of each page with their
// team orders, the number keys, and the grey lines of the drawing.
#include "ai/wing.h"
#include "ai/teamtask.h"
#include "character/cmd.h"
#include "character/person_state.h"
#include "character/player.h"
#include "engine/file.h"
#include "engine/util.h"
#include "nav_fixture.h"
#include "net/netmode.h"
#include "wingpos_writer.h"
#include "world/local_person.h"

namespace navtest {
namespace {

// Exercises the squad-order menu through its public calls and checks the globals they leave
// behind. SetUp clears teams, menu, commands, net mode and local player, because they are global
// and would carry over from one test to the next. A test builds a team with squad, opens the menu
// for the local player, sends numbered commands to wing_HandleCommand and reads the outcome from
// wing_State, the AITeam and the recorded team calls. The position file is supplied from memory by
// load and withdrawn in TearDown.
struct WingTest : NavFixture {
    void SetUp() override {
        NavFixture::SetUp();
        ai_ResetTeams();
        wing_Reset();
        cmd_Reset();
        netmode_Reset();
        localperson_State.object = nullptr;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        cmd_Reset();
        netmode_Reset();
        file_SetMemoryFile("wingpos.def", nullptr, 0);
        NavFixture::TearDown();
    }
    // The local player leading a team of `size` (him included).
    AITeam* squad(int32_t size) {
        AITeam* t = ai_GetTeam(1);
        for (int32_t i = 0; i < size; ++i) {
            DCB* p = person(i, 2 * i * U, 0);
            p->person_ext->order_value1 = ORDER_BRAIN;
            // Person 0 is the one wing_OpenMenu accepts; the refusal is tested with people[1].
            if (i == 0) {
                p->flags |= 1;
                localperson_State.object = p;
            }
            t->AddMember(p->person_ext->brain);
        }
        return t;
    }
    static int32_t radios(int32_t event) {
        int32_t n = 0;
        // The bound of 256 keeps the loop inside that many entries even when callCount is higher.
        for (int32_t i = 0; i < std::min(aiteam_State.callCount, 256); ++i)
            n += aiteam_State.calls[i].kind == 3 && aiteam_State.calls[i].event == event;
        return n;
    }
    static int32_t load(const std::string& text) {
        // Static, so that the bytes outlive the call: the memory file is given a pointer into
        // them. The text is registered again after each change, since a longer one may move the
        // buffer.
        static std::string keep;
        keep = text;
        file_SetMemoryFile("wingpos.def", keep.data(), static_cast<int32_t>(keep.size()));
        return wing_LoadMenu();
    }
};

TEST_F(WingTest, PositionFileTakesWholeUnitsOfTheOneKey) {
    struct Case {
        std::string line;
        int32_t x, y;
    } cases[] = {
        {fixtures::wingposLine("100.7", "200"), 100, 200},
        {"wingmanmenu -5 7.9 // comment", -5, 7},
        {"WINGMANMENU 3", 0, 0},  // no y: ignored
        {"OTHER 1 2", 0, 0},
        {"WINGMANMENU left top", 0, 0},
        {fixtures::wingposLine("1e300", "-1e300"), 1000000, -1000000},
    };
    // The order of the rows matters. After -5, 7 the row without y must read 0, 0, so a load that
    // finds no usable line still clears the earlier corner. Fractions are dropped (7.9 gives 7),
    // 1e300 is held at 1000000, and an ignored line still returns 0.
    for (const Case& c : cases) {
        fixtures::WingposFile f;
        f.lines = {c.line};
        EXPECT_EQ(0, load(fixtures::wingposText(f))) << c.line;
        EXPECT_EQ(c.x, wing_State.x) << c.line;
        EXPECT_EQ(c.y, wing_State.y) << c.line;
    }
    file_SetMemoryFile("wingpos.def", nullptr, 0);
    // A non-zero start value shows that a failed load resets x as well.
    wing_State.x = 9;
    EXPECT_EQ(1, wing_LoadMenu());  // no file: the corner stays at 0, 0
    EXPECT_EQ(0, wing_State.x);
    EXPECT_EQ(0, wing_State.y);
    EXPECT_STREQ("", wing_State.texts[0]);
}

TEST_F(WingTest, OpensOnlyForTheLocalPlayerInSinglePlay) {
    squad(2);
    EXPECT_EQ(0, wing_HandleCommand(301, 0, 0, 0, 0));  // closed: takes nothing
    EXPECT_EQ(0, wing_OpenMenu(&dcb_Arrays.people[1]));
    EXPECT_EQ(0, wing_State.open);
    server_SetNetworked(1);
    EXPECT_EQ(0, wing_OpenMenu(localperson_State.object));
    EXPECT_EQ(0, wing_State.open);
    server_SetNetworked(0);
    // A refusal and a first opening both return 0, so wing_State.open has to be read too; 1 comes
    // back when the menu is already open.
    EXPECT_EQ(0, wing_OpenMenu(localperson_State.object));
    EXPECT_EQ(1, wing_State.open);
    EXPECT_EQ(1, wing_OpenMenu(localperson_State.object));
    EXPECT_EQ(1, wing_HandleCommand(WING_CMD_MENU, 0, 0, 0, 0));
    EXPECT_EQ(0, wing_State.open);
    EXPECT_EQ(1, wing_HasWingmen());
    // With the hook answering 1, the same team of two no longer counts as wingmen.
    wing_State.hooks.ordersLocked = [] { return int32_t{1}; };
    EXPECT_EQ(0, wing_HasWingmen());
}

TEST_F(WingTest, UnavailableChoiceIsConsumedAndClosesAndIsGrey) {
    AITeam* t = squad(2);
    wing_OpenMenu(localperson_State.object);
    // Drawn now because the order below closes the menu. Entry 3 goes with command 303: it is grey
    // for want of a third member, and the command is then consumed with fireAtWill2 still 1 and no
    // radio call.
    wing_DrawMenu();
    ASSERT_EQ(9, wing_State.drawnCount);
    EXPECT_EQ(kWingGrey, wing_State.drawn[1].colour);  // no room offered
    EXPECT_NE(kWingGrey, wing_State.drawn[2].colour);  // fire at will: two members suffice
    EXPECT_EQ(kWingGrey, wing_State.drawn[3].colour);  // fireteam 2 needs three
    EXPECT_EQ(kWingGrey, wing_State.drawn[5].colour);
    EXPECT_EQ(28, wing_State.drawn[1].y);
    EXPECT_EQ(1, wing_HandleCommand(303, 0, 0, 0, 0));
    EXPECT_EQ(1, t->fireAtWill2);
    EXPECT_EQ(0, wing_State.open);
    EXPECT_EQ(0, aiteam_State.radioCount);
}

TEST_F(WingTest, DigitKeysBecomeChoicesAndOtherCommandsPass) {
    squad(3);
    cmd_State.table[700].number = 700;
    cmd_State.table[700].key = '3';
    cmd_State.table[701].number = 701;
    cmd_State.table[701].key = '0';
    cmd_State.table[702].number = 702;
    cmd_State.table[702].key = 'W';
    wing_OpenMenu(localperson_State.object);
    // A digit key is put back in the command queue as 300 plus the digit, 0 counting as ten, and
    // its parameters go along. So '3' gives 303 and '0' gives 310, while 'W' returns 0 and queues
    // nothing.
    EXPECT_EQ(1, wing_HandleCommand(700, 4, 5, 6, 0));
    EXPECT_EQ(1, wing_HandleCommand(701, 0, 0, 0, 0));
    EXPECT_EQ(0, wing_HandleCommand(702, 0, 0, 0, 0));
    int32_t count = 0;
    const GameCommand* q = cmd_QueueEntries(&count);
    ASSERT_EQ(2, count);
    EXPECT_EQ(303u, q[0].command);
    EXPECT_EQ(4, q[0].param1);
    EXPECT_EQ(6, q[0].param3);
    EXPECT_EQ(310u, q[1].command);
    EXPECT_EQ(0, wing_HandleCommand(310, 0, 0, 0, 0));  // no tenth order
    EXPECT_EQ(1, wing_State.open);
}

TEST_F(WingTest, SpacingPageClearsTheGuardOrders) {
    AITeam* t = squad(3);
    // Guard is ordered beforehand so that the zero below comes from the spacing choice.
    ai_SetTeamGuard(1);
    wing_OpenMenu(localperson_State.object);
    EXPECT_EQ(1, wing_HandleCommand(306, 0, 0, 0, 0));
    EXPECT_EQ(1, wing_State.open);
    EXPECT_EQ(WING_PAGE_SPACING, wing_State.page);
    // On the first page 304 is the guard order, but here it is no choice: it returns 0 and the
    // menu stays open for 301.
    EXPECT_EQ(0, wing_HandleCommand(304, 0, 0, 0, 0));
    EXPECT_EQ(1, wing_HandleCommand(301, 0, 0, 0, 0));
    EXPECT_EQ(0x34000, t->spacing);
    EXPECT_EQ(0, t->guard);
    EXPECT_EQ(1, radios(11));
    EXPECT_EQ(1, radios(20));
    EXPECT_EQ(0, wing_State.open);
}

TEST_F(WingTest, OrdersPageTogglesAndCancelsARunningTask) {
    AITeam* t = squad(3);
    struct Case {
        int32_t command;
        int32_t AITeam::*sw;
        int32_t radio;
    } cases[] = {{302, &AITeam::fireAtWill, 15},
                 {303, &AITeam::fireAtWill2, 17},
                 {304, &AITeam::guard, 18},
                 {305, &AITeam::guardFireteam2, 19}};
    // The switches are put back at the end of each pass so that one order cannot affect the next.
    // Recorded calls pile up over the rows, but every row has its own radio event, so its count is
    // 1.
    for (const Case& c : cases) {
        const int32_t before = t->*c.sw;
        wing_OpenMenu(localperson_State.object);
        EXPECT_EQ(1, wing_HandleCommand(c.command, 0, 0, 0, 0)) << c.command;
        EXPECT_NE(before, t->*c.sw) << c.command;
        EXPECT_EQ(1, radios(c.radio)) << c.command;
        t->guard = t->guardFireteam2 = 0;
        t->fireAtWill = t->fireAtWill2 = 1;
    }
    // While a task runs, the command that toggled guard in the loop ends the task instead, and
    // guard keeps the 0 of the last reset.
    t->task = new _AITeamTaskAutoAttackRoom(t);
    wing_OpenMenu(localperson_State.object);
    EXPECT_EQ(1, wing_HandleCommand(304, 0, 0, 0, 0));
    EXPECT_EQ(nullptr, t->task);
    EXPECT_EQ(0, t->guard);
}

}  // namespace
}  // namespace navtest
