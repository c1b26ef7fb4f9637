// The command map: the button pool, hover and held clicks, scroll lists, the text box, rosters,
// grid references and map conversions, panning and zooming, waypoint editing and its messages,
// the plan text, the briefing and the settings page, and the map key's open and close steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "../gfx/objects_fixture.h"
#include "character/cmd.h"
#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "character/player_route.h"
#include "client/mp_controls.h"
#include "engine/file.h"
#include "engine/input.h"
#include "gfx/canvas.h"
#include "hud/cmap.h"
#include "hud/hud_frame.h"
#include "hud/hud_marks.h"
#include "hud/hud_state.h"
#include "image_fixtures.h"
#include "mission/mission.h"
#include "mission/mission_env.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "world/dcb.h"
#include "world/dcb_handle.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/person_loadout.h"

namespace {

constexpr int32_t kM = 0x10000;  // one metre, 16.16

class CmapTest : public ::testing::Test {
protected:
    void SetUp() override {
        cmapscr_Reset();
        cmdact_Reset();
        client_ClearOutgoing();
        draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
        ASSERT_TRUE(dcb_AllocArrays());
        itemdef_FreeAll();
        itemdef_Grow();
        ItemDef* person = itemdef_Grow();
        person->category = ITEM_PERSON;
        itemdef_Grow()->id = 6089;
        me = addPerson(0, "Able", 1, 0);
        localperson_State.object = me;
    }
    void TearDown() override {
        localperson_State.object = nullptr;
        cmapscr_Reset();
        cmdact_Reset();
        dcb_FreeArrays();
        itemdef_FreeAll();
        server_SetNetworked(0);
        mission_State.gameType = 2;
        draw2d_Reset();
        client_ClearOutgoing();
    }
    DCB* addPerson(int32_t slot, const char* name, int32_t side, uint32_t flags) {
        DCB* p = &dcb_Arrays.people[slot];
        p->def_index = 1;
        p->def = itemdef_Get(1);
        p->person_ext = &dcb_State.personExts[slot];
        p->side = uint8_t(side);
        p->flags = flags | DCB_PLAYER_SLOT;
        str_Copy(p->name, sizeof p->name, name);
        if (dcb_Arrays.peopleCount <= slot) dcb_Arrays.peopleCount = slot + 1;
        return p;
    }
    Canvas2D* screen() { return &draw2d_State.screen; }
    DCB* me = nullptr;
};

TEST_F(CmapTest, PoolGivesTheLastFreeRecordAndRefusesWhenFull) {
    CmapButton* first =
        cmap_CreateButton(screen(), "a text longer than the thirty-one characters of a button", 10, 20, nullptr);
    ASSERT_EQ(&cmapscr_State.buttons[kCmapButtons - 1], first);
    EXPECT_EQ(31u, std::strlen(first->text));
    EXPECT_EQ(CMAPB_TEXT, first->flags);
    for (int32_t i = 1; i < kCmapButtons; ++i) ASSERT_NE(nullptr, cmap_CreateButton(screen(), "b", 0, 0, nullptr));
    EXPECT_EQ(kCmapButtons, cmapscr_State.buttonCount);
    const CmapButton before = cmapscr_State.buttons[7];
    EXPECT_EQ(nullptr, cmap_CreateButton(screen(), "late", 0, 0, nullptr));
    EXPECT_EQ(kCmapButtons, cmapscr_State.buttonCount);
    EXPECT_EQ(0, std::memcmp(&before, &cmapscr_State.buttons[7], sizeof before));
    cmap_SetButtonSize(first, 100, 0);
    EXPECT_EQ(110, first->x2);
}

int g_cmapTestClicks[3];
void cmapTestClickA(int32_t) { ++g_cmapTestClicks[0]; }
void cmapTestClickB(int32_t) { ++g_cmapTestClicks[1]; }

TEST_F(CmapTest, LaterOverlappingButtonWinsAndHeldClicksRepeat) {
    std::memset(g_cmapTestClicks, 0, sizeof g_cmapTestClicks);
    CmapButton* a = cmap_CreateButton(screen(), "a", 0, 0, cmapTestClickA);
    CmapButton* b = cmap_CreateButton(screen(), "b", 0, 0, cmapTestClickB);
    cmap_SetButtonSize(a, 50, 50);
    cmap_SetButtonSize(b, 50, 50);
    // Pool order: b was taken below a, so a is the later one.
    ASSERT_LT(b, a);
    cmap_UpdateHover(10, 10);
    EXPECT_EQ(a, cmapscr_State.hovered);
    EXPECT_EQ(1, a->hover);
    EXPECT_EQ(0, b->hover);
    // The press frame only marks the button; from then on each held frame runs its callback.
    cmapscr_State.clickFlag = 1;
    cmap_UpdateHover(10, 10);
    EXPECT_EQ(0, g_cmapTestClicks[0]);
    cmapscr_State.clickFlag = 0;
    cmapscr_State.clickMode = 1;
    for (int i = 0; i < 3; ++i) cmap_UpdateHover(10, 10);
    EXPECT_EQ(3, g_cmapTestClicks[0]);
    EXPECT_EQ(0, g_cmapTestClicks[1]);
    EXPECT_TRUE(a->flags & CMAPB_PRESSED);
    a->flags |= CMAPB_DISABLED;
    cmap_UpdateHover(10, 10);
    EXPECT_EQ(3, g_cmapTestClicks[0]);
}

TEST_F(CmapTest, HeldScrollArrowMovesOnceThenFromTheTenthFrame) {
    CmapScrollList* l = cmap_CreateScrollList(screen(), "", 600, 200, 600, nullptr);
    ASSERT_NE(nullptr, l);
    l->maximum = 64;
    l->page = 16;
    cmap_LayoutScrollList(l);
    CmapButton* down = l->members[4];
    ASSERT_NE(nullptr, down);
    const int32_t x = (down->x1 + down->x2) / 2, y = (down->y1 + down->y2) / 2;
    cmap_UpdateHover(x, y);
    cmap_UpdateHover(x, y);
    cmapscr_State.clickMode = 1;
    int32_t seen[12];
    for (int32_t frame = 0; frame < 12; ++frame) {
        cmap_UpdateHover(x, y);
        seen[frame] = l->position;
    }
    EXPECT_EQ(1, seen[0]);
    EXPECT_EQ(1, seen[9]);
    EXPECT_EQ(2, seen[10]);
    EXPECT_EQ(3, seen[11]);
    // Up is stopped by the minimum and down by the page's end.
    cmapscr_State.current = l->members[0];
    for (int i = 0; i < 5; ++i) cmap_ScrollListClick(0);
    EXPECT_EQ(0, l->position);
    cmapscr_State.current = l->members[3];
    cmap_ScrollListClick(0);
    EXPECT_EQ(16, l->position);
    cmap_ScrollListClick(0);
    cmap_ScrollListClick(0);
    EXPECT_EQ(48, l->position);
}

TEST_F(CmapTest, ThumbDragFollowsTheMouseAndATinyTrackHoldsStill) {
    CmapScrollList* l = cmap_CreateScrollList(screen(), "", 600, 200, 600, nullptr);
    ASSERT_NE(nullptr, l);
    l->maximum = 64;
    l->page = 16;
    const int32_t track = l->trackBottom - l->trackTop - 3;
    cmapscr_State.current = l->members[2];
    cmapscr_State.lastY = 300;
    cmapscr_State.mouseY = 300 + track / 4;
    cmap_ScrollListClick(3);
    EXPECT_EQ(64 * (track / 4) / track, l->position);
    EXPECT_EQ(cmapscr_State.mouseY, cmapscr_State.lastY);
    cmapscr_State.mouseY += 10 * track;
    cmap_ScrollListClick(4);
    EXPECT_EQ(48, l->position);
    // A track of three pixels: no division, no move.
    l->trackBottom = l->trackTop + 3;
    l->position = 5;
    cmapscr_State.mouseY += 50;
    cmap_ScrollListClick(5);
    EXPECT_EQ(5, l->position);
}

TEST_F(CmapTest, MouseScalesFrom640x480AndClamps) {
    struct Case {
        int32_t x, y, ex, ey;
    } cases[] = {{-5, 700, 0, 767}, {320, 240, 512, 384}, {639, 479, 1022, 766}, {700, -1, 1023, 0}};
    for (const Case& c : cases) {
        input_State.mouse.x = c.x;
        input_State.mouse.y = c.y;
        EXPECT_EQ(0, cmap_ScaleMouse(MOUSE_EV_MOVE, 0));
        EXPECT_EQ(c.ex, cmapscr_State.mouseX) << c.x << "," << c.y;
        EXPECT_EQ(c.ey, cmapscr_State.mouseY) << c.x << "," << c.y;
    }
    EXPECT_EQ(2, cmap_ScaleMouse(MOUSE_EV_LDOWN, 0));
    EXPECT_EQ(1, cmapscr_State.clickFlag & 1);
    EXPECT_EQ(MOUSE_EV_RDOWN, cmap_ScaleMouse(MOUSE_EV_RDOWN, 0));
    input_State.mouse.x = input_State.mouse.y = 0;
}

TEST_F(CmapTest, TextBoxBreaksAtSpacesLineEndsAndCutsLongWords) {
    // Without a font every character is 8 pixels wide and a line 12 high.
    struct Case {
        const char* text;
        int32_t width, skip, noWrap, lines;
    } cases[] = {
        {"hello world foo", 90, 0, 0, 2},  // "hello world " then "foo"
        {"a\nb\rc~d", 400, 0, 0, 4},
        {"a b c d", 400, 0, 1, 1},
        {"abcdefghijklmnop", 40, 0, 0, 4},  // no break: cut at the edge, four characters a line
        {"abcdefghijklmnop", 1, 0, 0, 16},  // a box narrower than a character still ends
        {"x y z", 400, 3, 0, 1},            // skipping counts the lines all the same
        {"", 100, 0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, cmap_DrawTextBox(nullptr, c.text, nullptr, 0, 0, c.width, 500, 0, c.skip, c.noWrap))
            << c.text;
    EXPECT_EQ(0, cmap_DrawTextBox(nullptr, nullptr, nullptr, 0, 0, 10, 10, 0, 0, 0));
}

TEST_F(CmapTest, RosterFiltersSkipsAndEmptiesTheRest) {
    addPerson(1, "Baker", 1, 0);
    DCB* ai = addPerson(2, "", 1, 0);
    ai->flags &= ~DCB_PLAYER_SLOT;
    addPerson(3, "Dog", 2, 0);
    addPerson(4, "Gone", 1, DCB_HELD);
    CmapRosterRow rows[4];
    EXPECT_EQ(3, cmap_BuildRoster(rows, 4, nullptr, 80, 240, 28, 0, 1, 0, 1));
    EXPECT_STREQ("Able", rows[0].name);
    EXPECT_STREQ("Dog", rows[2].name);
    EXPECT_EQ(240 + 2 * 28, rows[2].y1);
    EXPECT_EQ(0, rows[3].object);
    EXPECT_EQ(3, cmap_BuildRoster(rows, 4, nullptr, 80, 240, 28, 0, 0, 1, 1));
    EXPECT_STREQ("CMAP_ITEM_UNKNOWN", rows[2].name);  // no name, the bank lacks the key
    EXPECT_EQ(2, cmap_BuildRoster(rows, 4, nullptr, 80, 240, 28, 0, 0, 1, 0));
    EXPECT_EQ(0, cmap_BuildRoster(rows, 4, nullptr, 80, 240, 28, 10, 1, 0, 1));
    for (const CmapRosterRow& r : rows) {
        EXPECT_EQ(0, r.object);
        EXPECT_EQ('\0', r.name[0]);
    }
}

TEST_F(CmapTest, GridReferencesAndLabels) {
    struct Case {
        int32_t x, y;
        const char* ref;
    } cases[] = {
        {0, 0, "K11"},          {0, 50 * kM, "K10"},    {-1000 * kM, 0, "A11"}, {-1000 * kM - kM / 2, 0, "ZZ11"},
        {1600 * kM, 0, "AA11"}, {0, 1050 * kM, "K100"}, {0, -1000 * kM, "K21"}};
    for (const Case& c : cases) {
        const int32_t pos[2] = {c.x, c.y};
        EXPECT_STREQ(c.ref, cmap_GridRef(pos)) << c.x << "," << c.y;
    }
    char name[4];
    cmap_ColumnName(701, name);
    EXPECT_STREQ("ZZ", name);
    cmap_ColumnName(-2, name);
    EXPECT_STREQ("ZY", name);
    EXPECT_EQ(10, cmap_RowLabel(0));
    EXPECT_EQ(0, cmap_RowLabel(1000 * int64_t(kM)));
    EXPECT_EQ(11, cmap_RowLabel(-100 * int64_t(kM)));
}

// The symbols besides the player's: people marked for the HUD (other marked objects are left to
// their own symbol), objects that carry a map symbol, the route's living people as squares, player
// waypoints, and a carried flag on the player. Each drawn symbol is in the pick list.
TEST_F(CmapTest, MapSymbolsOfMarkedObjectsRouteAndCarriedFlag) {
    hud_ResetState();
    ItemDef* thing = itemdef_Grow();  // definition 3
    thing->category = ITEM_OBJECT;
    ItemDef* flag = itemdef_Grow();  // definition 4
    flag->id = 4093;
    auto item = [&](int32_t slot, int32_t def, int32_t x, uint8_t symbol) {
        DCB* o = &dcb_Arrays.items[slot];
        o->def_index = def;
        o->def = itemdef_Get(def);
        o->pos[0] = x * kM;
        o->map_marker_kind = symbol;
        dcb_Arrays.itemCount = std::max(dcb_Arrays.itemCount, slot + 1);
        return o;
    };
    DCB* objective = item(0, 3, 40, 4);
    DCB* plain = item(1, 3, 60, 0);
    DCB* carried = item(2, 4, 0, 0);
    DCB* mate = addPerson(1, "Baker", 1, 0);
    mate->pos[0] = -40 * kM;
    mate->hit_points = 50;
    DCB* marked = addPerson(2, "Charlie", 2, 0);
    marked->pos[1] = 40 * kM;
    hud_SetMarker(2, 3, 5, 0);               // a person: drawn with the entry's symbol
    hud_SetMarker(DCB_PEOPLE + 1, 4, 5, 0);  // an object without a symbol of its own: not drawn
    DCB* wp = player_AddWaypoint(0, -40 * kM, "WP", me);
    ASSERT_NE(nullptr, wp);
    ASSERT_EQ(1, player_SetRouteTarget(mate));
    me->carried = carried;
    auto symbolsOf = [](const DCB* o) {
        std::vector<int32_t> found;
        const CmapView& v = cmapscr_State.view;
        for (int32_t i = 0; i < v.pickCount; ++i)
            if (dcb_FromHandle(v.picks[i].object) == o) found.push_back(v.picks[i].symbol);
        return found;
    };
    auto draw = [&] { cmap_DrawMap(screen(), 0, 0, kM, 48, 200, 640, 656, 1, 1, 0x8000 | 0xF); };
    draw();
    EXPECT_EQ(std::vector<int32_t>{4}, symbolsOf(objective));
    EXPECT_TRUE(symbolsOf(plain).empty());
    EXPECT_EQ(std::vector<int32_t>{3}, symbolsOf(marked));
    EXPECT_EQ(std::vector<int32_t>{6}, symbolsOf(mate));
    EXPECT_EQ(std::vector<int32_t>{7}, symbolsOf(wp));
    EXPECT_EQ((std::vector<int32_t>{5, 8}), symbolsOf(me));
    // A dead route person is left out; without the waypoint layer the route is not drawn at all.
    mate->hit_points = 0;
    draw();
    EXPECT_TRUE(symbolsOf(mate).empty());
    mate->hit_points = 50;
    cmap_DrawMap(screen(), 0, 0, kM, 48, 200, 640, 656, 1, 1, 0x8000 | 0x7);
    EXPECT_TRUE(symbolsOf(mate).empty());
    EXPECT_TRUE(symbolsOf(wp).empty());
    // Something carried that is not a flag adds nothing.
    carried->def = thing;
    draw();
    EXPECT_EQ(std::vector<int32_t>{5}, symbolsOf(me));
    me->carried = nullptr;
    player_State.local.markers[0] = nullptr;
    hud_ResetState();
}

TEST_F(CmapTest, PanStopsAt1024MetresAndZoomStaysInRange) {
    cmap_Pan(2000 * int64_t(kM), -5000 * int64_t(kM));
    EXPECT_EQ(1024 * kM, cmapscr_State.panX);
    EXPECT_EQ(-1024 * kM, cmapscr_State.panY);
    const int32_t zoomIn = cmap_ZoomIn(int32_t(0.26 * kM));
    EXPECT_EQ(0x4000, zoomIn);
    EXPECT_EQ(0x4000, cmap_ZoomIn(zoomIn));
    const int32_t out = cmap_ZoomOut(int32_t(3.5 * kM));
    EXPECT_LE(out, 0x39999);
    EXPECT_GT(out, int32_t(3.5 * kM));
    EXPECT_EQ(0x39999, cmap_ZoomOut(out));
}

TEST_F(CmapTest, MapClicksPlaceSelectAndKeepTheSelection) {
    me->pos[0] = 100 * kM;
    me->pos[1] = 200 * kM;
    cmap_DrawMap(screen(), me->pos[0], me->pos[1], kM, 48, 200, 640, 656, 1, 1, 0x8000 | 0xF);
    const CmapView& v = cmapscr_State.view;
    ASSERT_GE(v.pickCount, 1);
    // The player is drawn at the box centre and picked there.
    EXPECT_EQ(me, cmap_PickAt(v.screenCentreX + 3, v.screenCentreY));
    EXPECT_EQ(nullptr, cmap_PickAt(v.screenCentreX + 40, v.screenCentreY));
    int32_t wx = v.screenCentreX, wy = v.screenCentreY;
    cmap_MapToWorld(&wx, &wy);
    EXPECT_EQ(me->pos[0], wx);
    EXPECT_EQ(me->pos[1], wy);
    // With the tool a click places "WP" at the mouse and selects it; the tool switches off.
    cmapscr_State.mouseX = v.screenCentreX + 50;
    cmapscr_State.mouseY = v.screenCentreY;
    cmapscr_State.placeTool = 1;
    cmapscr_State.clickFlag = 1;
    cmap_MapInput(screen(), 0);
    DCB* w = cmap_Selected();
    ASSERT_NE(nullptr, w);
    EXPECT_STREQ("WP", w->name);
    EXPECT_EQ(0, cmapscr_State.placeTool);
    EXPECT_GT(w->pos[0], me->pos[0]);
    // An empty click without the tool releases the grab and keeps the selection.
    cmapscr_State.dragging = 0;
    cmapscr_State.mouseX = v.screenCentreX - 100;
    cmap_MapInput(screen(), 0);
    EXPECT_EQ(w, cmap_Selected());
    EXPECT_EQ(0, cmapscr_State.grabbed);
    // Renaming: an empty text keeps the name, a long one is cut to the object's field.
    cmapscr_State.renaming = dcb_Handle(w);
    cmap_RenameWaypoint("");
    EXPECT_STREQ("WP", w->name);
    cmapscr_State.renaming = dcb_Handle(w);
    cmap_RenameWaypoint("Northern ridge line");
    EXPECT_STREQ("Northern ridge ", w->name);
    // A deleted selection reads as none, not as the slot's next occupant.
    dcb_Delete(w);
    EXPECT_EQ(nullptr, cmap_Selected());
}

TEST_F(CmapTest, SendToAllPacksTheWaypoint) {
    server_SetNetworked(1);
    DCB* w = player_AddWaypoint(-5 * kM, 7 * kM, "Ridge", me);
    ASSERT_NE(nullptr, w);
    cmap_Select(w);
    cmap_ShowSelectionButtons(screen(), w);
    CmapButton* send = nullptr;
    for (CmapButton& b : cmapscr_State.buttons)
        if (b.inUse && std::string(b.text) == "CMAP_BTN_SENDTO") send = &b;
    ASSERT_NE(nullptr, send);
    cmapscr_State.current = send;
    send->click(0);
    ASSERT_EQ(1, cmapscr_State.recipientsOpen);
    cmap_DrawRecipients(screen(), 0);
    CmapButton* all = nullptr;
    for (CmapButton& b : cmapscr_State.buttons)
        if (b.inUse && std::string(b.text) == "CMAP_BTN_SENDTOALL") all = &b;
    ASSERT_NE(nullptr, all);
    cmapscr_State.current = all;
    all->click(0);
    ASSERT_EQ(1, client_OutgoingCount);
    const ClientMessage& m = client_Outgoing[0];
    EXPECT_EQ(0x17, m.type);
    const uint8_t want[] = {0xFF, 0xFF, 'R', 'i', 'd', 'g', 'e', 0, 0x00, 0x00, 0xFB, 0xFF, 0x00, 0x00, 0x07, 0x00};
    ASSERT_EQ(int32_t(sizeof want) + 4, m.size);
    EXPECT_EQ(0, std::memcmp(want, m.data, sizeof want));
    EXPECT_EQ(0, cmapscr_State.recipientsOpen);
}

TEST_F(CmapTest, PlanTextJoinsRoleAndPosition) {
    struct Case {
        int32_t values[2];
        const char* text;
    } cases[] = {{{1, 17}, "!Runner, !Left"}, {{0, 16}, "CMAP_PLANNONE"}, {{3, 16}, "!Assault"}, {{0, 20}, "!Back"}};
    for (const Case& c : cases) {
        client_ClearOutgoing();
        cmapscr_State.planRole = cmapscr_State.planPosition = 0;
        cmap_SetPlan(c.values[0]);
        cmap_SetPlan(c.values[1]);
        ASSERT_EQ(2, client_OutgoingCount);
        EXPECT_EQ(0x15, client_Outgoing[1].type);
        EXPECT_STREQ(c.text, reinterpret_cast<const char*>(client_Outgoing[1].data));
    }
}

TEST_F(CmapTest, BriefingDropsTokensAndIsBounded) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"a {PLAYER} b", "a  b"},
                 {"{teammate}x{other}", "x"},
                 {"open { brace", "open  brace"},
                 {"{a_token_longer_than_thirty_one_characters}end", "end"},
                 {"plain", "plain"}};
    for (const Case& c : cases) EXPECT_STREQ(c.out, cmap_ExpandBriefing(c.in)) << c.in;
    EXPECT_EQ(nullptr, cmap_ExpandBriefing(nullptr));
    const std::string big(5000, 'x');
    EXPECT_EQ(size_t(kCmapBriefingMax - 1), std::strlen(cmap_ExpandBriefing(big.c_str())));
}

