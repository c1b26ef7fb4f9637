// The client's smaller object messages: effects and sounds at a point, animated parts, the medic
// kit, voice cues, weapons picked up, dropped and placed, and the reload of another person's clip.
// Every index a message carries is checked against the object arrays before anything changes; a
// message with a bad one is dropped whole (counted in client_State.refused).
#pragma once

#include <cstdint>

struct DCB;
struct SndTrigSet;

// What these messages need of the mission, which sits above the client (installed by the program;
// each may be null, then nothing happens).
struct ClientRelayHooks {
    void (*speech)(SndTrigSet* set, DCB* speaker);  // queue the set as the person's speech
    void (*resetDialogs)();                         // the dialog manager starts afresh (respawn)
    void (*attackDefendRole)();                     // the local attack-and-defend role (respawn)
    void (*resetHud)();                             // the HUD starts afresh (the local person respawned)
};

struct ClientRelayState {
    int32_t healFlash;       // 0..255: the local heal flash, 255 when a medic kit was used on us
    int32_t healed;          // the local person was healed by a medic kit
    int32_t placementToken;  // the local person's pending placement token (0 none)
    int32_t placementSlot;   // the weapon slot saved with it (-1 none)
    DCB* flagCarrier;        // the carrier the flagball and flagmatch overlays show (null none)
    int32_t effects;         // effects and sounds started by these messages
    int32_t sounds;
    int32_t cues;  // voice cues queued
    ClientRelayHooks hooks;
};
extern ClientRelayState clientrelay_State;
// Start state; keeps the hooks.
void clientrelay_Reset();

// The token a placed object waits under; message 0x35 with the same token selects the slot.
void client_SetPlacementToken(int32_t token, int32_t slot);

// The sound set of a name: the first world sound bank, then the second; null when neither has it.
SndTrigSet* client_FindWorldSound(const char* name);

// 0x23 effect, 0x31 sound event, 0x34 animated part state, 0x37 medic kit, 0x29 voice cue,
// 0x32 weapon picked up, 0x33 a dead player's weapon dropped, 0x35 placed-object answer,
// 0x46 reload.
void client_OnEffect(void* context, const uint8_t* payload, int length);
void client_OnSoundEvent(void* context, const uint8_t* payload, int length);
void client_OnPartState(void* context, const uint8_t* payload, int length);
void client_OnMedicKit(void* context, const uint8_t* payload, int length);
void client_OnVoiceCue(void* context, const uint8_t* payload, int length);
void client_OnPickUpWeapon(void* context, const uint8_t* payload, int length);
void client_OnDropWeapon(void* context, const uint8_t* payload, int length);
void client_OnPlacedReply(void* context, const uint8_t* payload, int length);
void client_OnReload(void* context, const uint8_t* payload, int length);

// The animated elements of a door object made by message 0x0b or 0x13: one element slot per door of
// its definition (the first kept in the object), open (state 2) where its bit of the broken-part
// mask is set, else closed.
void client_MakeDoorElements(DCB* object);
