/*
 * Applies the server's object messages to the client's block of DCB records: creation, full state,
 * removal, death, relayed shots and respawn. Handlers that parse their own payload check its
 * indices before they write, so a refused message changes no record. Creation clears a slot, binds
 * an item definition, copies the fields over it, sets the live flag and raises the array's count.
 * Slots share one 0-based numbering across people, items, decorations and markers, while
 * references inside records are 1-based with 0 for none. On a host, removals, single kills and
 * relayed rounds are counted but not applied.
 */
#include "client/client_objects.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "character/cmdact.h"
#include "character/combat.h"
#include "character/console.h"
#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_relay.h"
#include "client/client_roster.h"
#include "client/client_send.h"
#include "client/fire.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/containers.h"
#include "engine/math.h"
#include "engine/util.h"
#include "engine/wsnd.h"
#include "net/netmode.h"
#include "particles/pfx.h"
#include "server/objnet_event.h"
#include "server/player_record.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/loadout.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "weapons/wpnstate.h"
#include "wire/mpwire.h"
#include "world/action.h"
#include "world/animmap.h"
#include "world/dcb.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/volume.h"

ClientObjectsState clientobj_State;

void clientobj_Reset() { clientobj_State = ClientObjectsState{}; }

namespace {

// Boundaries of the whole-block numbering: people come first, from 0. They must keep the array
// order that client_ObjectAt relies on when it resolves any index from the people.
constexpr int32_t kCobItemsFirst = DCB_PEOPLE;
constexpr int32_t kCobDecorationsFirst = DCB_PEOPLE + DCB_ITEMS;
constexpr int32_t kCobMarkersFirst = DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS;
constexpr int32_t kCobObjectsEnd = kCobMarkersFirst + DCB_MARKERS;
constexpr uint32_t kCobChatColour = 0xFFFFFFFF;
constexpr int32_t kCobChatTicks = 930;
// The attack counters a relayed discharge of an own slot starts (the weapon's attack pose 1 or 2).
constexpr int32_t kCobFirstAttackCount = 40;
constexpr int32_t kCobSecondAttackCount = 8;
// A respawned person's weapon when its weapon-name list is empty.
constexpr const char* kCobDefaultWeapon = "WPN_CAR15AUTO";

// The stage only moves forward: with loadStage at 4, a later item message asking for 3 leaves it
// at 4.
void cob_RaiseStage(int32_t stage) {
    if (client_State.loadStage < stage) client_State.loadStage = stage;
}

void cob_Raise(int32_t* count, int32_t to) {
    if (*count < to) *count = to;
}

// Raises the high-water count of the array that holds the 0-based whole-block index.
void cob_RaiseFor(int32_t index) {
    // A count is one past the highest slot filled: item slot 3 has index DCB_PEOPLE + 3 and raises
    // itemCount to at least 4. Filling a lower slot later changes nothing.
    if (index < kCobItemsFirst) cob_Raise(&dcb_Arrays.peopleCount, index + 1);
    else if (index < kCobDecorationsFirst) cob_Raise(&dcb_Arrays.itemCount, index - kCobItemsFirst + 1);
    else if (index < kCobMarkersFirst) cob_Raise(&dcb_Arrays.decorationCount, index - kCobDecorationsFirst + 1);
    else cob_Raise(&dcb_Arrays.markerCount, index - kCobMarkersFirst + 1);
}

// A 1-based reference to a slot of the block below `limit` (0 none): true when in range.
bool cob_RefOk(uint32_t oneBased, int32_t limit) { return oneBased <= static_cast<uint32_t>(limit); }
// Reference 1 gives slot 0, and 0 gives null. The slot may still be empty when the pointer is
// taken, so a non-null result does not mean the object has arrived.
DCB* cob_Ref(uint32_t oneBased) { return oneBased ? client_ObjectAt(static_cast<int32_t>(oneBased) - 1) : nullptr; }

// Restores an angle sent as its upper 16 bits: 0x4000 becomes 0x40000000. The shift is done
// unsigned so that a negative value is not shifted as a signed one.
int32_t cob_AngleFromHigh(int32_t high) { return static_cast<int32_t>(static_cast<uint32_t>(high) << 16); }

// Releases whatever the slot held and leaves it a cleared record.
// A slot the server fills again: whatever it held is deleted first, a person extension (and its
// brain) even when its item id named no definition.
void cob_Clear(DCB* o) {
    if (o->def_index != 0 || o->person_ext) dcb_Delete(o);
    *o = DCB{};
    // Has to follow the reset, which would overwrite it. Messages that carry no owner, such as
    // items and markers, leave the slot at 255.
    o->owner_slot = 255;
}

// Binds the definition of an item id (an unknown id gives definition 0); copies its functions.
void cob_Bind(DCB* o, int32_t itemId, bool functions) {
    // The index is stored before the bind call, and o->def may still be null afterwards; the later
    // steps test it before using it.
    o->def_index = itemdef_FindById(itemId);
    itemdef_BindToObject(o);
    if (!o->def) return;
    // With `functions` set, the definition's pointers are copied even when null. Without it, a
    // null in the definition leaves the function the object already has.
    if (functions || o->def->event) o->event = o->def->event;
    if (functions || o->def->think) o->think = o->def->think;
    if (functions || o->def->think2) o->think2 = o->def->think2;
}

void cob_TakeModels(DCB* o) {
    if (!o->def) return;
    o->model = o->def->models[0];
    o->model_dead = o->def->models[1];
    o->model_husk_final = o->def->models[2];
    o->destroy_timing = o->def->destroy_timing[0];
}

// Goes by the definition and not by the array, so an item can get a person extension and a name
// too. client_OnCreatePerson attaches its extension without this test.
bool cob_PersonDef(const DCB* o) { return o->def && (o->def->attributes & ITEMATTR_AIDATA); }

void cob_SetName(DCB* o, const char* name) { util_StrCopy(o->name, name, sizeof o->name); }

void cob_SetOptions(DCB* o, const uint8_t options[6]) {
    // The extension must be attached first, or the options are lost. Only the first three of the
    // six bytes are stored.
    if (!o->person_ext) return;
    o->person_ext->option_bytes[0] = options[0];
    o->person_ext->option_bytes[1] = options[1];
    o->person_ext->byte_option = options[2];
}

// A person definition with an animation map gets the map for its normal and enemy models and an
// animation instance.
void cob_LoadAnimation(DCB* o) {
    const ItemDef* d = o->def;
    if (!d || d->category != ITEM_PERSON || !d->anim_def[0]) return;
    animmap_Load(d->anim_def, kAnimMapSeed, nullptr);
    for (ModelNode* model : {d->models[0], d->models[3]})
        if (model) anim_SetBoneRenderClass(model);
    // An instance that is already there is kept, so a second call does not create another.
    if (!o->anim) animmap_CreateInstance(o);
}

// The firing sound and muzzle effect of a relayed round's ammunition, as the shooter's own
// weapon would start them.
void cob_MuzzleEffects(int32_t ammoIndex, const PosRecord& muzzle, DCB* shooter) {
    // A negative index or one past the ammunition table gives no sound and no effect, rather than
    // a lookup outside it.
    const AmmoDef* ammo = ammoIndex >= 0 && ammoIndex < ammodef_Count() ? ammodef_Get(ammoIndex) : nullptr;
    if (!ammo) return;
    const int32_t at[3] = {muzzle.x, muzzle.y, muzzle.z};
    if (ammo->launchSound) wsnd_PlayDistant(ammo->launchSound, at, shooter);
    if (ammo->launchEffect > 0) {
        EffectSpawn e{};
        e.handle = ammo->launchEffect;
        e.owner = shooter;
        for (int a = 0; a < 3; ++a) e.pos[a] = at[a];
        round_Direction(e.dir, muzzle.yaw, muzzle.pitch);
        e.flags = 1;
        pfx_Spawn(&e, nullptr);
    }
}

// The slot a relayed weapon discharge fires from: the emplaced weapon's when the shooter rides one,
// else the shooter's current slot, or a scratch slot when it has none. The slot takes the firing
// state, the muzzle and the aim; the weapon's fire and recoil actions play on it through the base
// action (their sounds and particles only: the round itself comes from the message). An own slot
// also takes the weapon and starts the shooter's attack pose.
void cob_DischargeSlot(DCB* shooter, const PosRecord& muzzle, int32_t aim, const WeaponDef* weapon) {
    // One slot shared by the shooters that have no inventory; it is wiped before each use, so
    // nothing carries over from an earlier shot.
    static InventorySlot g_cobScratchSlot;
    DCB* ridden = shooter->riding;
    // The ridden object's slot is used only if it has attribute bit 0x20 and an inventory of its
    // own. Riding anything else fires from the shooter's own slot.
    const bool emplaced = ridden && ridden->def && (ridden->def->attributes & 0x20) && ridden->inventory;
    InventorySlot* slot = emplaced ? ridden->inventory : shooter->inventory;
    if (!slot) {
        g_cobScratchSlot = InventorySlot{};
        g_cobScratchSlot.owner = shooter;
        slot = &g_cobScratchSlot;
    }
    slot->state = kStateFire;
    slot->phase = static_cast<uint8_t>(slot->phase | 64);
    // The muzzle from the message is stored in the slot before the actions below run, so they can
    // start from the relayed position instead of one worked out locally.
    const int32_t words[6] = {muzzle.x, muzzle.y, muzzle.z, muzzle.yaw, muzzle.pitch, 0};
    for (int i = 0; i < 6; ++i) slot->presetMuzzle[i] = words[i];
    slot->usePresetMuzzle = 1;
    // An emplaced weapon keeps its own definition. An own slot takes the relayed weapon even if it
    // held another; the cast only fits the field's type, and nothing here writes through it.
    if (!emplaced) slot->def = const_cast<WeaponDef*>(weapon);
    clientobj_State.relayedAim = aim;
    for (int32_t state : {kStateFire, kStateRecoil})
        if (ActionDef* a = weapon->actions[state]) action_Null(a, slot, shooter);
    if (emplaced) return;
    if (weapon->attackAnim == 1) player_SetAnimTrigger(shooter, 0, kCobFirstAttackCount);
    if (weapon->attackAnim == 2) player_SetAnimTrigger(shooter, 1, kCobSecondAttackCount);
}

// Hit points reach 0 before event 4 is raised, so the event function sees a dead object. `param`
// is 0 for the single messages and 1 for the batch 0x4b. An object without an event function only
// loses its hit points.
void cob_Kill(DCB* o, int32_t param) {
    o->hit_points = 0;
    if (o->event) o->event(o, 4, param);
}

}  // namespace