TEST_F(CmapTest, SettingsPageByGameType) {
    mission_State.gameType = 2;
    cmap_BuildSettingsText();
    EXPECT_STREQ("CMAP_SETTINGS\r\rn/a\r", cmapscr_State.settings);
    server_SetNetworked(1);
    mission_State.gameType = 0;
    cmap_BuildSettingsText();
    const std::string dm = cmapscr_State.settings;
    EXPECT_EQ(0u, dm.find("CMAP_SETTINGS\r CMAP_SS_DM\r CMAP_SS_GAME \r CMAP_SS_HOST \r CMAP_SS_TIMELIMIT 0\r"));
    EXPECT_NE(std::string::npos, dm.find(" CMAP_SS_REPLAY !None\r"));
    EXPECT_NE(std::string::npos, dm.find(" CMAP_SS_TRACERS !No\r"));
    EXPECT_NE(std::string::npos, dm.find(" CMAP_SS_BLTSPRD !Yes\r"));
    EXPECT_EQ(std::string::npos, dm.find("CMAP_SS_IFF"));
    mission_State.gameType = 7;
    cmap_BuildSettingsText();
    EXPECT_NE(std::string::npos, std::string(cmapscr_State.settings).find(" CMAP_SS_IFF !Yes\r"));
}

TEST_F(CmapTest, WeaponPageShowsButtonsOnlyInAnArmoryOrTheStartDelay) {
    // Opening the page copies the local player's weapon selection into the current and requested one.
    const uint8_t chosen[6] = {3, 7, 0, 12, 0, 2};
    std::memcpy(dcb_WeaponSelection(me), chosen, sizeof chosen);
    cmap_SelectTab(4);
    EXPECT_EQ(0, std::memcmp(chosen, cmapscr_State.weaponSelection, sizeof chosen));
    EXPECT_EQ(0, std::memcmp(chosen, cmapscr_State.weaponRequested, sizeof chosen));
    cmap_TabWeaponsDraw(screen());
    EXPECT_EQ(0, cmap_CountButtons(CMAPG_WEAPON));
    me->flags |= 0x1000000u;
    cmap_TabWeaponsDraw(screen());
    EXPECT_EQ(13, cmap_CountButtons(CMAPG_WEAPON));
    me->flags &= ~0x1000000u;
    cmap_TabWeaponsDraw(screen());
    EXPECT_EQ(0, cmap_CountButtons(CMAPG_WEAPON));
    std::memset(dcb_WeaponSelection(me), 0, sizeof chosen);
}

