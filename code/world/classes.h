// Object class tables: the plain functions that an item definition's class tags bind to, the
// records of the five tables and the binders that look a tag up. Objects have no class
// hierarchy: a definition names its behaviour by tag, start-up copies the bound functions into
// the definition, and every object copies them from its definition.
#pragma once

#include <cstdint>
#include <span>

struct DCB;
struct ItemDef;
struct ObjNetContext;
struct FixMatrix;
struct PosRecord;
struct RenderModel;

// Event numbers understood by every object class's event function (no other number is sent).
enum : int32_t {
    OBJ_EVENT_DECIDE = 0,     // decide_steps ran out, or hit points were just set to zero or below
    OBJ_EVENT_HIT = 1,        // damage already taken off hit_points, last_attacker set
    OBJ_EVENT_BLAST = 2,      // area blast
    OBJ_EVENT_KNIFE = 3,      // knife attack
    OBJ_EVENT_DESTROYED = 4,  // destroyed by the server's word (parameter: 0 or the cause)
    OBJ_EVENT_TOUCHED = 6,    // a moving character ran into the object
    OBJ_EVENT_OPEN = 7,       // mission door action
    OBJ_EVENT_CLOSE = 8,      // mission door action
};

// Slot signatures. The event result is ignored by every caller.
using ObjEventFn = int32_t (*)(DCB* object, int32_t event, int32_t param);
using ObjSpawnFn = void (*)(DCB* object);
// Target query: the second argument is always 0 and never read; pose (six words) and target are
// optional outputs.
using ObjQueryFn = int32_t (*)(DCB* object, int32_t unused, int32_t* pose, DCB** target);
// Network state codec: the context (server/objnet.h) names the object, the mode (build or
// apply, on the server or a client), the event code and the payload. Result: 0 when built or
// applied, -1 when the mode or code is not handled.
using ObjNetStateFn = int32_t (*)(ObjNetContext* context);
using ThinkFn = void (*)(DCB* object);
// Draws one level of detail (0 to 3) of a model for the object; rendererArg is the world
// renderer's and unused by the object drawers.
using DrawFn = void (*)(RenderModel* level, void* rendererArg, DCB* object, int32_t lod);
using DrawPrepFn = void (*)(DCB* object);
// The world-space part matrices of the object's model, or null for none.
using MatricesFn = FixMatrix* (*)(void* renderData, DCB* object, int32_t zero);
using InputCommandFn = int32_t (*)(DCB* object, int32_t command, int32_t param1, int32_t param2, int32_t param3);
using InputFrameFn = void (*)(DCB* object);
// Writes the eye or camera pose of the controlled object; non-zero when it did.
using InputViewFn = int32_t (*)(DCB* object, PosRecord* eye);
// Save fix-up: direction 1 before the object's save record is written, 0 after it was read.
using DiskFixupFn = int32_t (*)(DCB* object, uint8_t* record, int32_t direction);

struct ObjectClass {
    char tag[8];
    ObjEventFn event;
    ObjSpawnFn spawn;
    ObjQueryFn query;
    ObjNetStateFn netstate;
};

struct ThinkClass {
    char tag[8];
    ThinkFn think;
    ThinkFn think2;
};

struct VisualClass {
    uint32_t code;  // four characters, the first in the most significant byte
    DrawFn draw;
    DrawPrepFn second;
    MatricesFn matrices;
};

struct InputClass {
    char tag[8];
    InputCommandFn command;
    InputFrameFn frame;
    InputViewFn view;
};

struct DiskClass {
    char name[16];
    DiskFixupFn fixup;
};

// The constant tables, each in its search order.
std::span<const ObjectClass> class_ObjectClasses();
std::span<const ObjectClass> class_VehicleClasses();
std::span<const ThinkClass> think_MoveClasses();
std::span<const ThinkClass> think_ThinkClasses();
std::span<const VisualClass> objdraw_VehicleVisuals();
std::span<const VisualClass> objdraw_Visuals();
std::span<const InputClass> itemdef_VehicleInputs();
std::span<const InputClass> itemdef_PersonInputs();
std::span<const DiskClass> class_DiskClasses();

// The four characters of a visual class name packed as the tables hold them ("gnrc" ->
// 0x676E7263); a name shorter than four characters packs its terminator and stops.
uint32_t objdraw_PackCode(const char* name);

// The rows the binders choose for a tag (the default row when none matches); never null.
const ObjectClass* class_FindObjectClass(const char* tag);
const ThinkClass* think_FindClass(const char* tag);
const InputClass* itemdef_FindInputClass(const char* name);
const VisualClass* objdraw_FindVisualRow(uint32_t code);

// Copies event, spawn, query and netstate of the first vehicle class, then object class, whose
// tag equals the text (case-insensitive); the "null" object class when none does.
void class_BindItemDef(const char* tag, ItemDef* def);
// Copies think and think2 of the first move class, then think class, matching the tag; the
// "null" think class (render_NoOp, null) when none does.
void think_BindItemDef(const char* tag, ItemDef* def);
// The draw and pre-draw functions of the visual code (vehicle visuals first); the first built-in
// row ("gnrc") when no row has the code. Either output may be null.
void objdraw_FindVisualClass(uint32_t code, DrawFn* draw, DrawPrepFn* second);
// The matrices function of the visual code, with the same search and default.
MatricesFn objdraw_GetMatrixFn(uint32_t code);
// The save fix-up row of a "disk_function" name; null for an empty name or no match.
const DiskClass* class_FindDiskClass(const char* name);

// True when the function is the shared empty function of its slot type: the callers skip it.
bool class_IsNoOp(ThinkFn fn);
bool class_IsNoOp(ObjEventFn fn);
bool class_IsNoOp(ObjQueryFn fn);