// Null means an index out of range or arrays that do not exist yet; the people pointer is tested
// on behalf of the whole block. The lookup is 1-based, hence the + 1. A non-null result can be an
// empty slot, so callers that need a real object test def_index as well.
DCB* client_ObjectAt(int32_t index) {
    if (index < 0 || index >= kCobObjectsEnd || !dcb_Arrays.people) return nullptr;
    return dcb_PersonFromIndex(index + 1);
}

// ---- Creation ----------------------------------------------------------------------------------

void client_OnCreatePerson(void*, const uint8_t* p, int n) {
    WirePerson m{};
    if (wire_ReadPerson(p, n, &m) != 0) return client_RefuseMessage(0x07, "shorter than its layout");
    if (m.index < 0 || m.index >= DCB_PEOPLE || !cob_RefOk(static_cast<uint16_t>(m.ridden), DCB_PEOPLE))
        return client_RefuseMessage(0x07, "a person index outside the people");
    DCB* o = client_ObjectAt(m.index);
    if (!o) return client_RefuseMessage(0x07, "no object arrays");
    client_CountMessage(0x07);
    cob_RaiseStage(4);
    // An occupied slot is reported and left as it is, whereas the other creation handlers replace
    // what they find. The message has already been counted and the load stage raised by then.
    if (o->def_index != 0) {
        console_AddChatMessage(kClientEraseError, kCobChatColour, kCobChatTicks);
        util_ErrLog(kClientEraseError);
        return;
    }
    // def_index is known to be 0 here, so the only thing this can still delete is a leftover
    // person extension.
    cob_Clear(o);
    // A kind of 0 or below, or a failed attach, leaves the slot cleared, yet the people count
    // below still rises to cover it. The extension comes first because the options are stored in
    // it.
    if (m.kind > 0 && dcb_AttachPersonExt(o)) {
        cob_Bind(o, m.itemId, true);
        o->net_word = static_cast<int32_t>(m.netState);
        cob_SetName(o, m.name);
        // Only the low half comes from the message: 0x00120000 with 0x0005 gives 0x00120005.
        o->flags = (o->flags & ~0xFFFFu) | m.flags;
        std::memcpy(o->pos, m.pos, sizeof o->pos);
        // The angle arrives here in full 32 bits; items and decorations send only the upper half.
        o->yaw = static_cast<int32_t>(m.yaw);
        o->side = m.side;
        o->ammo_kind = m.ammoKind;
        o->player_index = m.charClass;
        cob_SetOptions(o, m.options);
        o->owner_slot = m.ownerSlot;
        o->link_group = m.linkGroup;
        o->subweapon_slot = m.subweaponSlot;
        o->riding = cob_Ref(static_cast<uint16_t>(m.ridden));
        dcb_SetLiveFlag(o);
        // The player's roster entry may have come first: it names the person and links to it.
        client_RosterPersonArrived(o, m.index);
    }
    cob_RaiseFor(m.index);
}

