// Who speaks a mission script's line. The script's speech (mission/wac_speech.cpp) plays a line on
// one sound channel from a person; a person's face, head and AI read who speaks while it plays.
#pragma once

#include <cstdint>

struct DCB;

struct SpeakerState {
    uint32_t channel = 0;    // the line's sound channel; 0 none
    DCB* speaker = nullptr;  // whose position the line comes from (the player: heard as one's own)
};
extern SpeakerState speaker_State;
void speaker_Reset();

// The speech's writes: the channel a line plays on (0 when it stopped), who speaks it.
void speaker_SetChannel(uint32_t channel);
void speaker_SetSpeaker(DCB* speaker);

// 1 while the line's channel still plays.
int32_t speaker_Playing();
// The person speaking while the line plays, else null.
DCB* wac_CurrentSpeaker();
