/*
 * Binds the callback names of menus to functions through two constant tables, one for menu
 * elements and one for images, each handed out by an accessor as a pointer to its first row. An
 * element row holds a name, a function and an integer, which lets one function serve several
 * names; an image row holds a whole set of drawing functions. Most element rows point straight at
 * functions of other modules, while the loadout names pass through a template that lends the
 * command a temporary element and copies the results back. Both tables end with a row whose name
 * is empty.
 */
#include <cstring>

#include "engine/bytes.h"
#include "frontend/fe.h"
#include "frontend/fe_premenu.h"
#include "frontend/ibrowse.h"
#include "frontend/keymap.h"
#include "frontend/menu.h"
#include "frontend/menu3d.h"
#include "frontend/menu_local.h"
#include "frontend/mpmenu.h"
#include "frontend/options.h"
#include "frontend/profile.h"
#include "frontend/spmenu.h"
#include "frontend/wdloadout.h"
#include "terrain/noop.h"
#include "weapons/loadout.h"

// The front end's callback table. The loadout screen's entries hand over to the weapons' loadout
// commands of the same name (weapons/loadout.h).

namespace {

// The shared empty function and the shared function that answers 1.
int32_t menuTableEmpty(void*, int32_t) {
    // Both arguments are ignored. Names such as initcine, browser and credits_pump thus still have
    // a row with a callable function, whose answer is 0.
    render_NoOp();
    return 0;
}
// Differs from menuTableEmpty only in its answer of 1; exitOptions is the one name bound to it.
int32_t menuTableOne(void*, int32_t) { return 1; }
// Passes both arguments and the answer straight through, giving the table a function with the
// plain callback signature.
int32_t menuTableNewgameStart(void* element, int32_t value) { return newgame_Start(element, value); }

// The position in this array is the template argument of menuLoadoutRoute, counted from 0:
// Primary_UP is index 2 and its table row uses menuLoadoutRoute<2>. Inserting or reordering names
// here means renumbering those rows, or a button would run another button's command. The valid
// arguments are 0 to 10.
const char* const kMenuLoadoutNames[] = {"initLoadoutSP", "initLoadoutMP",     "Primary_UP",       "Primary_DN",
                                         "Secondary_UP",  "Secondary_DN",      "Accessory_UP",     "Accessory_DN",
                                         "ShowIcon",      "UseDefaultLoadout", "LOchangecharacter"};

// Runs the weapons' loadout command of that name with a loadout element made from the button: its tag is
// the first character of PARAM1, its picture the button's IMAGE name; a changed picture and state
// are copied back.
template <int N>
int32_t menuLoadoutRoute(void* element, int32_t value) {
    // The element may turn out not to be a button. The command still runs then, but with a null
    // element, and nothing is copied back.
    MenuButton* button = menu_AsButton(element);
    // Value-initialised, so the fields not filled from the button do not carry leftover stack
    // contents into the command.
    LoadoutElement e{};
    if (button) {
        // An empty PARAM1 gives a tag of 0, the string's terminator.
        e.tag = button->param1[0];
        str_Copy(e.picture, sizeof e.picture, button->image);
        e.state = button->state;
    }
    // The element lives on this function's stack, so its address is good only for the length of
    // the call. The name comes from N alone; the integer of the table row plays no part in
    // choosing the command.
    const int32_t result = loadout_RunMenuCommand(kMenuLoadoutNames[N], button ? &e : nullptr, value);
    if (button) {
        // Written back without comparing, whatever the command answered. The copy is bounded by
        // the button's own array, as the one above was by the element's.
        str_Copy(button->image, sizeof button->image, e.picture);
        button->state = e.state;
    }
    return result;
}

}  // namespace

