/*
 * Answers attribute and seat queries about people, counts weapon changes, and keeps three trigger
 * values for each slot of the people array. The trigger calls find their row through personIndex.
 */
#include "character/combat.h"

#include "character/player.h"
#include "multiplayer/server.h"
#include "world/dcb.h"

namespace {
int32_t g_triggers[DCB_PEOPLE][3];

int32_t personIndex(const DCB* c) {
    // A null pointer, an unallocated array or an address outside the people gives -1; setters then
    // do nothing and the getter answers 0.
    if (!c || !dcb_Arrays.people || c < dcb_Arrays.people || c >= dcb_Arrays.people + DCB_PEOPLE) return -1;
    return static_cast<int32_t>(c - dcb_Arrays.people);
}
}  // namespace

bool charattr_HasFlagOf(const DCB* person, int32_t flag) {
    if (!person) return false;
    return charattr_HasFlag(person == player_State.object ? server_LocalCharClass : person->player_index, flag);
}

void player_SetAnimTrigger(DCB* character, int32_t which, int32_t value) {
    const int32_t i = personIndex(character);
    if (i >= 0 && which >= 0 && which < 3) g_triggers[i][which] = value;
}

int32_t player_GetAnimTrigger(const DCB* character, int32_t which) {
    const int32_t i = personIndex(character);
    return i >= 0 && which >= 0 && which < 3 ? g_triggers[i][which] : 0;
}

bool player_MansGun() { return player_State.object && player_State.object->riding; }

void player_WeaponChanged() { ++player_State.combatRecord.weaponChanges; }