void client_OnCreateItem(void*, const uint8_t* p, int n) {
    WireItem m{};
    if (wire_ReadItem(p, n, &m) != 0) return client_RefuseMessage(0x08, "shorter than its layout");
    // The slot counts from the start of the items, not of the whole block, and both references may
    // name people only.
    if (m.slot < 0 || m.slot >= DCB_ITEMS || !cob_RefOk(m.carrier, DCB_PEOPLE) || !cob_RefOk(m.parent, DCB_PEOPLE))
        return client_RefuseMessage(0x08, "an item slot or person outside the arrays");
    DCB* o = client_ObjectAt(kCobItemsFirst + m.slot);
    if (!o) return client_RefuseMessage(0x08, "no object arrays");
    client_CountMessage(0x08);
    cob_RaiseStage(3);
    cob_Clear(o);
    cob_Bind(o, m.itemId, true);
    if (cob_PersonDef(o) && dcb_AttachPersonExt(o)) {
        cob_SetName(o, m.name);
        o->person_ext->sync_pos[0] = m.sync[0];
        o->person_ext->sync_pos[1] = m.sync[1];
    }
    // Replaces the whole flag word, so no flag set by the bind survives, unlike in
    // client_OnCreatePerson.
    o->flags = m.flags;
    std::memcpy(o->pos, m.pos, sizeof o->pos);
    o->broken_parts = m.brokenParts;
    o->yaw = cob_AngleFromHigh(m.yaw);
    o->pitch = cob_AngleFromHigh(m.pitch);
    o->side = m.side;
    o->carried = cob_Ref(m.carrier);
    o->parent = cob_Ref(m.parent);
    // The class state is taken over for item id 4114 alone; for other ids the value in the message
    // is dropped.
    if (m.itemId == 4114) o->class_state.raw[0] = m.classState;
    o->ammo_kind = m.aux;
    o->link_group = m.linkGroup;
    o->subweapon_slot = m.subweaponSlot;
    // An item that was destroyed before this client heard of it goes straight to its dead look,
    // without the event call that cob_Kill would make. The test needs the flags stored above.
    if (o->flags & DCB_DESTROYED) {
        o->hit_points = 0;
        o->flags |= DCB_SHOW_DEAD;
    }
    dcb_SetLiveFlag(o);
    cob_RaiseFor(kCobItemsFirst + m.slot);
}

