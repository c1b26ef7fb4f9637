// The client's one message table: a handler for every server-to-client type 1..0x67 (types 4, 9
// and 0x5f have no entry), ended by an entry with a null name. client_Start builds the client's
// handler index from it.
//
// Every handler reads its payload through a checked reader (wire/mpwire.h): a payload
// shorter than its layout, a count past its list or an offset outside its record is dropped and
// counted in client_State.refused. Types 1, 0x17, 0x4f, 0x5b, 0x5c and 0x62 carry nothing the
// client acts on: they share client_OnIgnored, which does nothing.
#pragma once

#include <cstdint>

#include "net/msg.h"

constexpr int32_t kClientTableEntries = 100;
const MsgHandler* client_HandlerTable();

// A payload the handler of `type` drops: counted in client_State.refused and logged with `why`.
void client_RefuseMessage(int type, const char* why);
// A message of `type` handled: counted in client_State.handled.
void client_CountMessage(int type);
// The shared empty handler (also the default of unknown types).
void client_OnIgnored(void* context, const uint8_t* payload, int length);
// 0x0a: the local player enters the game.
void client_OnGameState(void* context, const uint8_t* payload, int length);
// Frees the record list of message 0x45.
void client_ClearRecordList();
// The bare file name check of message 0x28: no path separator, drive or "..".
bool client_IsBareMissionName(const char* name);
