/*
 * Carries out, on the client, actions the host relays: effects, sounds, door movement, voice cues
 * and changes to a person's weapons. A handler that uses its payload first reads it into a wire
 * struct and refuses a short one; where an object is required, a bad index is refused as well. The
 * message is then counted, and the world is touched only after that. What lasts between messages
 * is in clientrelay_State, where client_SetPlacementToken must store a token before
 * client_OnPlacedReply can match it.
 */
#include "client/client_relay.h"

#include <cstdio>

#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_objects.h"
#include "engine/bytes.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "weapons/ammopool.h"
#include "weapons/wpnslots.h"
#include "wire/mpwire_relay.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/world_state.h"

ClientRelayState clientrelay_State;

void clientrelay_Reset() {
    // The hooks survive a reset. The slot is set to -1 afterwards because clearing alone would
    // leave 0, not the "none" value.
    const ClientRelayHooks hooks = clientrelay_State.hooks;
    clientrelay_State = ClientRelayState{};
    clientrelay_State.placementSlot = -1;
    clientrelay_State.hooks = hooks;
}

namespace {

constexpr int32_t kCrlFullOpen = 0x10000;
constexpr int32_t kCrlOtherReload = 80;
constexpr int32_t kCrlCueActionBase = 20;
constexpr int32_t kCrlHealFlash = 255;

bool crl_InGame() { return client_State.notInGame == 0; }

// A person with a definition by 0-based people index; null otherwise.
DCB* crl_Person(int32_t index) {
    DCB* o = index >= 0 && index < DCB_PEOPLE ? client_ObjectAt(index) : nullptr;
    return o && o->def_index != 0 ? o : nullptr;
}

// The slot of the animated element `element` (1-based) of a door object; -1 when the object has no
// such element or its first element slot does not hold it.
int32_t crl_ElementSlot(const DCB* o, int32_t element) {
    if (!o || !o->def || !(o->def->attributes & ITEMATTR_DOOR)) return -1;
    if (element < 1 || element > o->def->kind.doors.numDoors) return -1;
    // The doors of one object are looked up in consecutive slots: with the first at 10, element 3
    // is at 10 + 3 - 1 = 12. The 64-bit sum cannot overflow before the range test.
    const int64_t slot = int64_t(o->class_state.words[kDoorSlotWord]) + element - 1;
    if (slot < 0 || slot >= world_State.animElementCount) return -1;
    // The slot can belong to another object, for instance when slots ran out while this object's
    // doors were made, so the owner is compared.
    return world_State.animElements[slot].object == o ? int32_t(slot) : -1;
}

}  // namespace

// Holds one pending placement: a second call replaces the first, and token 0 means nothing is
// pending.
void client_SetPlacementToken(int32_t token, int32_t slot) {
    clientrelay_State.placementToken = token;
    clientrelay_State.placementSlot = slot;
}

// Bank A is searched first; bank B is tried when A is absent or lacks the name. Null for an empty
// name or when neither has it.
SndTrigSet* client_FindWorldSound(const char* name) {
    if (!name || !name[0]) return nullptr;
    SndTrigSet* set = wsnd_BankA() ? sndtrig_FindSet(name, wsnd_BankA()) : nullptr;
    return set || !wsnd_BankB() ? set : sndtrig_FindSet(name, wsnd_BankB());
}

void client_MakeDoorElements(DCB* o) {
    if (!o || !o->def || !(o->def->attributes & ITEMATTR_DOOR)) return;
    bool first = true;
    for (int32_t door = 1; door <= o->def->kind.doors.numDoors; ++door) {
        const int32_t n = itemdef_AllocElementSlot();
        // When the slots run out, the doors already made stay and the rest get no element.
        if (n < 0) break;
        // Just the first slot is stored. crl_ElementSlot reaches the others by adding to it, which
        // relies on the allocations in this loop being consecutive.
        if (first) o->class_state.words[kDoorSlotWord] = n;
        first = false;
        // Door 3 is tested with bit 2, mask 4. The mask has 32 bits, so a door past 32 starts
        // closed, and the test also keeps the shift in range.
        const bool open = door <= 32 && (o->broken_parts & (1u << (door - 1)));
        world_PutAnimElement(n, AnimElement{open ? 2 : 0, open ? kCrlFullOpen : 0, o->def->kind.doors.openRate,
                                            static_cast<int32_t>(o->def->kind.doors.maxAngle), o, door});
    }
}

void client_OnEffect(void*, const uint8_t* p, int n) {
    WireEffect m{};
    if (wire_ReadEffect(p, n, &m) != 0) return client_RefuseMessage(0x23, "shorter than its layout");
    client_CountMessage(0x23);
    // A host counts the message but plays nothing.
    if (server_IsHost()) return;
    ++clientrelay_State.effects;
    // Particle numbers start at 1. One out of range skips the particle, while the sound below
    // still plays.
    if (m.particle > 0 && m.particle <= pfx_HandleCount()) pfx_SpawnAt(nullptr, nullptr, m.pos, m.particle);
    if (SndTrigSet* set = client_FindWorldSound(m.sound)) wsnd_PlayAt(set, m.pos);
}

void client_OnSoundEvent(void*, const uint8_t* p, int n) {
    WireSoundEvent m{};
    if (wire_ReadSoundEvent(p, n, &m) != 0) return client_RefuseMessage(0x31, "shorter than its layout");
    client_CountMessage(0x31);
    SndTrigSet* set = crl_InGame() ? client_FindWorldSound(m.name) : nullptr;
    if (!set) return;
    ++clientrelay_State.sounds;
    if (m.kind == 0) {
        wsnd_Play2D(set);
    } else if (m.kind == 1) {
        // The sound system may follow its source while it plays: the scratch source outlives the call.
        static DCB g_crlSoundSource;
        g_crlSoundSource = DCB{};
        for (int a = 0; a < 3; ++a)
            g_crlSoundSource.pos[a] = static_cast<int32_t>(static_cast<uint32_t>(m.pos[a]) << 16);
        wsnd_PlayFrom(set, g_crlSoundSource.pos, &g_crlSoundSource);
    }
}