void client_OnCreateThrown(void*, const uint8_t* p, int n) {
    WireNewObject m{};
    if (wire_ReadNewObject(p, n, &m) != 0) return client_RefuseMessage(0x1e, "shorter than its layout");
    // This index is a whole-block one that must fall among the items, unlike the slot in 0x08, and
    // the references may name an object in any array.
    if (m.index < kCobItemsFirst || m.index >= kCobDecorationsFirst || !cob_RefOk(m.carrier, kCobObjectsEnd) ||
        !cob_RefOk(m.parent, kCobObjectsEnd))
        return client_RefuseMessage(0x1e, "an object index outside the items");
    DCB* o = client_ObjectAt(m.index);
    if (!o) return client_RefuseMessage(0x1e, "no object arrays");
    client_CountMessage(0x1e);
    cob_Clear(o);
    // Binds without `functions`, so a null function in the definition does not overwrite the
    // object's own; the models are then copied explicitly.
    cob_Bind(o, m.itemId, false);
    cob_TakeModels(o);
    if (cob_PersonDef(o) && dcb_AttachPersonExt(o)) cob_SetName(o, m.name);
    o->flags = m.flags;
    std::memcpy(o->pos, m.pos, sizeof o->pos);
    o->yaw = cob_AngleFromHigh(m.yaw);
    o->pitch = cob_AngleFromHigh(m.pitch);
    o->side = m.side;
    o->carried = cob_Ref(m.carrier);
    o->parent = cob_Ref(m.parent);
    for (int i = 0; i < 7; ++i) o->net_words[i] = m.words[i];
    dcb_SetLiveFlag(o);
    cob_RaiseFor(m.index);
    // Comes after the position is stored, since whether an object is indoors depends on where it
    // is.
    world_UpdateIndoorState(o);
}

void client_OnCreateDecorations(void*, const uint8_t* p, int n) {
    WireDecorations m{};
    if (wire_ReadDecorations(p, n, &m) != 0) return client_RefuseMessage(0x0b, "a batch shorter than its count");
    // A batch may end exactly at the array's end: with first at DCB_DECORATIONS - 2, a count of 2
    // passes and a count of 3 refuses the whole batch.
    if (m.first < 0 || int32_t(m.first) + m.count > DCB_DECORATIONS)
        return client_RefuseMessage(0x0b, "a batch outside the decorations");
    if (!dcb_Arrays.decorations) return client_RefuseMessage(0x0b, "no object arrays");
    client_CountMessage(0x0b);
    cob_RaiseStage(2);
    for (int32_t i = 0; i < m.count; ++i) {
        const WireDecoration& r = m.records[i];
        DCB* o = &dcb_Arrays.decorations[m.first + i];
        cob_Clear(o);
        // Item id 0 stands for an empty slot: it stays cleared but is still covered by the count
        // raised after the loop.
        if (r.itemId == 0) continue;
        cob_Bind(o, r.itemId, true);
        std::memcpy(o->pos, r.pos, sizeof o->pos);
        o->yaw = cob_AngleFromHigh(r.yaw);
        o->pitch = cob_AngleFromHigh(r.pitch);
        o->broken_parts = r.brokenParts;
        o->side = r.side;
        // Going through int32_t keeps the sign of a negative value: -1 would become 0xFFFFFFFF,
        // filling the upper half of the flags too.
        o->flags = static_cast<uint32_t>(static_cast<int32_t>(r.flags));
        o->ammo_kind = r.aux;
        o->link_group = r.linkGroup;
        o->subweapon_slot = r.subweaponSlot;
        // Called once the position, angles and flags are in the record, and before the object goes
        // live.
        client_MakeDoorElements(o);
        dcb_SetLiveFlag(o);
    }
    cob_Raise(&dcb_Arrays.decorationCount, m.first + m.count);
}