namespace {

// The size is fixed at kMenuCallbackCount plus the closing row, so the constant must follow when
// rows are added or removed: too many rows do not compile, too few leave blank ones at the end.
// The integer's meaning belongs to the function, not to the name: Key_listUP has -1 but Map_listUP
// has 1, and Chooser_UP has 1 while misScrollUp has -1. hostgame_inc_BulletSprd serves a dozen
// names by number, and wd_cancel shares wd_accept with 1 against 2. Check the function before
// changing a value.
const MenuCallbackEntry kMenuCallbackTable[kMenuCallbackCount + 1] = {
    {"disable", fe_disable, 0},
    {"initbms", initbms, 0},
    {"initcine", menuTableEmpty, 0},
    {"initloadgame", initloadgame, 0},
    {"change_screen", change_screen, 1},
    {"menus_Back", menus_Back, 1},
    {"menus_BackNR", menus_BackNR, 1},
    {"menus_exit", menus_exit, 1},
    {"menus_BackAccept", menus_accept, 1},
    {"menus_accept", menus_accept, 1},
    {"loadgame_slct", loadgame_slct, 3},
    {"loadgame_del", loadgame_del, 1},
    {"loadgame_play", loadgame_play, 1},
    {"update_game", update_game, 1},
    {"splash_init", splash_init, 0},
    {"mp_change_screen", mp_change_screen, 1},
    {"textentry", fe_textentry, 1},
    {"PostAccept", PostAccept, 1},
    {"hostgame_use_stat_srvr", hostgame_use_stat_srvr, 1},
    {"initEULA", initEULA, 0},
    {"eula_accept", eula_accept, 1},
    {"EULA_UP", EULA_step, -1},
    {"EULA_DN", EULA_step, 1},
    {"scroll_EULA", scroll_EULA, 1},
    {"initPreGame", initPreGame, 0},
    {"pumpPreGame", pumpPreGame, 0},
    {"preAccept", preAccept, 1},
    {"initSP", initSP, 0},
    {"uninitnewgame", uninitnewgame, 0},
    {"newgame_LoadGame", newgame_LoadGame, 1},
    {"briefing_scroll", briefing_scroll, 1},
    {"briefing_adjust", briefing_adjust, 1},
    {"misScrollUp_ia", misScrollStep_ia, -1},
    {"misScrollUp_camp", misScrollStep_camp, -1},
    {"misScrollUp", misScrollStep, -1},
    {"misScrollDown_ia", misScrollStep_ia, 1},
    {"misScrollDown_camp", misScrollStep_camp, 1},
    {"misScrollDown", misScrollStep, 1},
    {"misScroll_ia", misScroll_ia, 1},
    {"misScroll_camp", misScroll_camp, 1},
    {"misScroll", misScroll, 1},
    {"SetCampaign_chooser", SetCampaign_chooser, 1},
    {"Chooser_UP", SetCampaign_chooser, 1},
    {"Chooser_DN", SetCampaign_chooser, -1},
    {"SetMission_camp", SetMission_camp, 1},
    {"SetMission_ia", SetMission_ia, 1},
    {"MissionHoverIn_ia", MissionHoverIn_ia, 1},
    {"MissionHoverIn_camp", MissionHoverIn_camp, 1},
    {"newgame_HoverOut", newgame_HoverOut, 1},
    {"newgame_Start", menuTableNewgameStart, 1},
    {"loadsavedgame", loadsavedgame, 1},
    {"newgame_PreStartJump", newgame_PreStartJump, 1},
    {"SP_changeloadout", SP_changeloadout, 1},
    {"mis_UseDefaultLoadout", mis_UseDefaultLoadout, 1},
    {"initLoadGameSP", initLoadGameSP, 0},
    {"exitLoadGameSP", exitLoadGameSP, 1},
    {"SetLoadGame", SetLoadGame, 1},
    {"loadgame_Start", loadgame_Start, 1},
    {"loadgame_image", loadgame_image, 1},
    {"menus_backloadout", menus_backloadout, 1},
    {"initLoadoutSP", menuLoadoutRoute<0>, 0},
    {"initLoadoutMP", menuLoadoutRoute<1>, 0},
    {"Primary_UP", menuLoadoutRoute<2>, 1},
    {"Primary_DN", menuLoadoutRoute<3>, -1},
    {"Secondary_UP", menuLoadoutRoute<4>, 1},
    {"Secondary_DN", menuLoadoutRoute<5>, -1},
    {"Accessory_UP", menuLoadoutRoute<6>, 1},
    {"Accessory_DN", menuLoadoutRoute<7>, -1},
    {"ShowIcon", menuLoadoutRoute<8>, -1},
    {"UseDefaultLoadout", menuLoadoutRoute<9>, 1},
    {"LOchangecharacter", menuLoadoutRoute<10>, 1},
    {"exitOptions", menuTableOne, 1},
    {"CB_Vidretest", menuTableEmpty, 1},
    {"CB_Resolution", CB_Resolution, 1},
    {"CB_FSAntiAlias", CB_FSAntiAlias, 1},
    {"CB_BitDepth", CB_BitDepth, 1},
    {"CB_Gamma", CB_Gamma, 1},
    {"Gamma_slider", Gamma_slider, 1},
    {"CB_TerrainDetail", CB_TerrainDetail, 1},
    {"CB_ObjectDetail", CB_ObjectDetail, 1},
    {"CB_TextureQuality", CB_TextureQuality, -1},
    {"CB_WaterQuality", CB_WaterQuality, 1},
    {"CB_ShadowQuality", CB_ShadowQuality, 1},
    {"CB_ParticleDensity", CB_ParticleDensity, 1},
    {"MainVol_slider", MainVol_slider, 1},
    {"Main_Volup", Main_Vol, 1},
    {"Main_Voldn", Main_Vol, -1},
    {"FxVol_slider", FxVol_slider, 1},
    {"FxVolup", FxVol, 1},
    {"FxVoldn", FxVol, -1},
    {"MusVol_slider", MusVol_slider, 1},
    {"MusVolup", MusVol, 1},
    {"MusVoldn", MusVol, -1},
    {"DialVol_slider", DialVol_slider, 1},
    {"DialVolup", DialVol, 1},
    {"DialVoldn", DialVol, -1},
    {"RotorVol_slider", RotorVol_slider, 1},
    {"RotorVolup", RotorVol, 1},
    {"RotorVoldn", RotorVol, -1},
    {"wdmsound", wdmsound, 1},
    {"MSense_slider", MSense_slider, 1},
    {"MSense_up", MSense, 1},
    {"MSense_dn", MSense, -1},
    {"init_controls", init_controls, 0},
    {"flightctrl_set", flightctrl_set, 1},
    {"view_set", view_set, 1},
    {"targeting_set", targeting_set, 1},
    {"flight_control", flight_control, 1},
    {"target_device", target_device, 1},
    {"joyforcefeedback", joyforcefeedback, 1},
    {"slip_control", slip_control, 1},
    {"limit_cyclic", limit_cyclic, 1},
    {"rotor_damage", rotor_damage, 1},
    {"difficulty", difficulty, 1},
    {"SMSense_slider", SMSense_slider, 1},
    {"SMSense_up", SMSense, 1},
    {"SMSense_dn", SMSense, -1},
    {"mouseonoff", mouseonoff, 1},
    {"joystickonoff", joystickonoff, 1},
    {"flipmouse", flipmouse, 1},
    {"flipjoystick", flipjoystick, 1},
    {"throttleonoff", throttleonoff, 1},
    {"rudderonoff", rudderonoff, 1},
    {"reverse_throttle", reverse_throttle, 1},
    {"reverse_rudder", reverse_rudder, 1},
    {"mix_fantail", mix_fantail, 1},
    {"hat_switch", hat_switch, 1},
    {"altaslagl", altaslagl, 1},
    {"altlckonoff", altlckonoff, 1},
    {"target_friendlies", target_friendlies, 1},
    {"playcredits", playcredits, 1},
    {"playcreditsnow", playcreditsnow, 1},
    {"playintro", playintro, 1},
    {"play_bink_now", play_bink_now, 1},
    {"initkeyremap", initkeyremap, 0},
    {"select_control", select_control, 1},
    {"Input_remap", Input_remap, 1},
    {"keylist_scroll", keylist_scroll, 1},
    {"Key_listUP", Key_listStep, -1},
    {"Key_listDOWN", Key_listStep, 1},
    {"Key_default", Key_default, 1},
    {"pumpctrlremap", pumpctrlremap, 0},
    {"Input_remapKM", Input_remap, 4},
    {"Input_remapMB", Input_remap, 5},
    {"Input_remapJB", Input_remap, 6},
    {"Input_remapJBO", Input_remap, 7},
    {"Input_remapJAX", Input_remap, 8},
    {"Maplist_scroll", Maplist_scroll, 1},
    {"Map_listUP", Map_listStep, 1},
    {"Map_listDOWN", Map_listStep, -1},
    {"menus_Backmp", menus_Backmp, 1},
    {"mp_joingame", mp_joingame, 1},
    {"select_team", select_team, 1},
    {"connecttype", connecttype, 1},
    {"searchgames", searchgames, 1},
    {"joingame_slct", joingame_slct, 1},
    {"pumpmpgamesearch", pumpmpgamesearch, 0},
    {"hostgame_inc_BulletSprd", hostgame_inc_BulletSprd, 16},
    {"starthosting", starthosting, 1},
    {"hostgame_SelMisson", hostgame_SelMisson, 1},
    {"set_delay", set_delay, 1},
    {"set_replay", set_replay, 1},
    {"hostgame_OptionTab", hostgame_OptionTab, 1},
    {"hostgame_inc_players", hostgame_inc_players, 1},
    {"hostgame_inc_time", hostgame_inc_BulletSprd, 2},
    {"hostgame_inc_score", hostgame_inc_BulletSprd, 3},
    {"hostgame_inc_ff", hostgame_inc_BulletSprd, 4},
    {"hostgame_inc_ft", hostgame_inc_BulletSprd, 5},
    {"hostgame_inc_ct", hostgame_inc_BulletSprd, 6},
    {"hostgame_inc_warn", hostgame_inc_BulletSprd, 7},
    {"hostgame_inc_lives", hostgame_inc_BulletSprd, 8},
    {"hostgame_ff_kills", hostgame_inc_BulletSprd, 9},
    {"hostgame_tracers", hostgame_inc_BulletSprd, 10},
    {"hostgame_clayff", hostgame_inc_BulletSprd, 11},
    {"hostgame_autorange", hostgame_inc_BulletSprd, 12},
    {"hostgame_respawn", hostgame_inc_BulletSprd, 16},
    {"hostgame_internet_speed", hostgame_internet_speed, 1},
    {"hostgame_connect_mode", menuTableEmpty, 1},
    {"hostgame_lk_login", hostgame_lk_login, 1},
    {"hostgame_skins", hostgame_skins, 1},
    {"hostsrvplay", hostsrvplay, 1},
    {"mpgame_scroll", mpgame_scroll, 1},
    {"hostslcttype_up", hostslcttype, 1},
    {"hostslcttype_dn", hostslcttype, -1},
    {"hostgame_diff", hostgame_diff, 1},
    {"ScrollListUp", ScrollListStep, -1},
    {"ScrollListDown", ScrollListStep, 1},
    {"hostgame_weapavail", hostgame_weapavail, 1},
    {"hostgame_weap_scroll", hostgame_weap_scroll, 1},
    {"hostgame_WeapUp", hostgame_WeapStep, -1},
    {"hostgame_WeapDn", hostgame_WeapStep, 1},
    {"inithostgame", inithostgame, 0},
    {"uninitmp", uninitmp, 0},
    {"initmp", initmp, 0},
    {"initibrowse", initibrowse, 0},
    {"uninitibrowse", uninitibrowse, 0},
    {"browser", menuTableEmpty, 1},
    {"pchange_screen", pchange_screen, 1},
    {"player_changescreen", pchange_screen, 1},
    {"initChangePlayer", initChangePlayer, 0},
    {"uninitChangePlayer", menuTableEmpty, 0},
    {"change_player", change_player, 1},
    {"delete_player", delete_player, 1},
    {"changeface", changeface, 1},
    {"changecharacter", changecharacter, 1},
    {"autoreload", autoreload, 1},
    {"autocry", autocry, 1},
    {"changeloadout", changeloadout, 1},
    {"credits_pump", menuTableEmpty, 0},
    {"credits_init", credits_init, 0},
    {"credits_back", credits_back, 1},
    {"credits_render", credits_render, 1},
    {"render_3di", menuTableEmpty, 0},
    {"init_3di", menuTableEmpty, 0},
    {"uninit_3di", menuTableEmpty, 0},
    {"wd_cancel", wd_accept, 1},
    {"wd_accept", wd_accept, 2},
    {"wd_frag_grenade", wd_grenade, 1},
    {"wd_flashbang_grenade", wd_grenade, 2},
    {"wd_smoke_grenade", wd_grenade, 3},
    {"wd_cs_grenade", wd_grenade, 4},
    {"wd_primary_wep_change", wd_weapon_change, 1},
    {"wd_secondary_wep_change", wd_weapon_change, 2},
    {"wd_accessory_wep_change", wd_weapon_change, 3},
    {"wd_charactertypechange", wd_charactertypechange, 1},
    {"render_wep", render_wep, 0},
    {"", nullptr, 0},
};

}  // namespace

