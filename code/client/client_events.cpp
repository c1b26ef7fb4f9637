// The client's smaller object messages: explosions and debris, flag states, side changes, person
// state codes and the terrain's tile data. As with the object messages, every index is checked
// against the arrays first and a bad one drops the message.
#include <cstdio>

#include "character/local_player.h"
#include "character/player.h"
#include "client/client.h"
#include "client/client_handlers.h"
#include "client/client_objects.h"
#include "client/client_relay.h"
#include "client/mp_controls.h"
#include "engine/bytes.h"
#include "engine/util.h"
#include "net/netmode.h"
#include "terrain/trn.h"
#include "wire/mpwire.h"
#include "world/class_fns.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/game_type.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/services.h"
#include "world/volume.h"

namespace {

// client_OnPersonCode sets one of these bits and clears the other, so a code it handles never
// leaves both set.
constexpr uint32_t kCevCrouch = 0x40, kCevProne = 0x20;

// A live person by 0-based people index; null otherwise.
DCB* cev_Person(int32_t index) {
    // The bound is DCB_PEOPLE, not the whole object range, so an index past the people gives null
    // even where an object exists. A def_index of 0 marks a slot with nobody in it.
    DCB* o = index >= 0 && index < DCB_PEOPLE ? client_ObjectAt(index) : nullptr;
    return o && o->def_index != 0 ? o : nullptr;
}

bool cev_IsFlag(const DCB* o) {
    // A null object or one without a definition gets id 0, which matches none of the three ids
    // below.
    const int32_t id = o && o->def ? o->def->id : 0;
    return id == 4091 || id == 4093 || id == 4095;
}

}  // namespace

void client_OnPartBroken(void*, const uint8_t* p, int n) {
    // The fixed layout is a kind byte, an argument byte, a 16-bit index, three 32-bit coordinates
    // and a 16-bit yaw: 18 bytes.
    if (!p || n < 18) return client_RefuseMessage(0x1d, "shorter than its layout");
    DCB* o = client_ObjectAt(get_i16le(p + 2));
    if (!o) return client_RefuseMessage(0x1d, "an object index outside the arrays");
    client_CountMessage(0x1d);
    // The message is counted first, so a host's figures include it although its objects are left
    // alone.
    if (server_IsHost() || o->def_index == 0) return;
    PosRecord at{get_i32le(p + 4), get_i32le(p + 8), get_i32le(p + 12), 0, 0, 0};
    // The wire yaw is the upper half of the 32-bit angle: 0x4000 becomes 0x40000000. Shifting as
    // unsigned avoids signed overflow from 0x8000 up.
    at.yaw = static_cast<int32_t>(uint32_t(get_u16le(p + 16)) << 16);
    if (p[0] == 0) dcb_Explode(o, &at, p[1]);
    else if (p[0] == 2) dcb_SprayDebris(o, &at, p[1]);
}

void client_OnFlagState(void*, const uint8_t* p, int n) {
    if (!p || n < 19) return client_RefuseMessage(0x2b, "shorter than its layout");
    DCB* flag = client_ObjectAt(get_i16le(p));
    // These references are one-based with 0 for none, so 5 means object 4. The flag's own index at
    // the start is zero-based.
    const uint16_t carrierRef = get_u16le(p + 15), parentRef = get_u16le(p + 17);
    DCB* carrier = carrierRef ? client_ObjectAt(carrierRef - 1) : nullptr;
    DCB* parent = parentRef ? client_ObjectAt(parentRef - 1) : nullptr;
    // A nonzero reference that finds no object drops the message before the flag is touched.
    if (!flag || (carrierRef && !carrier) || (parentRef && !parent))
        return client_RefuseMessage(0x2b, "an object index outside the arrays");
    client_CountMessage(0x2b);
    if (server_IsHost() || !cev_IsFlag(flag)) return;
    flag->flags = (flag->flags & ~0xFFu) | p[2];
    const int32_t to[3] = {get_i32le(p + 3), get_i32le(p + 7), get_i32le(p + 11)};
    // Compared before the copy below overwrites the old position; the result is used after the
    // pick-up step.
    const bool moved = to[0] != flag->pos[0] || to[1] != flag->pos[1] || to[2] != flag->pos[2];
    for (int a = 0; a < 3; ++a) flag->pos[a] = to[a];
    flag->parent = parent;
    dcb_RefreshMatrix(flag);
    // The old link is dropped before the new pick-up. When the carrier is unchanged, neither call
    // is made.
    DCB* current = flag->carried;
    if (current && current != carrier) dcb_Drop(current);
    if (carrier && carrier != current && carrier->def_index != 0) {
        dcb_PickUp(carrier, flag);
        const int32_t type = client_State.gameType;
        if (carrier == localperson_State.object && gametype_HasFlagBases(type)) player_MarkNearestBase();
    }
    if (moved) world_UpdateIndoorState(flag);
    // The flagball and flagmatch overlays show who carries the ball.
    if (client_State.gameType == GAMETYPE_FLAGBALL || client_State.gameType == GAMETYPE_FLAGMATCH)
        clientrelay_State.flagCarrier = carrier;
}