void client_OnCreateMarkers(void*, const uint8_t* p, int n) {
    WireMarkers m{};
    if (wire_ReadMarkers(p, n, &m) != 0) return client_RefuseMessage(0x1c, "a batch shorter than its count");
    if (m.first < 0 || int32_t(m.first) + m.count > DCB_MARKERS)
        return client_RefuseMessage(0x1c, "a batch outside the markers");
    if (!dcb_Arrays.markers) return client_RefuseMessage(0x1c, "no object arrays");
    client_CountMessage(0x1c);
    cob_RaiseStage(5);
    for (int32_t i = 0; i < m.count; ++i) {
        const WireMarker& r = m.records[i];
        DCB* o = &dcb_Arrays.markers[m.first + i];
        cob_Clear(o);
        // Unlike the decorations, a record with item id 0 is not skipped here; it is bound and set
        // live like the others.
        cob_Bind(o, r.itemId, true);
        std::memcpy(o->pos, r.pos, sizeof o->pos);
        o->yaw = cob_AngleFromHigh(static_cast<int32_t>(r.yaw));
        o->side = r.side;
        o->radius = r.radius;
        o->ammo_kind = r.aux;
        o->mission_id = r.missionId;
        dcb_SetLiveFlag(o);
    }
    cob_Raise(&dcb_Arrays.markerCount, m.first + m.count);
}

void client_OnObjectState(void*, const uint8_t* p, int n) {
    WireObjectState m{};
    if (wire_ReadObjectState(p, n, &m) != 0) return client_RefuseMessage(0x13, "shorter than its layout");
    if (m.index < 0 || m.index >= kCobObjectsEnd || !cob_RefOk(m.carrier, kCobObjectsEnd) ||
        !cob_RefOk(m.parent, kCobObjectsEnd) || !cob_RefOk(m.ridden, kCobObjectsEnd))
        return client_RefuseMessage(0x13, "an object index outside the arrays");
    DCB* o = client_ObjectAt(m.index);
    if (!o) return client_RefuseMessage(0x13, "no object arrays");
    client_CountMessage(0x13);
    // The old contents go before `exists` is looked at, so a message saying the object does not
    // exist works as a deletion.
    cob_Clear(o);
    if (!m.exists) return;
    cob_Bind(o, m.itemId, true);
    o->side = m.side;
    o->flags = (o->flags & ~0xFFFFu) | m.flags;
    o->net_word = static_cast<int32_t>(m.netState);
    o->carried = cob_Ref(m.carrier);
    o->parent = cob_Ref(m.parent);
    o->riding = cob_Ref(m.ridden);
    std::memcpy(o->pos, m.pos, sizeof o->pos);
    o->yaw = cob_AngleFromHigh(m.yaw);
    o->pitch = cob_AngleFromHigh(m.pitch);
    o->ammo_kind = m.ammoKind;
    o->player_index = m.charClass;
    o->owner_slot = m.ownerSlot;
    o->link_group = m.linkGroup;
    o->subweapon_slot = m.subweaponSlot;
    dcb_EnableItemType(o->def_index);
    cob_TakeModels(o);
    if (o->def) {
        // Hit points and meter2 start at the definition's values, not at a figure from the
        // message.
        o->hit_points = o->def->hp;
        o->meter2 = o->def->mana;
    }
    if (cob_PersonDef(o) && dcb_AttachPersonExt(o)) {
        cob_SetName(o, m.name);
        cob_SetOptions(o, m.options);
        // Objects beyond the people can have a person definition as well, but the roster is told
        // only about indices in the people array.
        if (m.index < DCB_PEOPLE) client_RosterPersonArrived(o, m.index);
    }
    cob_LoadAnimation(o);
    dcb_SetLiveFlag(o);
    cob_RaiseFor(m.index);
    dcb_SetupModel(o);
    // Runs last, when the fields, models and live flag are in place. The creation handlers above
    // do not call the spawn function.
    if (o->def && o->def->spawn) o->def->spawn(o);
}

// ---- Removal, death and destruction ------------------------------------------------------------

void client_OnRemoveObject(void*, const uint8_t* p, int n) {
    if (!p || n < 2) return client_RefuseMessage(0x0d, "shorter than its layout");
    // The index is read as signed, so 0xFFFF becomes -1 and is refused by client_ObjectAt.
    DCB* o = client_ObjectAt(get_i16le(p));
    if (!o) return client_RefuseMessage(0x0d, "an object index outside the arrays");
    client_CountMessage(0x0d);
    if (!server_IsHost()) dcb_Delete(o);
}

