/*
 * Collects notes on what was drawn in one global state and keeps those of the last closed frame
 * for printing and searching. Storing goes through framerep_Note: the once-only and text variants
 * filter first and then call it. framerep_EndFrame swaps the finished list into `last`, and
 * framerep_Find and framerep_Text read only that list, so a note shows up once its frame is
 * closed. Nothing here locks, so calls must not overlap between threads.
 */
#include "gfx/frame_report.h"

#include <cstdio>
#include <cstring>

FrameReportState framerep_State;

void framerep_Reset() { framerep_State = FrameReportState{}; }

void framerep_Enable(bool on) {
    framerep_State.enabled = on ? 1 : 0;
    // `last` is kept, so the final closed frame can still be printed after noting goes off.
    if (!on) {
        framerep_State.current.clear();
        framerep_State.noted.clear();
        framerep_State.dropped = 0;
    }
}

// Null counts as empty, and a longer text is cut to size - 1 bytes so that the terminator fits;
// `size` must be at least 1.
static void copyText(char* out, size_t size, const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    if (n >= size) n = size - 1;
    std::memcpy(out, text, n);
    out[n] = 0;
}

void framerep_Note(int32_t kind, const char* name, const char* detail, int32_t value) {
    FrameReportState& s = framerep_State;
    if (!s.enabled) return;
    if (int32_t(s.current.size()) >= kFrameReportMaxNotes) {
        ++s.dropped;
        return;
    }
    FrameDrawNote& n = s.current.emplace_back();
    n.kind = kind;
    copyText(n.name, sizeof n.name, name);
    copyText(n.detail, sizeof n.detail, detail);
    n.value = value;
}

void framerep_NoteOnce(const void* who, int32_t kind, const char* name, const char* detail, int32_t value,
                       int32_t height) {
    FrameReportState& s = framerep_State;
    // insert() reports whether `who` was new, so a repeat ends here. A null `who` is noted each
    // time.
    if (!s.enabled || (who && !s.noted.insert(who).second)) return;
    const size_t before = s.current.size();
    framerep_Note(kind, name, detail, value);
    // framerep_Note returns nothing, so an unchanged size is the sign that back() is not this
    // note.
    if (s.current.size() == before) return;  // past the limit
    s.current.back().height = height;
    s.current.back().who = who;
}

void framerep_SetTextOwner(const char* owner) {
    copyText(framerep_State.textOwner, sizeof framerep_State.textOwner, owner);
}

void framerep_NoteText(const char* text) {
    FrameReportState& s = framerep_State;
    if (!s.enabled || !s.textOwner[0] || !text || !text[0]) return;
    char flat[sizeof(FrameDrawNote::detail)];
    copyText(flat, sizeof flat, text);
    for (char* c = flat; *c; ++c)
        if (*c == '\n' || *c == '\r' || *c == '\t') *c = ' ';
    framerep_Note(FDRAW_TEXT, s.textOwner, flat);
}

FrameTextOwner::FrameTextOwner(const char* owner) {
    copyText(previous_, sizeof previous_, framerep_State.textOwner);
    framerep_SetTextOwner(owner);
}

FrameTextOwner::~FrameTextOwner() { framerep_SetTextOwner(previous_); }

void framerep_EndFrame() {
    FrameReportState& s = framerep_State;
    if (!s.enabled) return;
    // Swapping reuses both buffers instead of copying the notes.
    s.last.swap(s.current);
    s.current.clear();
    s.noted.clear();
    s.lastDropped = s.dropped;
    s.dropped = 0;
    ++s.frames;
}

const char* framerep_KindName(int32_t kind) {
    static const char* const kNames[FDRAW_KIND_COUNT] = {"person",    "object", "weapon", "hud",        "overlay",
                                                         "particles", "effect", "sound",  "weaponanim", "text"};
    return kind >= 0 && kind < FDRAW_KIND_COUNT ? kNames[kind] : "?";
}

// The pointers lead into `last` and die when the next frame is closed or the state is reset.
std::vector<const FrameDrawNote*> framerep_Find(int32_t kind, const char* name) {
    std::vector<const FrameDrawNote*> found;
    for (const FrameDrawNote& n : framerep_State.last)
        if (n.kind == kind && (!name || std::strcmp(n.name, name) == 0)) found.push_back(&n);
    return found;
}

std::string framerep_Text() {
    std::string text;
    // The longest line fits: 10 + 31 + 95 + 11 characters and three blanks make 150.
    char line[160];
    for (const FrameDrawNote& n : framerep_State.last) {
        if (n.kind == FDRAW_TEXT) {
            std::snprintf(line, sizeof line, "text %s %s\n", n.name[0] ? n.name : "-", n.detail);
            text += line;
            continue;
        }
        std::snprintf(line, sizeof line, "%s %s %s %d", framerep_KindName(n.kind), n.name[0] ? n.name : "-",
                      n.detail[0] ? n.detail : "-", int(n.value));
        text += line;
        if (n.kind == FDRAW_PERSON) text += " " + std::to_string(n.height);
        text += '\n';
    }
    if (framerep_State.lastDropped > 0) {
        std::snprintf(line, sizeof line, "dropped %d\n", int(framerep_State.lastDropped));
        text += line;
    }
    return text;
}
