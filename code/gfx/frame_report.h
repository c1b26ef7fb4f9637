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
    FDRAW_TEXT,       // a text a menu screen or an overlay drew: name = the screen or overlay, detail = the text
    FDRAW_KIND_COUNT,
};

struct FrameDrawNote {
    int32_t kind = 0;
    char name[32] = {};
    char detail[96] = {};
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
    char textOwner[32] = {};                // the screen or overlay whose texts are noted ("" none)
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
// Names the menu screen or overlay that the texts drawn from now on belong to ("" or null: texts
// are not noted, as the HUD's are not). Returns nothing; FrameTextOwner keeps the previous name.
void framerep_SetTextOwner(const char* owner);
// Notes a text the font layer drew for the current owner (nothing without one): line breaks and
// tabs become blanks, an empty text is not noted.
void framerep_NoteText(const char* text);
// Names the owner of the texts drawn while it lives and gives the previous owner back at its end.
class FrameTextOwner {
public:
    explicit FrameTextOwner(const char* owner);
    ~FrameTextOwner();
    FrameTextOwner(const FrameTextOwner&) = delete;
    FrameTextOwner& operator=(const FrameTextOwner&) = delete;

private:
    char previous_[32];
};
// Closes the frame (the present calls it): its notes become the last frame's.
void framerep_EndFrame();

// The kind's word in the printed report ("person", "object", "weapon", "hud", "overlay",
// "particles", "effect", "sound", "weaponanim", "text"); "?" out of range.
const char* framerep_KindName(int32_t kind);
// The last frame's notes of a kind (and name, when not null), in the order they were noted.
std::vector<const FrameDrawNote*> framerep_Find(int32_t kind, const char* name = nullptr);
// The last frame as text, one note a line: "KIND NAME DETAIL VALUE" (an empty detail as "-"), a
// person's line followed by its height: "person CLASS MODEL VALUE HEIGHT", a text's without a value:
// "text OWNER TEXT".
std::string framerep_Text();