void client_OnPersonKilled(void*, const uint8_t* p, int n) {
    if (!p || n < 4) return client_RefuseMessage(0x0e, "shorter than its layout");
    const int32_t index = get_i16le(p);
    DCB* o = index >= 0 && index < DCB_PEOPLE ? client_ObjectAt(index) : nullptr;
    if (!o) return client_RefuseMessage(0x0e, "a person index outside the people");
    client_CountMessage(0x0e);
    if (server_IsHost()) return;
    // Replaces only the low 16 bits: 0x00030007 with 0x0012 gives 0x00030012. This and the cleared
    // person_flags are in place before the event function runs.
    o->goal_ref = (o->goal_ref & ~0xFFFF) | get_u16le(p + 2);
    o->person_flags = 0;
    cob_Kill(o, 0);
    // The tick of death is kept for the local player only, on the syncTick scale.
    if (o == localperson_State.object) o->death_tick = static_cast<int32_t>(client_State.syncTick);
}

void client_OnObjectDestroyed(void*, const uint8_t* p, int n) {
    if (!p || n < 4) return client_RefuseMessage(0x22, "shorter than its layout");
    DCB* o = client_ObjectAt(get_i16le(p));
    if (!o) return client_RefuseMessage(0x22, "an object index outside the arrays");
    client_CountMessage(0x22);
    if (server_IsHost()) return;
    // Read before anything changes, so an object already marked destroyed just has its hit points
    // zeroed and its death event does not run again.
    const bool dead = o->flags & DCB_DESTROYED;
    o->hit_points = 0;
    if (!dead) cob_Kill(o, 0);
}

void client_OnPeopleKilled(void*, const uint8_t* p, int n) {
    if (!p || n < 4) return;
    // The first two bytes are a word echoed in the reply; the rest are 2-byte indices. A payload
    // of 8 bytes gives (8 - 2) / 2 = 3 of them, and an odd last byte is ignored.
    const int32_t count = (n - 2) / 2;
    // Checks the whole list first, so one bad index refuses the batch before anyone in it has
    // died. The second loop can then use the lookups without a null test.
    for (int32_t i = 0; i < count; ++i)
        if (!client_ObjectAt(get_i16le(p + 2 + 2 * i)))
            return client_RefuseMessage(0x4b, "an object index outside the arrays");
    client_CountMessage(0x4b);
    for (int32_t i = 0; i < count; ++i) {
        DCB* o = client_ObjectAt(get_i16le(p + 2 + 2 * i));
        const bool dead = o->flags & DCB_DESTROYED;
        o->hit_points = 0;
        if (!dead) cob_Kill(o, 1);
    }
    // The reply is 10 bytes: the load tick, the sync tick and the word that opened the payload.
    uint8_t b[10];
    put_u32le(b, client_State.loadTick);
    put_u32le(b + 4, client_State.syncTick);
    put_u16le(b + 8, get_u16le(p));
    client_Send(WIRE_C_OBJECT_QUERY, b, sizeof b, 1, -1);
}

void client_OnDeletePeople(void*, const uint8_t* p, int n) {
    if (!p || n < 0) return client_RefuseMessage(0x5a, "no payload");
    // The payload is nothing but 2-byte indices. An empty one gives a count of 0 and is handled as
    // a list without people.
    const int32_t count = n / 2;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = get_i16le(p + 2 * i);
        if (index < 0 || index >= DCB_PEOPLE || !client_ObjectAt(index))
            return client_RefuseMessage(0x5a, "a person index outside the people");
    }
    client_CountMessage(0x5a);
    if (server_IsHost()) return;
    // The loop above has proved that these lookups are not null, and no deletion starts until the
    // full list has passed.
    for (int32_t i = 0; i < count; ++i) dcb_Delete(client_ObjectAt(get_i16le(p + 2 * i)));
}

// ---- Events, rounds and respawn ------------------------------------------------------------------

void client_OnObjectEvent(void*, const uint8_t* p, int n) {
    // Parsing and applying happen in objnet_ApplyObjectEvent; this handler only acts on the
    // outcome. An event that ends in a request to the server still counts as handled.
    const int32_t applied = objnet_ApplyObjectEvent(p, n);
    if (applied == OBJNET_EVENT_REFUSED) return client_RefuseMessage(kObjectEventType, "a bad event");
    if (applied == OBJNET_EVENT_REQUESTED) {
        // The slot is out of step: ask the server for the object's full state.
        uint8_t ask[2];
        put_i16le(ask, static_cast<int16_t>(get_i16le(p)));
        client_Send(kObjectRemoveType, ask, sizeof ask, 1, -1);
    }
    client_CountMessage(kObjectEventType);
}