// The table has static storage, so the pointer stays valid for the whole run and must not be
// freed. No length comes with it; the empty name marks the end, at index kMenuCallbackCount.
const MenuCallbackEntry* menu_CallbackTable() { return kMenuCallbackTable; }

namespace {

// The weapon picture ("render_wep") has no drawing of its own: each of its callbacks traces the
// name the image binds it by and draws nothing.
int32_t menuPendingImageRender(int32_t, int32_t, uint32_t, MenuImage* image, const int32_t*, uint32_t) {
    // The name is read from the image's renderCb, so the trace shows what the menu asked for; a
    // null image is traced as a question mark. The other arguments are ignored.
    menu_Trace("menu image callback %s has no drawing", image ? image->renderCb : "?");
    return 0;
}
int32_t menuPendingImageInit(MenuImage* image, const char*, int32_t, char**) {
    // Same pattern with the image's initCb. The argument list is not read and nothing is set up,
    // so the uninit counterpart has nothing to release.
    menu_Trace("menu image callback %s has no drawing", image ? image->initCb : "?");
    return 0;
}
int32_t menuPendingImageUninit(MenuImage* image) {
    // Reads uninitCb, so each of the three traces names the binding for its own stage.
    menu_Trace("menu image callback %s has no drawing", image ? image->uninitCb : "?");
    return 0;
}

// The three 3di rows repeat the same functions under each name, so finding an image by any one of
// its callback names yields the complete set. The element table binds those three names to
// menuTableEmpty, so the real work hangs on this table. The render_wep row gives no fifth member,
// which therefore takes its default. The array is sized by its rows, so no count needs adjusting,
// but the empty name must stay last.
const MenuImageCallbackEntry kMenuImageCallbackTable[] = {
    {"render_3di", render_3di, init_3di, uninit_3di, menu3d_ImageStill},
    {"init_3di", render_3di, init_3di, uninit_3di, menu3d_ImageStill},
    {"uninit_3di", render_3di, init_3di, uninit_3di, menu3d_ImageStill},
    {"render_wep", menuPendingImageRender, menuPendingImageInit, menuPendingImageUninit},
    {"", nullptr, nullptr, nullptr},
};

}  // namespace

// As with menu_CallbackTable, the caller gets a lasting pointer without a length and has to stop
// at the empty name.
const MenuImageCallbackEntry* menu_ImageCallbackTable() { return kMenuImageCallbackTable; }
