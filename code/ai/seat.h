// The use key's places on other objects: vehicle seats (kind 0, model point "sit"), mounted guns
// (kind 1, "control") and emplaced weapons (kind 2, "UseGun"). The nearest free place is found,
// the host performs the change and tells every client, and the links between people and guns
// (a person's mount `riding`, a gun's occupant `rider`, the carrier `parent`) are kept the same
// across the network; a joining client learns every gun's links one gun at a time.
//
// Messages (payloads little-endian; object indices are positions in the whole object block counted
// from the first person record, as unsigned 16-bit values):
//   38 client -> host  enter request  6 bytes: person, object, seat (u8), kind (u8)
//   39 client -> host  leave request  6 bytes: person, object, seat 0, kind
//   42 client -> host  link query     2 bytes: object
//   71 host -> client  entered        6 bytes as 38
//   72 host -> client  left           6 bytes as 38
//   82 host -> client  link state     8 bytes: object, mount + 1, carrier + 1, occupant + 1 (0 none)
// Every received index is checked: a message naming no live object, a bad kind, a short payload
// or (38, 39) a person not the sender's own is refused with a log line and changes nothing.
#pragma once

#include <cstdint>

struct DCB;

enum : int32_t { SEAT_VEHICLE = 0, SEAT_GUN = 1, SEAT_EMPLACED = 2 };
enum : int32_t {
    SEAT_MSG_COMMAND = 29,
    SEAT_MSG_ENTER_REQUEST = 38,
    SEAT_MSG_LEAVE_REQUEST = 39,
    SEAT_MSG_LINK_QUERY = 42,
    SEAT_MSG_ENTERED = 71,
    SEAT_MSG_LEFT = 72,
    SEAT_MSG_LINK_STATE = 82,
};
// Broadcast filters: every in-game client but the host's own, every in-game client, the asker.
enum : uint32_t { SEAT_TO_CLIENTS = 0x0C, SEAT_TO_ALL = 0x04, SEAT_TO_ASKER = 0x01, SEAT_TO_HOST = 0 };
constexpr int32_t kSeatReach = 0x50000;
constexpr int32_t kSeatRaise = 0x3000;
constexpr int32_t kSeatStandCommand = 173;
constexpr uint8_t kSeatSlotMark = 0x40;

// One message for the network: type, payload and where it goes (filter; SEAT_TO_HOST for the
// client's sends).
struct SeatMessage {
    int32_t type;
    uint8_t payload[8];
    int32_t size;
    uint32_t filter;
};
// The multiplayer layer's sender; until it installs one every message waits in the outgoing list.
struct SeatHooks {
    void (*send)(const SeatMessage& message) = nullptr;
    int32_t (*seatbelt)() = nullptr;  // the mission script's "seatbelt" variable; null reads 0
};
struct SeatState {
    SeatHooks hooks;
    SeatMessage outgoing[64] = {};
    int32_t outgoingCount = 0;
    int32_t scanCursor = -1;  // the joining client's gun link scan: the last item asked about
    int32_t refused = 0;      // received messages refused
};
extern SeatState seat_State;
void seat_Reset();
// Installs the multiplayer layer's sender (see SeatHooks::send).
void seat_SetSender(void (*send)(const SeatMessage& message));

// The object index of a record (-1 for none) and the live object of an index (null for an index
// outside the block or a free slot).
int32_t seat_ObjectIndex(const DCB* object);
DCB* seat_ObjectAt(int32_t index);

// The local player's use key: leave the gun or seat held, or take the nearest free place.
void seat_Use(DCB* person);
// A stationed person may leave the vehicle now: it stands on the ground (not airborne).
bool ai_MayLeaveStation(const DCB* vehicle);
// The nearest usable place within 5.0 units with a clear line to it: 1 with the object, kind,
// 1-based seat (point) number and distance; 0 when there is none.
int32_t seat_FindNearest(DCB* person, DCB** object, int32_t* kind, int32_t* seat, int32_t* distance);

// Host: performs the enter (broadcasting 71, or refusing with 72); client: asks the host (38).
// Declared in ai/ai.h too: seat_RequestEnter, seat_RequestLeave, seat_DoLeave.
void seat_RequestEnter(DCB* person, DCB* object, int32_t kind, int32_t seat);
void seat_RequestLeave(DCB* person, DCB* object, int32_t kind);
void seat_DoLeave(DCB* person, DCB* object, int32_t kind);

// The host's handlers of checked requests: 1 when the change was made.
int32_t seat_OnEnterRequest(DCB* person, DCB* object, int32_t seat, int32_t kind);
int32_t seat_OnLeaveRequest(DCB* person, DCB* object, int32_t kind);
// The link state of an object for the asking client (message 82, to the asker only).
void seat_OnLinkQuery(DCB* object);
// The client's handlers.
void seat_OnEnter(DCB* person, DCB* object, int32_t seat, int32_t kind);
void seat_OnLeave(DCB* person, DCB* object, int32_t kind);
void seat_OnLinkState(DCB* object, DCB* mount, DCB* carrier, DCB* occupant);
// A joining client asks about the first gun (and its occupant); each answer moves on one gun.
void seat_StartLinkScan();

// Decodes a message from the host and runs its client handler; 1 when accepted.
int32_t seat_ReceiveClient(int32_t type, const uint8_t* payload, int32_t size);
// Decodes a client's message on the host; `senderPerson` is the person the sender plays (null for
// none): requests about anyone else are refused. 1 when accepted.
int32_t seat_ReceiveHost(int32_t type, const uint8_t* payload, int32_t size, const DCB* senderPerson);

// CRC-32 continuation over the seat and gun links of every person and item (mount, occupant and
// carrier as object index + 1, the seat number) and the link scan's cursor.
uint32_t seat_Digest(uint32_t crc);

// The mounted-gun links: 1 when seated; 0 when already linked both ways, the gun is taken or it is
// no mounted gun.
int32_t dcb_SeatOnGun(DCB* person, DCB* gun, int32_t seat);
int32_t dcb_LeaveGun(DCB* person, DCB* gun);
