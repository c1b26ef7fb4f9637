// The in-game loadout screen ("kqvovrly.mnu"): the character type, a primary, a secondary, an
// accessory and up to three grenade kinds with their counts, from the weapons the type may carry and
// the game makes available. Accepting sends the choice to the server (message 47) in a networked
// game, or applies it to the local player at once.
#include "frontend/wdloadout.h"

#include <cstring>

#include "character/cmd.h"
#include "character/player.h"
#include "client/client_send.h"
#include "client/client_session.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "frontend/fe_frame.h"
#include "frontend/fe_premenu.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "net/netmode.h"
#include "net/netsvc.h"
#include "server/server.h"
#include "server/server_handlers.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/dcb.h"
#include "world/local_person.h"

// Fills one shared state with the weapons a character type may take, lets menu callbacks step
// through them, and turns the result into a packed name list and a ten-byte request. Opening sets
// the character type first, because building the lists derives the class mask from it. The
// steppers then change positions and counts in that state and rewrite the texts bound to the menu.
// Accepting packs the names before it either sends the request or rebuilds the local slots from
// them. A per-frame check can also close the screen without a choice.
WdState wd_State;

namespace {

// A flag on the local person: while it is set, weapons of availability 2 are listed too, and
// render_wep leaves the screen open.
constexpr uint32_t kWdArmoryFlag = 0x1000000;
// Weapons with this flag are listed only when the gateway's idOverridden is not zero.
constexpr uint32_t kWdRestrictedWeapon = 0x4000;

const char* const kWdGrenadeLabels[3] = {"TXTWD_GRENADE1LABEL", "TXTWD_GRENADE2LABEL", "TXTWD_GRENADE3LABEL"};
const char* const kWdGrenadeCounts[3] = {"TXTWD_GRENADE1COUNT", "TXTWD_GRENADE2COUNT", "TXTWD_GRENADE3COUNT"};

MenuButton* wdButton(void* element) { return menu_AsButton(element); }

const char* wdDisplayName(const WeaponDef* d) { return d && d->loadoutMenuText ? d->loadoutMenuText : ""; }

// Without a local person this is false, so weapons of availability 2 stay off the lists.
bool wdArmory() {
    const DCB* o = localperson_State.object;
    return o && (o->flags & kWdArmoryFlag);
}

// Dims a row of controls: its texts get colour index 3 and its buttons are disabled, or back.
void wdShowRow(bool shown, std::initializer_list<const char*> texts, std::initializer_list<const char*> buttons) {
    for (const char* t : texts) menu_SetTextColour(t, shown ? 0 : 3);
    for (const char* b : buttons)
        if (MenuButton* button = menu_FindButton(b)) button->state = shown ? 0 : 3;
}

// A kind with an empty list keeps its text: its list entry is zeroed, and looking that up would
// show weapon 0, which nobody chose.
void wdWriteWeaponTexts() {
    WdState& s = wd_State;
    // Lists are in kind order: accessory 0, primary 1, secondary 2; the texts in screen order.
    const int32_t kinds[3] = {WD_PRIMARY, WD_SECONDARY, WD_ACCESSORY};
    // i is the row on the screen and k the kind, which differ: row 0 reads lists[1], the
    // primaries, and writes weaponText[0].
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t k = kinds[i];
        if (s.counts[k] > 0)
            str_Copy(s.weaponText[i], sizeof s.weaponText[i], wdDisplayName(wpn_GetDef(s.lists[k][s.chosen[k]])));
    }
}

void wdWriteCounts() {
    WdState& s = wd_State;
    for (int32_t g = 0; g < 3; ++g)
        str_Format(s.grenadeCountText[g], sizeof s.grenadeCountText[g], "%d", s.grenadeCount[g]);
}

}  // namespace

void wd_Reset() { wd_State = WdState{}; }

// The mask is tested for a shared bit, so a mask of 2 admits a weapon whose classFilter is 6 and
// refuses one whose filter is 5. With all bits set, a filter of 0 is still refused.
uint32_t wd_ClassMask(int32_t type) { return type >= 1 && type <= 4 ? 0xFFFFFFFFu : client_LoadoutClassMask(type); }

