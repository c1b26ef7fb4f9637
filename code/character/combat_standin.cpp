#include "character/combat.h"

#include "character/player.h"
#include "multiplayer/server.h"
#include "world/dcb.h"

int32_t player_ViewMode = 0;
int32_t player_SecondViewFlag = 0;
CombatRecord player_CombatRecord{};

namespace {
int32_t g_triggers[DCB_PEOPLE][3];

int32_t personIndex(const DCB* c) {
    if (!c || !dcb_Arrays.people || c < dcb_Arrays.people || c >= dcb_Arrays.people + DCB_PEOPLE) return -1;
    return static_cast<int32_t>(c - dcb_Arrays.people);
}
}  // namespace

bool charattr_HasFlagOf(const DCB* person, int32_t flag) {
    if (!person) return false;
    return charattr_HasFlag(person == player_Object ? server_LocalCharClass : person->player_index, flag);
}

void player_SetAnimTrigger(DCB* character, int32_t which, int32_t value) {
    const int32_t i = personIndex(character);
    if (i >= 0 && which >= 0 && which < 3) g_triggers[i][which] = value;
}

int32_t player_GetAnimTrigger(const DCB* character, int32_t which) {
    const int32_t i = personIndex(character);
    return i >= 0 && which >= 0 && which < 3 ? g_triggers[i][which] : 0;
}

bool player_MansGun() { return player_Object && player_Object->riding; }

void player_WeaponChanged() { ++player_CombatRecord.weaponChanges; }
