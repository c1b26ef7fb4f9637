// Placed charges: satchel charges and claymores fall and settle under their own think function; on
// the host one at rest becomes a placed item of the items array (announced to the clients with
// message 0x56) that later explodes by its event function: a satchel when its hit points are gone
// (shot, or set off by its owner's detonator), a claymore when somebody walks into its cone.
#pragma once

#include <cstdint>

struct DCB;

constexpr int32_t kChargePlacedType = 0x56;
constexpr int32_t kChargePlacedSize = 32;
constexpr int32_t kClaymoreLimit = 2;      // placed claymores per owner
constexpr int32_t kSatchelLimit = 8;       // placed satchels per owner
constexpr int32_t kClientChargeAge = 124;  // a client's resting charge waits this long for 0x56

// What a placed charge (or a charge round) keeps besides its object record.
// The placement mark: non-zero turns the round into a placed item when it comes to rest.
int32_t ord_ChargeMark(const DCB* charge);
void ord_SetChargeMark(DCB* charge, int32_t mark);
// The placer (null when gone) and the ammunition index of a placed item.
DCB* ord_ChargeOwner(const DCB* item);
int32_t ord_ChargeAmmo(const DCB* item);

void ord_SatchelThink(DCB* round);
void ord_ClaymoreThink(DCB* round);

// Slides a resting charge down a steep face of the object it lies on; 1 when it slid. With orient
// the charge is laid along the face.
int32_t ord_SlideOnParent(DCB* round, int32_t orient);

// Client handler of message 0x56: turns the matching resting round (or, when none is left, a new
// object) into the placed item. -1 (nothing changed, a log line written) for a short payload, an
// item index outside the items array, an owner or parent outside the object block, or a tracer item
// that is no item definition; else 0.
int32_t ord_OnChargePlaced(const uint8_t* payload, int32_t size);

int32_t ord_SatchelEvent(DCB* object, int32_t event, int32_t param);
int32_t ord_ClaymoreEvent(DCB* object, int32_t event, int32_t param);

// Removes the owner's placed satchels and claymores without an explosion (the owner left play).
void ord_DetonateSatchels(DCB* owner);
// Sets off the shooter's placed satchels (not its claymores) at their next event call.
void ord_TriggerSatchels(DCB* shooter);
// 1 when a placed satchel lies inside the mission area (bounds included); 0 otherwise, also for an
// index outside the mission's areas.
int32_t ord_SatchelInArea(int32_t area);
// Save kind "EXPLOSV": restoring (mode 0) sets the placement mark; saving does nothing. 0.
int32_t ord_ExplosiveSaveHook(DCB* object, uint8_t* snapshot, int32_t mode);