// Runs on opening and again after each change of type, so it starts from nothing: earlier picks
// are dropped and grenade counts return to their maximum. characterType must be set before the
// call.
void wd_BuildLists() {
    WdState& s = wd_State;
    menu_BindTextField("TXTWD_PRIMARY", s.weaponText[0], sizeof s.weaponText[0], nullptr, nullptr);
    menu_BindTextField("TXTWD_SECONDARY", s.weaponText[1], sizeof s.weaponText[1], nullptr, nullptr);
    menu_BindTextField("TXTWD_ACCESSORY", s.weaponText[2], sizeof s.weaponText[2], nullptr, nullptr);
    for (int32_t g = 0; g < 3; ++g) {
        menu_BindTextField(kWdGrenadeLabels[g], s.grenadeLabel[g], 8, nullptr, nullptr);
        menu_BindTextField(kWdGrenadeCounts[g], s.grenadeCountText[g], 8, nullptr, nullptr);
    }
    std::memset(s.lists, 0, sizeof s.lists);
    std::memset(s.counts, 0, sizeof s.counts);
    // Zero is both the first list position and the mark for a kind without a pick, which the
    // search through the player's weapons tests below.
    std::memset(s.chosen, 0, sizeof s.chosen);
    s.classMask = wd_ClassMask(s.characterType);
    const bool armory = wdArmory();
    const bool admitted = netsvc_State.gateway.idOverridden != 0;
    for (int32_t i = 0; i < kWdWeapons; ++i) {
        const WeaponDef* d = wpn_GetDef(i);
        if (!d || !d->loadoutMenuText || !d->loadoutMenuText[0] || !(d->classFilter & s.classMask)) continue;
        const int32_t avail = server_WeaponAvailability(i);
        // Availability 1 is enough by itself, 2 needs the armory flag, and other values keep the
        // weapon out.
        if (!(avail == 1 || (avail == 2 && armory))) continue;
        if ((d->flags & kWdRestrictedWeapon) && !admitted) continue;
        const int32_t kind = d->weaponClass;
        // The class is used directly as an index into the four lists, so a value outside 0 to 3
        // must be dropped here.
        if (kind < 0 || kind > 3) continue;
        if (kind == WD_GRENADE && s.counts[kind] >= 3) continue;  // the screen has three grenade slots
        // Weapons are appended in table order, so a list position is not a weapon index: with
        // weapons 7 and 12 accepted, position 1 holds 12.
        s.lists[kind][s.counts[kind]++] = i;
    }
    // The first weapon of each kind in the player's current list is the initial choice.
    for (const WeaponListEntry& e : player_State.local.weaponList) {
        if (!e.inUse) continue;
        const int32_t index = wpn_FindIndexByName(e.name);
        const WeaponDef* d = index >= 0 ? wpn_GetDef(index) : nullptr;
        // chosen has three entries, so grenades (class 3) must not get past this test.
        if (!d || d->weaponClass < 0 || d->weaponClass > 2 || s.chosen[d->weaponClass] != 0) continue;
        // A carried weapon that the lists do not offer matches nothing, and the choice stays at
        // position 0.
        for (int32_t p = 0; p < s.counts[d->weaponClass]; ++p)
            if (s.lists[d->weaponClass][p] == index) s.chosen[d->weaponClass] = p;
    }
    wdWriteWeaponTexts();
    for (int32_t g = 0; g < 3; ++g) {
        if (g < s.counts[WD_GRENADE]) {
            const WeaponDef* d = wpn_GetDef(s.lists[WD_GRENADE][g]);
            str_Copy(s.grenadeLabel[g], sizeof s.grenadeLabel[g], wdDisplayName(d));
            // The start rounds serve as both the first count and the ceiling, so the stepper can
            // lower the count and restore it but not exceed it.
            s.grenadeMax[g] = s.grenadeCount[g] = wpn_GetStartRounds(d, s.characterType);
        } else {
            s.grenadeLabel[g][0] = '\0';
            // A maximum of 0 also holds an unused slot at 0 if its stepper is called.
            s.grenadeMax[g] = s.grenadeCount[g] = 0;
        }
    }
    wdWriteCounts();
    // Rows light up from the top: with two grenade kinds the first two rows are active and the
    // third is dimmed.
    const int32_t g = s.counts[WD_GRENADE];
    wdShowRow(g >= 1, {"LABEL_GRENADE", kWdGrenadeLabels[0], kWdGrenadeCounts[0]}, {"GRENADE1_UP", "GRENADE1_DN"});
    wdShowRow(g >= 2, {kWdGrenadeLabels[1], kWdGrenadeCounts[1]}, {"GRENADE2_UP", "GRENADE2_DN"});
    wdShowRow(g >= 3, {kWdGrenadeLabels[2], kWdGrenadeCounts[2]}, {"GRENADE3_UP", "GRENADE3_DN"});
    wdShowRow(s.counts[WD_ACCESSORY] > 0, {"LABEL_ACCESSORIES", "TXTWD_ACCESSORY"},
              {"ACCESSORIES_WEP_UP", "ACCESSORIES_WEP_DN"});
}

