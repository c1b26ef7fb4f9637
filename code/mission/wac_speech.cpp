// The script's one speech channel: a sound file (or a member of a sound set) spoken by a character,
// placed relative to the listener and stopped when the character it follows dies or goes.
#include <cmath>
#include <cstdint>

#include "character/player.h"
#include "engine/audio.h"
#include "engine/mem.h"
#include "engine/sndtrig.h"
#include "engine/wsnd.h"
#include "mission/mission_frame.h"
#include "mission/wac_run.h"
#include "world/dcb.h"
#include "world/local_person.h"
#include "world/speaker.h"

namespace {

constexpr uint32_t kSpeechRateOne = 0x10000u;
constexpr int32_t kSpeechNearBearing = 0x4000;  // 0.25 units
constexpr uint32_t kSpeechDead = 0x4;

const DCB* speechListener() {
    if (dcb_State.listenerObject) return dcb_State.listenerObject;
    return localperson_State.object;
}

void speechFreeSample() {
    WacSpeech& s = wac_State.speech;
    if (s.sample) mem_Free(s.sample);
    s.sample = nullptr;
}

void speechStop() {
    if (speaker_State.channel) audio_StopChannel(speaker_State.channel);
    speaker_SetChannel(0);
}

// Pan byte and the packed volumes of the speech from where the speaker stands now.
void speechPlacement(int32_t* pan, int32_t* packed) {
    const WacSpeech& s = wac_State.speech;
    const DCB* listener = speechListener();
    int32_t distance = 0;
    *pan = 0;
    const DCB* speaker = speaker_State.speaker;
    if (speaker && speaker != localperson_State.object && listener) {
        const double dx = double(speaker->pos[0]) - listener->pos[0];
        const double dy = double(speaker->pos[1]) - listener->pos[1];
        const double dz = double(speaker->pos[2]) - listener->pos[2];
        const double d = std::round(std::sqrt(dx * dx + dy * dy + dz * dz));
        distance = d > 2147483647.0 ? INT32_MAX : int32_t(d);
        *pan = wac_SpeechBearing(int32_t(dx), int32_t(dy), listener->yaw);
    }
    *packed = sndtrig_Attenuate(distance, s.volume, s.level, s.level);
}

}  // namespace

int32_t wac_SpeechLevel(int32_t soundVolume) { return (soundVolume * 210 + 128) / 256; }

int32_t wac_SpeechBearing(int32_t dx, int32_t dy, int32_t listenerHeading) {
    const int64_t near = int64_t(dx < 0 ? -int64_t(dx) : dx) + (dy < 0 ? -int64_t(dy) : dy);
    if (near < kSpeechNearBearing) return 0;
    const double turn = std::atan2(double(dy), double(dx)) / (2.0 * M_PI);
    const uint32_t angle = uint32_t(int64_t(std::llround(turn * 4294967296.0)));
    return int32_t((angle - uint32_t(listenerHeading)) >> 24);
}

void wac_StartSpeechSample(Aud1Sound* sample) {
    WacSpeech& s = wac_State.speech;
    int32_t pan = 0, packed = 0;
    speechPlacement(&pan, &packed);
    speaker_SetChannel(audio_Play(0, sample, pan, packed >> 8 & 0xFF, packed & 0xFF, s.rate));
}

int32_t wac_StartSpeechFile(const char* file, DCB* speaker, DCB* followed, int32_t volume) {
    if (!file || !speaker) return 1;
    WacSpeech& s = wac_State.speech;
    speechStop();
    speechFreeSample();
    speaker_SetSpeaker(speaker);
    s.followed = followed;
    s.sample = audio_LoadWav(file);
    if (!s.sample) return 1;
    s.volume = volume;
    s.rate = kSpeechRateOne;
    s.level = wac_SpeechLevel(wsnd_EffectsVolume());
    wac_StartSpeechSample(s.sample);
    return 0;
}

void wac_PlaySpeech(SndTrigSet* set, DCB* speaker) {
    if (!set || !speaker) return;
    WacSpeech& s = wac_State.speech;
    if (wac_SpeechPlaying()) {
        wsnd_PlayFrom(set, speaker->pos, speaker);
        return;
    }
    speechStop();
    speechFreeSample();
    speaker_SetSpeaker(speaker);
    s.followed = speaker;
    uint32_t rate = kSpeechRateOne;
    int32_t volume = 0, range = 0;
    Aud1Sound* sample = sndtrig_PickMember(set, &rate, &volume, &range);
    if (!sample) return;
    s.volume = volume;
    s.rate = rate;
    s.level = wac_SpeechLevel(wsnd_EffectsVolume());
    // The set's member stays the bank's: only a sample loaded from a file is the channel's to free.
    wac_StartSpeechSample(sample);
}

void wac_UpdateSpeech() {
    WacSpeech& s = wac_State.speech;
    if (!speaker_State.channel) return;
    const DCB* f = s.followed;
    if (f && (!f->def_index || !f->def || (f->flags & kSpeechDead))) {
        wac_ForgetSpeech();
        return;
    }
    if (!audio_IsPlaying(speaker_State.channel)) {
        speaker_SetChannel(0);
        speechFreeSample();
        return;
    }
    int32_t pan = 0, packed = 0;
    speechPlacement(&pan, &packed);
    audio_SetChannel(speaker_State.channel, pan, packed >> 8 & 0xFF, packed & 0xFF, s.rate);
}

void wac_ForgetSpeech() {
    speechStop();
    speechFreeSample();
    speaker_SetSpeaker(nullptr);
    wac_State.speech.followed = nullptr;
}

int32_t wac_SpeechPlaying() { return speaker_Playing(); }

// The camera frame's step of the speech channel: a speech whose speaker died or went stops, a
// playing one follows its speaker.
void wac_StopSpeech(int32_t, DCB*) { wac_UpdateSpeech(); }