void client_OnRelayedRound(void*, const uint8_t* p, int n) {
    WireRound m{};
    if (wire_ReadRound(p, n, &m) != 0) return client_RefuseMessage(0x03, "shorter than its layout");
    // The shooter is 1-based, so DCB_PEOPLE itself is valid and 0 means no shooter.
    if (m.shooter < 0 || m.shooter > DCB_PEOPLE) return client_RefuseMessage(0x03, "a shooter outside the people");
    client_CountMessage(0x03);
    if (server_IsHost()) return;
    // Seeded from the message ahead of the firing code, so numbers drawn from this generator
    // follow the relayed seed and not the client's own sequence.
    math_SeedRand3(m.seed);
    clientobj_State.relayedAim = m.aim;
    DCB* shooter = m.shooter ? client_ObjectAt(m.shooter - 1) : nullptr;
    if (!shooter || shooter->def_index == 0) return;
    PosRecord muzzle{};
    muzzle.x = m.pos[0];
    muzzle.y = m.pos[1];
    muzzle.z = m.pos[2];
    muzzle.yaw = cob_AngleFromHigh(m.yaw);
    muzzle.pitch = cob_AngleFromHigh(m.pitch);
    FireRecord fire{};
    // Points at a local variable, so the fire record is good only until this function returns.
    fire.origin = &muzzle;
    fire.shooter = shooter;
    fire.aim = m.aim;
    fire.speedScale = m.speedScale;
    // The bits decide what m.index means: bit 1 an ammunition, bit 2 a weapon. Bit 1 is tested
    // first, so a value of 3 counts as ammunition. With neither bit, nothing is fired.
    if (m.fireFlags & 1) {
        if (!ammodef_Get(m.index)) return;
        fire.ammo = m.index;
        fire.weaponKind = FireWeapon::kNone;
    } else if (m.fireFlags & 2) {
        const WeaponDef* w = wpn_GetDef(m.index);
        if (!w) return;
        fire.ammo = w->roundType;
        fire.weaponKind = FireWeapon::kDefinition;
        fire.weapon = w;
        // Only a shot that names a weapon touches a slot and the shooter's pose; one that names
        // ammunition goes straight to the round.
        cob_DischargeSlot(shooter, muzzle, m.aim, w);
    } else {
        return;
    }
    // Must come before round_Fire, so that the round created there takes the id given in the
    // message.
    round_SetPresetId(m.roundId);
    round_Fire(&fire);
    cob_MuzzleEffects(fire.ammo, muzzle, shooter);
    // Counts rounds actually fired; the early returns above skip it although the message was
    // counted as handled.
    ++clientobj_State.relayedRounds;
}

// Restores a dead person as its definition made it: models and functions, flags, motion and hit
// points, then its spawn function.
void cob_Revive(DCB* o) {
    // Clears the death flags but leaves the spawn call to client_OnRespawn, which sets the new
    // position first.
    o->flags &= ~(DCB_DESTROYED | DCB_SHOW_DEAD);
    if (o->def) {
        o->think = o->def->think;
        o->think2 = o->def->think2;
    }
    cob_TakeModels(o);
    o->person_flags = 0;
    o->hit_points = 1;
    dcb_RestoreHitPoints(o);
}

// The respawned person's weapon list from a NUL-separated name list of 600 bytes (null or empty:
// "WPN_CAR15AUTO" alone). The number of names taken.
int32_t cob_RespawnList(const char* names, WeaponListEntry list[kWeaponListEntries]) {
    std::memset(list, 0, sizeof(WeaponListEntry) * kWeaponListEntries);
    int32_t n = 0;
    // Names are split at their NULs, and an empty name ends the list. "AB\0CD\0\0" gives two
    // entries: `at` goes 0, 3, 6 and stops on the NUL at 6. The list also ends when the entries or
    // the bytes run out.
    for (int32_t at = 0; names && n < kWeaponListEntries && at < kLoadoutListBytes && names[at];) {
        int32_t end = at;
        while (end < kLoadoutListBytes && names[end]) ++end;
        // The temporary string supplies a terminator, which a name that runs up to the end of the
        // buffer does not have.
        util_StrCopy(list[n].name, std::string(names + at, size_t(end - at)).c_str(), sizeof list[n].name);
        list[n].inUse = 1;
        list[n++].weaponIndex = -1;
        at = end + 1;
    }
    if (n > 0) return n;
    util_StrCopy(list[0].name, kCobDefaultWeapon, sizeof list[0].name);
    list[0].inUse = 1;
    list[0].weaponIndex = -1;
    return 1;
}

// Loads a weapon block from the list with the class's start rounds in the pools and the clips
// loaded; with keepStates each slot that holds the same weapon again keeps its state.
void cob_ReloadBlock(WeaponBlock* block, DCB* person, const WeaponListEntry* names, int32_t pools[kPoolCount],
                     int32_t charClass, bool keepStates) {
    WeaponListEntry list[kWeaponListEntries];
    // Loading works on a copy, so the caller's names stay unchanged whatever it writes into the
    // list.
    std::memcpy(list, names, sizeof list);
    struct Kept {
        const WeaponDef* def;
        int32_t state;
    };
    std::vector<Kept> kept(kBlockSlots);
    // Has to be taken before the clear below, which empties the slots.
    for (int32_t i = 0; i < kBlockSlots; ++i) kept[size_t(i)] = {block->slots[i].def, block->slots[i].state};
    // The order matters: the old weapons go, the new ones are loaded, their start rounds are
    // summed into the pools, and only then are the clips filled.
    wpnslots_Clear(block, person);
    wpnslots_loadall(block, person, list);
    wpnslots_SumStartAmmo(block, pools, charClass);
    wpnslots_LoadClips(nullptr, block, person);
    if (!keepStates) return;
    // Compares slot by slot, so a weapon that moved to another slot does not get its former state
    // back.
    for (int32_t i = 0; i < kBlockSlots; ++i)
        if (block->slots[i].def && block->slots[i].def == kept[size_t(i)].def)
            block->slots[i].state = kept[size_t(i)].state;
}