// Set-up function of the menu. The type comes from the server's class for the local player and
// must be in place before wd_BuildLists reads it.
void wd_Open() {
    WdState& s = wd_State;
    s.open = 1;
    fe_LoadoutOpen = 1;
    s.characterType = server_LocalCharClass;
    if (!server_IsNetworked()) {
        if (MenuButton* b = menu_FindButton("CHARACTERTYPE")) {
            b->state = 3;
            b->picture = nullptr;
        }
        // Static, because a bound field may read the buffer after this function has returned; the
        // texts in wd_BuildLists are likewise bound before they are written.
        static char empty[4] = "";
        menu_BindTextField("LABEL_CHARACTERTYPE", empty, sizeof empty, nullptr, nullptr);
    }
    wd_BuildLists();
}

// Packs the fixed items first, then the three chosen weapons with their companions, then the
// grenades. The result counts each name's closing zero but not the empty name that ends the list.
int32_t wd_BuildWeaponList(char* packed, int32_t capacity) {
    WdState& s = wd_State;
    int32_t at = 0;
    auto add = [&](const char* name) {
        const int32_t n = int32_t(strnlen(name, 32));
        // An empty name would read as the end of the list, so it is skipped. With capacity 600 and
        // 590 bytes used, 8 letters fit (590 + 8 + 2 = 600) and 9 do not; a later, shorter name
        // may still go in.
        if (n == 0 || at + n + 2 > capacity) return;  // the list keeps room for its closing empty name
        std::memcpy(packed + at, name, size_t(n));
        packed[at + n] = '\0';
        at += n + 1;
    };
    std::memset(packed, 0, size_t(capacity));
    add("WPN_KNIFE");
    if (s.characterType == 6 || s.characterType == 10) add("WPN_MEDPACK");
    for (int32_t kind : {WD_PRIMARY, WD_SECONDARY, WD_ACCESSORY}) {
        if (s.counts[kind] == 0) continue;  // an empty list adds nothing
        const int32_t index = s.lists[kind][s.chosen[kind]];
        const WeaponDef* d = wpn_GetDef(index);
        if (!d) continue;
        add(d->name);
        // A weapon brings along the table entries right after it: index 12 with loadoutSubclasses
        // 2 also adds 13 and 14. The bound stops this at the end of the table.
        for (int32_t k = 1; k <= d->loadoutSubclasses && index + k < kWdWeapons; ++k)
            if (const WeaponDef* a = wpn_GetDef(index + k)) add(a->name);
    }
    // Only the presence of a grenade is packed; its amount travels in the request.
    for (int32_t g = 0; g < s.counts[WD_GRENADE]; ++g)
        if (s.grenadeCount[g] > 0)
            if (const WeaponDef* d = wpn_GetDef(s.lists[WD_GRENADE][g])) add(d->name);
    return at;
}

// Bytes 0 to 3 are type, primary, secondary and accessory; each grenade index at 4 + g pairs with
// its count at 7 + g. Unused places are 0, and the weapon indices fit a byte because they are
// below 60.
void wd_Request(uint8_t out[10]) {
    const WdState& s = wd_State;
    auto pick = [&](int32_t kind) { return s.counts[kind] ? uint8_t(s.lists[kind][s.chosen[kind]]) : uint8_t(0); };
    out[0] = uint8_t(s.characterType);
    out[1] = pick(WD_PRIMARY);
    out[2] = pick(WD_SECONDARY);
    out[3] = pick(WD_ACCESSORY);
    for (int32_t g = 0; g < 3; ++g) {
        out[4 + g] = g < s.counts[WD_GRENADE] ? uint8_t(s.lists[WD_GRENADE][g]) : uint8_t(0);
        out[7 + g] = g < s.counts[WD_GRENADE] ? uint8_t(s.grenadeCount[g]) : uint8_t(0);
    }
}

