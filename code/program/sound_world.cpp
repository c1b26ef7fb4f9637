// Connects world sound to the running game: clock, listener, line of sight and sound binding.
#include "program/sound_world.h"

#include "character/console.h"
#include "engine/wsnd.h"
#include "mission/dlg.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "weapons/ammodef.h"
#include "weapons/weapondef.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/query.h"

namespace {

const DCB* soundListener() { return cam_State.target; }

// The listener and the two objects linked to it: the one it sits at and the one that carries it.
bool soundListenerGroup(const DCB* object) {
    const DCB* listener = soundListener();
    return object && listener && (object == listener || object == listener->riding || object == listener->rider);
}

// The object world's line test in its plain mode: 0 when the terrain cuts the line (the only
// answer world sound counts as blocked), 1 or the blocking object otherwise.
int soundLineOfSight(const DCB* listener, const DCB* source, const int32_t from[3], const int32_t to[3],
                     int32_t heightOffset) {
    return query_LineOfSight(const_cast<DCB*>(listener), const_cast<DCB*>(source), from, to, heightOffset, 0,
                             nullptr) == 0
               ? 0
               : 1;
}

// A slot holds an object while its item-definition index is set.
bool soundObjectExists(const DCB* object) { return object && object->def_index != 0; }

int32_t soundObjectIndex(const DCB* object) { return dcb_PersonIndex(object); }

const int32_t* soundObjectPosition(const DCB* object) { return object ? object->pos : nullptr; }

bool soundPaused() { return mission_paused != 0; }

// The first loop sound of the object's item definition.
SndTrigSet* soundObjectLoopSet(const DCB* object) {
    return object && object->def ? object->def->soundloopSets[0] : nullptr;
}

void soundBindWeapons() {
    ammodef_BindSounds();
    wpn_PreloadSounds();
}

void soundConsoleMessage(const char* text, int32_t colour, int32_t time) {
    console_AddMessage(text, static_cast<uint32_t>(colour), time);
}

int soundStartDialog(const char* name) { return dlg_Start(name); }

// The mission flow loads, resets and unloads the mission's dialogs itself (its start and clear
// steps), so world sound is handed only the start by name; its other dialog services stay null.
WsndWorld makeSoundWorld() {
    WsndWorld w{};
    w.missionFrame = [] { return static_cast<uint32_t>(mission_tick); };
    w.listenerObject = soundListener;
    w.isListenerGroup = soundListenerGroup;
    w.lineOfSight = soundLineOfSight;
    w.objectExists = soundObjectExists;
    w.objectIndex = soundObjectIndex;
    w.objectPosition = soundObjectPosition;
    w.paused = soundPaused;
    w.objectLoopSet = soundObjectLoopSet;
    w.bindWeaponSounds = soundBindWeapons;
    w.consoleMessage = soundConsoleMessage;
    w.dlgStart = soundStartDialog;
    return w;
}

const WsndWorld kGameSoundWorld = makeSoundWorld();

}  // namespace

void program_InstallSoundWorld() { wsnd_SetWorld(&kGameSoundWorld); }

const WsndWorld* program_SoundWorld() { return &kGameSoundWorld; }