void client_OnPartState(void*, const uint8_t* p, int n) {
    WirePartState m{};
    if (wire_ReadPartState(p, n, &m) != 0) return client_RefuseMessage(0x34, "shorter than its layout");
    DCB* o = client_ObjectAt(m.index);
    if (!o) return client_RefuseMessage(0x34, "an object index outside the arrays");
    client_CountMessage(0x34);
    const int32_t slot = crl_ElementSlot(o, m.element);
    // An object without that door element is not an error: the message stays counted and nothing
    // changes.
    if (slot < 0) return;
    const int32_t position = world_State.animElements[slot].position;
    // State 0 puts the element at 0 and state 2 at fully open; any other state keeps the position
    // it has reached.
    world_SetAnimElementState(slot, m.state, m.state == 0 ? 0 : m.state == 2 ? kCrlFullOpen : position);
}

// The payload is not read and no health changes here; the flash, the healed mark and the sound are
// the whole effect.
void client_OnMedicKit(void*, const uint8_t*, int) {
    client_CountMessage(0x37);
    DCB* local = localperson_State.object;
    if (!local) return;
    clientrelay_State.healFlash = kCrlHealFlash;
    clientrelay_State.healed = 1;
    if (SndTrigSet* set = client_FindWorldSound("MEDIC_KIT_USE")) wsnd_PlayAt(set, local->pos);
}

void client_OnVoiceCue(void*, const uint8_t* p, int n) {
    WireVoiceCue m{};
    if (wire_ReadVoiceCue(p, n, &m) != 0) return client_RefuseMessage(0x29, "shorter than its layout");
    client_CountMessage(0x29);
    DCB* o = crl_InGame() ? crl_Person(m.person) : nullptr;
    if (!o) return;
    // Cue 3 becomes action 23 and, below, the sound name EMO3.
    const int32_t action = m.cue + kCrlCueActionBase;
    // The person acts the cue when its animation map has an action of its own for it; the order's
    // wait starts over so the cue plays at once.
    if (o->anim && o->anim->slots && o->anim->slots[action] != o->anim->slots[0]) {
        o->orders = action;
        o->wait_passes = 0;
    }
    char name[16];
    std::snprintf(name, sizeof name, "EMO%i", m.cue);
    SndTrigSet* set = client_FindWorldSound(name);
    if (set && clientrelay_State.hooks.speech) clientrelay_State.hooks.speech(set, o);
    ++clientrelay_State.cues;
}

void client_OnPickUpWeapon(void*, const uint8_t* p, int n) {
    WirePickUp m{};
    if (wire_ReadPickUp(p, n, &m) != 0) return client_RefuseMessage(0x32, "shorter than its layout");
    // Checked against the people first, because client_ObjectAt also accepts items, decorations
    // and markers.
    DCB* person = m.person >= 0 && m.person < DCB_PEOPLE ? client_ObjectAt(m.person) : nullptr;
    DCB* item = client_ObjectAt(m.object);
    if (!person || !item) return client_RefuseMessage(0x32, "an object index outside the arrays");
    client_CountMessage(0x32);
    // Only the local person takes it, alive, and only an item nobody holds (player_PickUpWeapon
    // checks both, adds the weapon, answers 0x19 and makes the slot current).
    if (person == localperson_State.object && item->def_index != 0) player_PickUpWeapon(person, item);
}

void client_OnDropWeapon(void*, const uint8_t* p, int n) {
    int32_t index = -1;
    if (wire_ReadDropWeapon(p, n, &index) != 0) return client_RefuseMessage(0x33, "shorter than its layout");
    DCB* o = crl_Person(index);
    if (!o) return client_RefuseMessage(0x33, "a person index outside the people");
    client_CountMessage(0x33);
    // Both flags are needed; otherwise the message is counted and the person keeps the weapon.
    if ((o->flags & DCB_PLAYER_SLOT) && (o->flags & DCB_DESTROYED)) player_DropWeapon(o);
}

void client_OnPlacedReply(void*, const uint8_t* p, int n) {
    WirePlacedReply m{};
    if (wire_ReadPlacedReply(p, n, &m) != 0) return client_RefuseMessage(0x35, "shorter than its layout");
    client_CountMessage(0x35);
    ClientRelayState& s = clientrelay_State;
    // A zero token is turned away first, since it would equal the cleared state. A repeated reply
    // fails here too, because the token is cleared below.
    if (m.token == 0 || m.token != s.placementToken) return;
    // The slot comes from the reply, not from placementSlot. The pending placement ends even when
    // that slot is missing or has no definition.
    if (InventorySlot* slot = player_Slot(m.slot); slot && slot->def) player_ApplySlot(slot);
    s.placementToken = 0;
    s.placementSlot = -1;
}

void client_OnReload(void*, const uint8_t* p, int n) {
    WireReload m{};
    if (wire_ReadReload(p, n, &m) != 0) return client_RefuseMessage(0x46, "shorter than its layout");
    DCB* o = crl_Person(m.person);
    if (!o) return client_RefuseMessage(0x46, "a person index outside the people");
    client_CountMessage(0x46);
    // The local person reloads the clip the message names. Another person just gets the inventory
    // countdown set to 80, and one without an inventory is left alone.
    if (o == localperson_State.object) wpn_ReloadClip(o, m.clip);
    else if (o->inventory) o->inventory->countdown = kCrlOtherReload;
}