TEST_F(CmapTest, MapKeyStepsTheModeAndOpensOnTheFullScreenStep) {
    MissionHooks saved = mission_State.hooks;
    mission_State.hooks.toggleMapScreen = cmap_OnToggle;
    itemdef_Get(1)->inputCommand = player_TroopCommand;  // the soldier's commands reach the map key
    cmapscr_State.tab = 3;
    cmd_Execute(CMD_MAP_TOGGLE, 0, 0, 0, 0);
    EXPECT_EQ(1, cmapscr_State.mapMode);
    EXPECT_EQ(0, cmap_IsOpen());
    cmd_Execute(CMD_MAP_TOGGLE, 0, 0, 0, 0);
    EXPECT_EQ(2, cmapscr_State.mapMode);
    EXPECT_EQ(1, cmap_IsOpen());
    EXPECT_EQ(0, cmapscr_State.tab);
    cmd_Execute(CMD_ESCAPE, 0, 0, 0, 0);
    EXPECT_EQ(0, cmap_IsOpen());
    EXPECT_EQ(0, cmapscr_State.mapMode);
    EXPECT_EQ(0, mission_State.mapMode);
    EXPECT_EQ(0, cmdact_State.quitPrompt);
    // In an armory the screen opens on the weapon page; the third step closes it.
    me->flags |= 0x1000000u;
    cmd_Execute(CMD_MAP_TOGGLE, 0, 0, 0, 0);
    cmd_Execute(CMD_MAP_TOGGLE, 0, 0, 0, 0);
    EXPECT_EQ(4, cmapscr_State.tab);
    cmd_Execute(CMD_MAP_TOGGLE, 0, 0, 0, 0);
    EXPECT_EQ(0, cmap_IsOpen());
    EXPECT_EQ(0, cmapscr_State.mapMode);
    mission_State.hooks = saved;
    mission_State.mapMode = cmapscr_State.mapMode = 0;
}