namespace {

void wdClose() {
    fe_CloseIngameMenu();
    wd_State.open = 0;
    fe_LoadoutOpen = 0;
    cmd_FlushInput();
}

}  // namespace

// Value 0 is ignored and leaves the screen open, 2 accepts, and other values just close it.
int32_t wd_accept(void*, int32_t value) {
    WdState& s = wd_State;
    if (value == 0) return 0;
    if (value == 2) {
        s.open = 0;
        fe_LoadoutOpen = 0;
        cmd_FlushInput();
        // Packed before the branch because the local path unpacks this buffer here and
        // wd_ApplyLocalRecord reads it again.
        wd_BuildWeaponList(s.weaponList, sizeof s.weaponList);
        if (player_State.local.block && localperson_State.object)
            wpnslots_Clear(player_State.local.block, localperson_State.object);
        if (server_IsNetworked()) {
            wd_Request(s.request);
            const int32_t items[3] = {s.request[4], s.request[5], s.request[6]};
            const int32_t counts[3] = {s.request[7], s.request[8], s.request[9]};
            // The arguments do not follow the byte order: request[2], the secondary, goes ahead of
            // request[1], the primary.
            client_SendLoadoutChoice(s.request[0], s.request[2], s.request[1], s.request[3], items, counts);
            ++s.requests;
        } else {
            // Must come before wd_ApplyLocalRecord, which loads the local slots from this list
            // when they are separate from the server's.
            profile_UnpackWeaponNames(player_State.local.weaponList, s.weaponList, sizeof s.weaponList);
            // The size is the destination's, so options.loadout must not grow beyond the 600 bytes
            // of weaponList.
            std::memcpy(premenu_State.options.loadout, s.weaponList, sizeof premenu_State.options.loadout);
            wd_Request(s.request);
            s.recordApplies += wd_ApplyLocalRecord(s.request);
            ++s.localApplies;
        }
    }
    wdClose();
    return 1;
}

int32_t wd_grenade(void* element, int32_t value) {
    WdState& s = wd_State;
    MenuButton* b = wdButton(element);
    if (value >= 1 && value <= 3 && b) {
        const int32_t g = value - 1;
        const int64_t c = int64_t(s.grenadeCount[g]) + util_ReadInt(b->param1).value;
        // The step comes from the button's param1 and the count is held at its limits instead of
        // wrapping: 2 plus 2 with a maximum of 3 gives 3.
        s.grenadeCount[g] = c < 0 ? 0 : c > s.grenadeMax[g] ? s.grenadeMax[g] : int32_t(c);
    }
    // A fourth slot does not exist on the screen: its stepper changes nothing.
    if (value != 4) wdWriteCounts();
    return 0;
}

int32_t wd_weapon_change(void* element, int32_t value) {
    WdState& s = wd_State;
    MenuButton* b = wdButton(element);
    const int32_t kind = value == 1 ? WD_PRIMARY : value == 2 ? WD_SECONDARY : value == 3 ? WD_ACCESSORY : -1;
    if (kind >= 0 && b && s.counts[kind] > 0) {
        const int64_t c = int64_t(s.chosen[kind]) + util_ReadInt(b->param1).value;
        // Unlike the grenade counts this wraps: among three weapons, position 2 plus 1 gives 0,
        // and 0 minus 1 gives 2. A larger step past an end also lands on the opposite end.
        s.chosen[kind] = c < 0 ? s.counts[kind] - 1 : c >= s.counts[kind] ? 0 : int32_t(c);
    }
    wdWriteWeaponTexts();
    return 0;
}

int32_t wd_charactertypechange(void* element, int32_t value) {
    WdState& s = wd_State;
    if (value != 0) {
        ++s.characterType;
        // Cycles through 5 to 8: type 8 becomes 9 and falls back to 5, and so does a start outside
        // the range, such as 2.
        if (s.characterType > 8 || s.characterType < 5) s.characterType = 5;
        wd_BuildLists();
    }
    // Also runs for value 0, which lets the menu read the current type without changing it.
    if (MenuButton* b = wdButton(element)) b->value = s.characterType;
    return s.characterType;
}

int32_t render_wep(void*, int32_t) {
    const DCB* o = localperson_State.object;
    // Closes the screen once the person has lost the armory flag and the start delay has run out;
    // without a local person it stays open.
    if (wd_State.open && o && !(o->flags & kWdArmoryFlag) && client_GetStartDelay() == 0) wdClose();
    return 0;
}
