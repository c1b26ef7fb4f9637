// What a frame drew, for scripted runs and the tests that look at a frame. The game's drawers note
// each thing they put on the screen (a person with its model, the weapon in hand, a HUD element by
// name, the live particles) and the present closes the frame: its notes become the last frame's,
// which a script step prints and a test reads. Noting is off until something turns it on, so a
// played game pays one test a note.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

enum FrameDrawKind : int32_t {
    FDRAW_PERSON,     // a person drawn through its visual class: name = class, detail = model, height
    FDRAW_OBJECT,     // any other world object drawn: name = class, detail = model
    FDRAW_WEAPON,     // the first-person weapon: name = weapon, detail = model, value = its motion
    FDRAW_HUD,        // a HUD element: name = element, detail = its text, value = its number
    FDRAW_OVERLAY,    // an overlay window or page: name = overlay, detail = title
    FDRAW_PARTICLES,  // live particles: name = manager or effect, value = count
    FDRAW_EFFECT,     // a screen or world effect (muzzle flash, scorch mark, tracer, scope view)
    FDRAW_SOUND,      // a sound set started since the last frame: name = set, detail = sound, value = plays
    FDRAW_VIEWANIM,   // the first-person weapon's animation: name = weapon, detail = sequence, value = frame
    FDRAW_KIND_COUNT,
};

struct FrameDrawNote {
    int32_t kind = 0;
    char name[32] = {};
    char detail[48] = {};
    int32_t value = 0;
    int32_t height = 0;         // a person: its height on the screen in pixels (0 when out of view)
    const void* who = nullptr;  // the thing a once-a-frame note was made for (compared, never read)
};

constexpr int32_t kFrameReportMaxNotes = 4096;  // per frame; more are counted, not kept

struct FrameReportState {
    int32_t enabled = 0;
    int32_t frames = 0;   // frames closed since the reset
    int32_t dropped = 0;  // notes past the limit in the frame being drawn
    int32_t lastDropped = 0;
    std::vector<FrameDrawNote> current;     // the frame being drawn
    std::vector<FrameDrawNote> last;        // the last presented frame
    std::unordered_set<const void*> noted;  // the things noted once in the frame being drawn
};
extern FrameReportState framerep_State;
void framerep_Reset();

// Turns noting on or off (off drops what the frame being drawn had noted).
void framerep_Enable(bool on);
// Notes one drawn thing in the frame being drawn; nothing while noting is off. Texts are cut to
// their field's size.
void framerep_Note(int32_t kind, const char* name, const char* detail = "", int32_t value = 0);
// Notes a thing the frame may draw several times (its shadow, its reflection, a second pass of
// its windows) once: a later note of the same `who` in the same frame is dropped. The note keeps
// `who` and `height`.
void framerep_NoteOnce(const void* who, int32_t kind, const char* name, const char* detail = "", int32_t value = 0,
                       int32_t height = 0);
// Closes the frame (the present calls it): its notes become the last frame's.
void framerep_EndFrame();

// The kind's word in the printed report ("person", "object", "weapon", "hud", "overlay",
// "particles", "effect", "sound", "weaponanim"); "?" out of range.
const char* framerep_KindName(int32_t kind);
// The last frame's notes of a kind (and name, when not null), in the order they were noted.
std::vector<const FrameDrawNote*> framerep_Find(int32_t kind, const char* name = nullptr);
// The last frame as text, one note a line: "KIND NAME DETAIL VALUE" (an empty detail as "-"), a
// person's line followed by its height: "person CLASS MODEL VALUE HEIGHT".
std::string framerep_Text();