class CmapDrawTest : public gfxtest::LayerTest {};

TEST_F(CmapDrawTest, ScreenDrawsEveryTabOnTheNullDevice) {
    Start(GFX_BACKEND_NULL, 1024, 768);
    cmapscr_Reset();
    cmdact_Reset();
    draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
    for (int32_t tab = 0; tab < kCmapTabs; ++tab) {
        cmap_SelectTab(tab);
        ClearCalls();
        ASSERT_EQ(0, ghw_BeginScene());
        cmap_DrawScreen(&draw2d_State.screen);
        ghw_EndScene();
        if (tab == 0) {
            // Eleven map buttons, each framed or a picture.
            EXPECT_EQ(11, cmap_CountButtons(CMAPG_TAB));
            EXPECT_FALSE(Calls().empty());
        }
    }
    cmapscr_Reset();
    draw2d_Reset();
}

// In co-op each later route entry that is not a person is joined to the one before it: one line
// and its four outline passes more than outside co-op.
TEST_F(CmapDrawTest, CoopJoinsTheRoutesLaterEntriesByLines) {
    Start(GFX_BACKEND_NULL, 1024, 768);
    cmapscr_Reset();
    draw2d_State.screen = Canvas2D{1024, 768, 0, 0, 1023, 767};
    ASSERT_TRUE(dcb_AllocArrays());
    itemdef_FreeAll();
    itemdef_Grow();
    itemdef_Grow()->category = ITEM_MARKER;
    DCB* a = &dcb_Arrays.markers[0];
    DCB* b = &dcb_Arrays.markers[1];
    for (DCB* m : {a, b}) {
        m->def_index = 1;
        m->def = itemdef_Get(1);
    }
    b->pos[0] = 40 * kM, b->pos[1] = 30 * kM;
    dcb_Arrays.markerCount = 2;
    player_State.local.markers[0] = a;
    player_State.local.markers[1] = b;
    player_State.local.markerCount = 1;
    auto primitives = [&](int32_t coop) {
        client_Coop = coop;
        ClearCalls();
        EXPECT_EQ(0, ghw_BeginScene());
        cmap_DrawMap(&draw2d_State.screen, 0, 0, kM, 48, 200, 640, 656, 0, 1, 0x8000 | 0x8);
        ghw_EndScene();
        uint32_t n = 0;
        for (const GfxCall& c : Calls()) n += c.op == GFXCALL_DRAW ? c.b : 0;
        return n;
    };
    const uint32_t plain = primitives(0), coop = primitives(1);
    EXPECT_EQ(plain + 5, coop);
    client_Coop = 0;
    player_State.local.markers[0] = player_State.local.markers[1] = nullptr;
    player_State.local.markerCount = 0;
    dcb_FreeArrays();
    itemdef_FreeAll();
    cmapscr_Reset();
    draw2d_Reset();
}