void client_OnSideChange(void*, const uint8_t* p, int n) {
    if (!p || n < 3) return client_RefuseMessage(0x25, "shorter than its layout");
    client_CountMessage(0x25);
    // A byte index with no live person behind it is counted and then ignored here, whereas
    // client_OnSideRecheck refuses it.
    DCB* o = cev_Person(p[0]);
    if (server_IsHost() || !o) return;
    o->side = p[1];
    o->ammo_kind = p[2] & 0x7F;
}

void client_OnSideRecheck(void*, const uint8_t* p, int n) {
    if (!p || n < 3) return client_RefuseMessage(0x4d, "shorter than its layout");
    const int32_t index = get_i16le(p);
    DCB* o = cev_Person(index);
    if (!o) return client_RefuseMessage(0x4d, "a person index outside the people");
    client_CountMessage(0x4d);
    if (server_IsHost()) return;
    o->side = p[2];
    // Only a player slot leads to the two requests below; for anyone else the new side is the
    // whole change.
    if (!(o->flags & DCB_PLAYER_SLOT)) return;
    const uint8_t ask[2] = {static_cast<uint8_t>(index), 4};
    client_Send(WIRE_C_PLAYER_INFO, ask, sizeof ask, 1, -1);
    client_Send(WIRE_C_OWN_INFO, nullptr, 0, 1, -1);
}

void client_OnSideChain(void*, const uint8_t* p, int n) {
    if (!p || n < 5) return client_RefuseMessage(0x4e, "shorter than its layout");
    DCB* o = cev_Person(get_i16le(p + 2));
    if (!o) return client_RefuseMessage(0x4e, "a person index outside the people");
    client_CountMessage(0x4e);
    if (server_IsHost()) return;
    o->side = p[4];
    uint8_t next[2];
    // The reply carries the received number plus one, so 7 asks for 8. The exchange goes on until
    // a message is refused or this process is the host, as no further query is then sent.
    put_i16le(next, static_cast<int16_t>(get_i16le(p) + 1));
    client_Send(WIRE_C_ID_QUERY, next, sizeof next, 1, -1);
}

void client_OnPersonCode(void*, const uint8_t* p, int n) {
    if (!p || n < 4) return client_RefuseMessage(0x39, "shorter than its layout");
    DCB* o = cev_Person(get_i16le(p));
    if (!o) return client_RefuseMessage(0x39, "a person index outside the people");
    client_CountMessage(0x39);
    const int32_t code = get_i16le(p + 2);
    if (code == 170) o->person_flags = (o->person_flags | kCevCrouch) & ~kCevProne;
    else if (code == 171) o->person_flags = (o->person_flags | kCevProne) & ~kCevCrouch;
    else if (code == 173) o->person_flags &= ~(kCevCrouch | kCevProne);
    else return;
    // The mode words belong to the local player, so other people's codes stop at their flags.
    if (o != localperson_State.object) return;
    player_SetModeWords((o->person_flags & kCevCrouch) != 0, (o->person_flags & kCevProne) != 0);
}

void client_OnTileData(void*, const uint8_t* p, int n) {
    // A negative length becomes 0; converted directly to size_t it would be a huge size.
    if (trn_UnpackMpTileData(p, n < 0 ? 0 : static_cast<size_t>(n)) != 0)
        return client_RefuseMessage(0x42, "a tile-data piece outside its block");
    client_CountMessage(0x42);
    // The stage is only raised, so a late piece cannot take loading back a step.
    if (client_State.loadStage < 6) client_State.loadStage = 6;
}