// Step 3 of a respawn: on the host the person's player record is armed again from its loadout; on a
// pure client the local person from the session's weapon names (else the profile's list).
void cob_RespawnWeapons(DCB* o, bool local, bool host) {
    WeaponListEntry list[kWeaponListEntries];
    if (host) {
        ServerPlayer* record = server_FindPlayerByDcb(o);
        // A person without a player record has no loadout to arm from and keeps its weapons as
        // they are.
        if (!record) return;
        cob_RespawnList(server_PlayerLoadout(record), list);
        cob_ReloadBlock(server_PlayerBlock(record), o, list, server_PlayerPools(record)->pools,
                        server_PlayerCharClass(record), false);
    } else if (local && player_State.local.block) {
        const char* names = client_State.loadoutNames[0] ? client_State.loadoutNames : loadout_State.screen.list;
        cob_RespawnList(names, list);
        // The only call that keeps slot states; the host's reload above starts them anew.
        cob_ReloadBlock(player_State.local.block, o, list, wpn_State.localPools.pools, o->player_index, true);
    }
}

void client_OnRespawn(void*, const uint8_t* p, int n) {
    // The 28 bytes are the index at 0, a targeting word at 2, the position at 4 to 15, then yaw,
    // pitch and roll at 16, 20 and 24.
    if (!p || n < 28) return client_RefuseMessage(0x10, "shorter than its layout");
    const int32_t index = get_i16le(p);
    DCB* o = index >= 0 && index < DCB_PEOPLE ? client_ObjectAt(index) : nullptr;
    if (!o || o->def_index == 0) return client_RefuseMessage(0x10, "a person index outside the people");
    client_CountMessage(0x10);
    const ClientRelayHooks& hooks = clientrelay_State.hooks;
    o->parent = nullptr;
    if (hooks.resetDialogs) hooks.resetDialogs();
    // A living person loses its parent link and the dialogs are reset, but nothing else happens.
    // On a pure client a repeated message stops here, because the first one cleared the flag.
    if (!(o->flags & DCB_DESTROYED)) return;
    const bool local = o == localperson_State.object;
    const bool host = server_IsHost();
    if (local) {
        player_ClearViewState();
        player_SetCurrentMarker(nullptr);
        if (hooks.attackDefendRole) hooks.attackDefendRole();
        // Cleared early, as the position report at the end is held back while it is set.
        client_State.notInGame = 0;
        uint8_t b[4];
        put_u32le(b, client_State.clockFrame);
        client_Send(WIRE_C_RESPAWNED, b, sizeof b, 1, -1);
    }
    // On a host the body, flags and position are not touched here; only the weapons are armed
    // again further down.
    if (!host) {
        if (local) dcb_ResetTargeting(o, get_i16le(p + 2));
        if (local) {
            // The view leaves the binoculars; the person is outdoors until its indoor state says.
            cmdact_DropBinoculars();
            o->flags &= ~DCB_IN_BUILDING;
        }
        cob_Revive(o);
        // The previous position is set along with the current one, so the jump from the place of
        // death is not left as movement between the two.
        for (int a = 0; a < 3; ++a) o->pos[a] = o->prev_pos[a] = get_i32le(p + 4 + 4 * a);
        o->yaw = get_i32le(p + 16);
        if (local) {
            // The local player takes only the yaw from the message, and its previous yaw is
            // matched to it; pitch and roll are applied to other people only.
            o->prev_pos[3] = o->yaw;
        } else {
            o->pitch = get_i32le(p + 20);
            o->roll = get_i32le(p + 24);
        }
        // Needs the new position, and sets right the indoor flag that was dropped above for the
        // local player.
        world_UpdateIndoorState(o);
        if (o->def && o->def->spawn) o->def->spawn(o);
        if (local) player_StopShake();
    }
    cob_RespawnWeapons(o, local, host);
    if (!local) return;
    // The HUD starts afresh, the last selected weapon is current again (and in the flag games the
    // nearest own flag is marked), and the new position goes out at once.
    if (hooks.resetHud) hooks.resetHud();
    // Follows the weapon reload, which clears and refills the block that currentIndex points into.
    player_SelectSlot(player_State.local.currentIndex);
    if (gametype_HasFlagBases(client_State.gameType)) player_MarkNearestFlag();
    // The destroyed flag is tested again because a host does not clear it in this function; a
    // person still marked dead sends no position.
    if (server_IsNetworked() && !(o->flags & DCB_DESTROYED) && !client_State.notInGame) client_SendFullPosition();
}