// The mission start loads the widget strips and the mission's map pictures that the data holds;
// a scroll arrow with its strip draws the strip's frame, absent files leave their pictures empty,
// and the mission's end lets every picture go with the mission's materials.
TEST_F(CmapDrawTest, PicturesLoadAtTheStartAndGoAtTheEnd) {
    Start(GFX_BACKEND_GL, 256, 192);
    cmapscr_Reset();
    const std::vector<uint8_t> strip = fixtures::makeTgaArgb(16, 64, std::vector<uint32_t>(16 * 64, 0xFFFF0000u));
    const std::vector<uint8_t> map = fixtures::makeTgaArgb(8, 8, std::vector<uint32_t>(64, 0xFF00FF00u));
    ASSERT_TRUE(file_SetMemoryFile("cmap_up.tga", strip.data(), int32_t(strip.size())));
    ASSERT_TRUE(file_SetMemoryFile("cmt_cmap.tga", map.data(), int32_t(map.size())));
    char saved[sizeof mission_Name];
    std::memcpy(saved, mission_Name, sizeof saved);
    str_Copy(missionclock_State.name, sizeof missionclock_State.name, "cmt.bms");
    cmap_Reset();
    const CmapState& s = cmapscr_State;
    EXPECT_NE(nullptr, s.upArrow.material);
    EXPECT_EQ(16, s.upArrow.width);
    EXPECT_EQ(64, s.upArrow.height);
    EXPECT_EQ(nullptr, s.downArrow.material);
    EXPECT_NE(nullptr, s.mapPicture);
    EXPECT_EQ(nullptr, s.mapPictureAlt);
    cmap_FreeMapPictures();
    EXPECT_EQ(nullptr, s.upArrow.material);
    EXPECT_EQ(0, s.upArrow.width);
    EXPECT_EQ(nullptr, s.mapPicture);
    str_Copy(missionclock_State.name, sizeof missionclock_State.name, "");
    cmap_Reset();
    EXPECT_EQ(nullptr, s.mapPicture) << "no mission, no map picture";
    file_SetMemoryFile("cmap_up.tga", nullptr, 0);
    file_SetMemoryFile("cmt_cmap.tga", nullptr, 0);
    std::memcpy(missionclock_State.name, saved, sizeof saved);
    cmap_FreeMapPictures();
    cmapscr_Reset();
}

