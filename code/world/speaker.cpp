// Who speaks a mission script's line (see speaker.h).
#include "world/speaker.h"

#include "engine/audio.h"

SpeakerState speaker_State;

void speaker_Reset() { speaker_State = SpeakerState{}; }

void speaker_SetChannel(uint32_t channel) { speaker_State.channel = channel; }
void speaker_SetSpeaker(DCB* speaker) { speaker_State.speaker = speaker; }

// Channel 0 is ruled out before audio is asked. When a line ends by itself, wac_CurrentSpeaker
// turns null although the stored speaker remains.
int32_t speaker_Playing() { return speaker_State.channel && audio_IsPlaying(speaker_State.channel) ? 1 : 0; }

DCB* wac_CurrentSpeaker() { return speaker_Playing() ? speaker_State.speaker : nullptr; }
