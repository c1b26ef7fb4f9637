// The client's copies of the host's objects: the handlers of the server's creation, removal, death,
// respawn, relayed-round and object-event messages. Every index and count a message carries is
// checked against the object arrays first; a message with a bad one is dropped whole (counted in
// client_State.refused, with a line in the error log) and changes nothing.
#pragma once

#include <cstdint>

struct DCB;

// The aim value of the rounds other players fired (the process-wide value the weapons read) and
// how many such rounds were fired here.
struct ClientObjectsState {
    int32_t relayedAim;
    int32_t relayedRounds;
};
extern ClientObjectsState clientobj_State;
void clientobj_Reset();

constexpr const char* kClientEraseError = "ERROR! Tried to erase a DCB!!";

// 0x07 create person, 0x08 create item, 0x1e create a thrown or placed object, 0x0b create
// decorations, 0x1c create markers, 0x13 full state of one object.
void client_OnCreatePerson(void* context, const uint8_t* payload, int length);
void client_OnCreateItem(void* context, const uint8_t* payload, int length);
void client_OnCreateThrown(void* context, const uint8_t* payload, int length);
void client_OnCreateDecorations(void* context, const uint8_t* payload, int length);
void client_OnCreateMarkers(void* context, const uint8_t* payload, int length);
void client_OnObjectState(void* context, const uint8_t* payload, int length);
// 0x0d remove, 0x0e person killed, 0x22 object destroyed, 0x4b people killed (-> 0x28),
// 0x5a delete people.
void client_OnRemoveObject(void* context, const uint8_t* payload, int length);
void client_OnPersonKilled(void* context, const uint8_t* payload, int length);
void client_OnObjectDestroyed(void* context, const uint8_t* payload, int length);
void client_OnPeopleKilled(void* context, const uint8_t* payload, int length);
void client_OnDeletePeople(void* context, const uint8_t* payload, int length);
// 0x12 object event (server/objnet_event.h); 0x03 a round another player fired; 0x10 respawn.
void client_OnObjectEvent(void* context, const uint8_t* payload, int length);
void client_OnRelayedRound(void* context, const uint8_t* payload, int length);
void client_OnRespawn(void* context, const uint8_t* payload, int length);

// 0x1d explosion or debris, 0x2b flag state, 0x25 side change, 0x4d side with a re-ask (-> 0x22,
// 0x23), 0x4e side with the next id (-> 0x29), 0x39 person state code (170 crouched, 171 prone,
// 173 neither), 0x42 terrain tile data (client_events.cpp).
void client_OnPartBroken(void* context, const uint8_t* payload, int length);
void client_OnFlagState(void* context, const uint8_t* payload, int length);
void client_OnSideChange(void* context, const uint8_t* payload, int length);
void client_OnSideRecheck(void* context, const uint8_t* payload, int length);
void client_OnSideChain(void* context, const uint8_t* payload, int length);
void client_OnPersonCode(void* context, const uint8_t* payload, int length);
void client_OnTileData(void* context, const uint8_t* payload, int length);

// The object of a 0-based whole-block index inside the people, items, decorations and markers;
// null outside them.
DCB* client_ObjectAt(int32_t index);