TEST_F(CmapDrawTest, MapTabPaintsButtonFramesAndTheNorthArrowOnGl) {
    Start(GFX_BACKEND_GL, 256, 192);
    cmapscr_Reset();
    cmdact_Reset();
    draw2d_State.screen = Canvas2D{256, 192, 0, 0, 255, 191};
    BeginCleared(0xFF000000);
    cmap_DrawScreen(&draw2d_State.screen);
    const std::vector<uint32_t> px = EndAndSnapshot();
    // The gridlines button's frame: its top edge in full green at canvas (48, 668).
    int32_t x = 48, y = 668;
    draw2d_ToScreen(&draw2d_State.screen, &x, &y);
    int32_t green = 0;
    for (int32_t dx = 0; dx < 20; ++dx) green += px[size_t(y) * 256 + size_t(x + dx)] == 0x0000FF00u;
    EXPECT_GE(green, 10);
    // The north arrow's shaft, 50 pixels left of the map box's right edge.
    int32_t bx = 640, by = 200;
    draw2d_ToScreen(&draw2d_State.screen, &bx, &by);
    int32_t lit = 0;
    for (int32_t dy = 25; dy < 65; ++dy) lit += (px[size_t(by + dy) * 256 + size_t(bx - 50)] & 0xFFFFFFu) != 0;
    EXPECT_GE(lit, 30);
    cmapscr_Reset();
    draw2d_Reset();
}

}  // namespace
