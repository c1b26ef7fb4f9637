// Mission start's parts beside the step list: the start record and its single-play hooks, the
// object types of the loaded mission, the building parts, the score file's table lookups and the
// key wait over the mission's own loading picture.
#include <strings.h>

#include <cstring>

#include "ai/ai.h"
#include "ai/trun.h"
#include "character/charattr.h"
#include "engine/input.h"
#include "engine/sndtrig.h"
#include "engine/sys.h"
#include "engine/text.h"
#include "engine/wsnd.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/font.h"
#include "gfx/ghw.h"
#include "gfx/image.h"
#include "gfx/imagefile.h"
#include "gfx/model_parts.h"
#include "mission/event.h"
#include "mission/loadscr.h"
#include "mission/mission.h"
#include "mission/mission_start.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "platform/window.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/itemdef_start.h"
#include "world/partwords.h"
#include "world/volume.h"

// Holds the start record and the work on loaded objects that a mission start needs. Types are
// enabled first, so that each object can take its definition and models; the building parts are
// then registered from those same fields. The hooks in the shared record stand between this code
// and the network, and on a networked client they ask for the state of objects the server owns.
// The table lookups stand alone, while the key wait draws with the loading screen's picture and
// colour.
MissionStartState mstart_State;

namespace {

constexpr int32_t kStartEvacItem = 2143;  // the item type every mission enables
constexpr int32_t kStartCammoCode = 10;
constexpr int32_t kStartPartKind = 8;  // a part entry that breaks off a building
constexpr int32_t kStartPartWords = 16;

void mstartNothing() {}
void mstartState(int32_t) {}
int32_t mstartJoined() { return 0; }
void mstartSend(const char*, uint32_t, uint32_t, uint32_t) {}
void mstartTiles(uint32_t out[2]) { out[0] = out[1] = 0; }
void mstartObject(DCB*) {}
int32_t mstartNoSlot() { return -1; }
int32_t mstartNoServer() { return 0; }
uint32_t mstartAllFeatures() { return 0; }

// An id without a definition gives a negative index and is skipped silently, so callers may pass
// lookup results unchecked.
void mstartEnable(int32_t itemId) {
    const int32_t index = itemdef_FindById(itemId);
    if (index >= 0) dcb_EnableItemType(index);
}

// A networked pure client's object the server owns: it waits for the server's state.
bool mstartServerOwned(const DCB& o) {
    // At least one of bits 2 and 3 must be set and bit 0 clear: flags 0x4 qualify, 0x5 do not. On
    // a host or in single play the answer is always false.
    return server_IsNetworked() && !server_IsHost() && !(o.flags & 1) && (o.flags & 0xC);
}

// Clears the two bits that mstartServerOwned tests, so ownership must be read before this call;
// afterwards the same object no longer counts as server-owned.
void mstartTakeOver(DCB* o) {
    o->flags &= ~0xCu;
    o->live = 1;
    mstart_State.hooks.requestObjectState(o);
}

// The mission file gives an object its definition but no model: the definition's models exist only
// once its type is enabled, so the object takes them here: its own and the wreck models (the
// destroyed and final husk) it shows and breaks into when it is destroyed.
void mstartTakeModels(DCB* o) {
    ItemDef* def = itemdef_Get(o->def_index);
    if (!def) return;
    // Building registration later skips objects whose def or model is null, so these fields must
    // be filled before it runs.
    o->def = def;
    o->model = def->models[0];
    o->model_dead = def->models[1];
    o->model_husk_final = def->models[2];
}

void mstartProgress(int32_t showProgress, int32_t value) {
    if (showProgress) loadscr_Step(value);
}

}  // namespace

// Every pointer must get a function here, because mstartTakeOver calls its hook without a null
// check. A hook added to the struct needs a default too, or it stays null from the empty
// initialiser.
MissionStartHooks mstart_DefaultHooks() {
    MissionStartHooks h{};
    h.serverLoading = h.resetSessionLists = h.flush = h.serverInformation = h.beginGameInfo = h.buildGameInfo =
        mstartNothing;
    h.sessionInformation = h.resetGameState = h.applyProfile = h.copyWeaponNames = h.hudLoadDefs = mstartNothing;
    h.sendWeaponNames = h.resetClientMission = h.loadTextures = h.resetMissionCounters = mstartNothing;
    h.resetClientFrame = h.hudMissionReset = h.readyRobots = h.tallyMissionPeople = mstartNothing;
    h.serverRunning = h.resetFrameTimers = h.hudRelease = mstartNothing;
    h.modelSwitches = mstartAllFeatures;
    h.serverMissionState = mstartState;
    h.requestSetup = h.requestSync = mstartJoined;
    h.sendMissionLoaded = mstartSend;
    h.tileValues = mstartTiles;
    h.requestObjectState = mstartObject;
    h.takeLoadSlot = mstartNoSlot;
    h.requestLoad = h.awaitLoadAnswer = mstartNoServer;
    return h;
}

// Also puts the default hooks back and clears the wind settings, so anything installed or chosen
// earlier must be set again after a reset.
void mstart_Reset() { mstart_State = MissionStartState{}; }

void mstart_SetWindSettings(int32_t singlePlay, int32_t networked) {
    mstart_State.windSetting = singlePlay >= 0 && singlePlay <= 2 ? singlePlay : 0;
    mstart_State.netWindSetting = networked >= 0 && networked <= 2 ? networked : 0;
}

void mission_EnableObjectTypes(int32_t showProgress) {
    // A networked game enables the camouflage of all characters 5 to 12. Single play needs just
    // the configured one: setting 1 gives character 10, 2 gives 12, and anything else gives 11.
    if (server_IsNetworked()) {
        for (int32_t c = 5; c <= 12; ++c) mstartEnable(charattr_GetCammo(c, kStartCammoCode));
    } else {
        const int32_t setting = mstart_State.configuredCharacter;
        mstartEnable(charattr_GetCammo(setting == 1 ? 10 : setting == 2 ? 12 : 11, kStartCammoCode));
    }
    mstartEnable(kStartEvacItem);
    mstartProgress(showProgress, 6);
    mstartProgress(showProgress, 7);
    itemdef_PreloadFixed();
    gunship_LoadCtrl();
    farp_EnableTypes();
    mstartProgress(showProgress, 8);
    for (const DcbSpan span : {dcb_ObjectArrays()[1], dcb_ObjectArrays()[2]}) {
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            DCB& o = span.array[i];
            // Definition index 0 marks a slot without an object type, here and in the loops below.
            if (!o.def_index) continue;
            // The type must be enabled before mstartTakeModels, since the definition has no models
            // to copy until then.
            dcb_EnableItemType(o.def_index);
            mstartTakeModels(&o);
            if (mstartServerOwned(o)) mstartTakeOver(&o);
        }
        mstartProgress(showProgress, 9);
    }
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        DCB& p = dcb_Arrays.people[i];
        if (!p.def_index) continue;
        // A person with bit 0 set also needs the camouflage type of their own character, which the
        // definition index alone does not enable.
        if (p.flags & 1) mstartEnable(charattr_GetCammo(p.player_index, kStartCammoCode));
        dcb_EnableItemType(p.def_index);
        mstartTakeModels(&p);
        if (!mstartServerOwned(p)) continue;
        mstartTakeOver(&p);
        // Reached only for server-owned people: mstartTakeOver has marked them live, but they hold
        // no hit points of their own.
        p.hit_points = 0;
    }
    if (event_HasEvacAction()) helievac_EnableTypes();
}

void mission_RunItemStartCallbacks() {
    for (int32_t i = 0; dcb_Arrays.items && i < dcb_Arrays.itemCount; ++i) {
        DCB& o = dcb_Arrays.items[i];
        const ObjSpawnFn callback = o.def_index ? itemdef_MissionStartCallback(o.def_index) : nullptr;
        if (callback && !class_IsNoOp(callback)) callback(&o);
    }
}

// The masks keep the index to 12 bits and the group to 5, so the result fits 32 bits. Index 3 with
// group 2 gives 0x302, shifted to 0x302000. Values beyond the masks wrap: group 33 yields the same
// word as group 1.
uint32_t mission_BuildingPartWord(int32_t index, int32_t group) {
    return ((uint32_t(index & 0xFFF) << 8) + uint32_t(group & 0x1F)) << 12;
}

void mission_RegisterBuildingParts() {
    for (int32_t i = 0; dcb_Arrays.decorations && i < dcb_Arrays.decorationCount; ++i) {
        DCB& d = dcb_Arrays.decorations[i];
        if (!d.def_index || !d.def || d.def->category != ITEM_BUILDING) continue;
        const ModelNode* model = d.model;
        if (!model) continue;
        // Counts the words accepted for this one decoration; a refused word (negative result) does
        // not use up any of the 16 places.
        int32_t registered = 0;
        for (int32_t j = 0; j < model_PartGroupCount(model); ++j) {
            int32_t kinds[64];
            const int32_t n = model_PartKinds(model, j, kinds, 64);
            for (int32_t k = 0; k < n && registered < kStartPartWords; ++k)
                if (kinds[k] == kStartPartKind && world_AddPartWord(&d, mission_BuildingPartWord(i, j)) >= 0)
                    ++registered;
        }
    }
    // A second pass, so that the parts of all buildings are registered before any object's indoor
    // state is worked out. Buildings in the decoration array are left out.
    for (const DcbSpan span : {dcb_ObjectArrays()[1], dcb_ObjectArrays()[2]})
        for (int32_t i = 0; span.array && i < span.count; ++i) {
            DCB& o = span.array[i];
            if (o.def_index && o.def && !(span.array == dcb_Arrays.decorations && o.def->category == ITEM_BUILDING))
                world_UpdateIndoorState(&o);
        }
}

const MissionKeyedEntry* mission_FindKeyed(const MissionKeyedEntry* table, int32_t key) {
    // A null pointer ends the search even if that entry's key would match. With duplicate keys the
    // first entry wins.
    for (; table && table->pointer; ++table)
        if (table->key == key) return table;
    return nullptr;
}

const MissionNamedEntry* mission_FindNamed(const MissionNamedEntry* table, const char* name) {
    // Checked first because strcasecmp must not be given a null string.
    if (!name) return nullptr;
    for (; table && table->name; ++table)
        if (strcasecmp(table->name, name) == 0) return table;
    return nullptr;
}

void mission_KeyWait() {
    ++mstart_State.keyWaits;
    // Drops keys pressed during loading, which would otherwise end the wait at once.
    input_FlushKeys();
    const Canvas2D* screen = &draw2d_State.screen;
    GImage* arrow = nullptr;
    ImageRec rec{};
    int32_t arrowSize[2] = {0, 0};
    if (image_ReadTGA(&rec, "newarow1.tga") == IMAGE_OK && rec.pixels) {
        arrow = ghw_ImageCreate("arrow");
        // The arrow is sized for an 800 by 600 screen and scaled with integer division: 32 pixels
        // wide becomes 40 on a 1024-wide screen.
        arrowSize[0] = rec.width * screen->width / 800;
        arrowSize[1] = rec.height * screen->height / 600;
        // If the pixels cannot be set, the image is released and the wait goes on without an
        // arrow.
        if (arrow && ghw_ImageSetPixels(arrow, rec.pixels, rec.width, rec.height, 0x300600, 0x140000) != 0) {
            ghw_ImageFree(arrow);
            arrow = nullptr;
        }
    }
    image_Free(&rec);
    SndTrigParams sound{};
    sound.rate = 0x10000;
    sound.volume = 100;
    if (wsnd_BankA()) sndtrig_PlaySetByName("START_MISSION", &sound, wsnd_BankA());
    plat_InputPrompt();
    for (;;) {
        if (pump_messages()) {  // the program is quitting: the wait ends, the code says so
            missionclock_SetExitCode(MISSION_QUIT);
            break;
        }
        if (input_GetKey() != 0 || (input_State.mouse.buttons & 0x13)) break;
        ghw_BeginScene();
        if (loadscr_State.picture) {
            const int32_t rect[4] = {0, 0, screen->width, screen->height};
            ghw_ImageDraw(loadscr_State.picture, rect, loadscr_State.colour);
        }
        // Bit 0x200 of the tick count flips every 512 ticks, which switches the text between white
        // and the tinted colour.
        const uint32_t colour = (sys_TickCount() & 0x200) ? 0xFFFFFFFF : 0xFFFF8080;
        font_DrawCenterV(&font_State.shared[FONT_DISPLAY], 512, 730, text_Get("LoadingText", "LT_Continue"), colour, 0);
        if (arrow) {
            // Mouse positions are in a 640 by 480 space, unlike the arrow's size: x 320 lands at
            // 512 on a 1024-wide screen.
            const int32_t x = input_State.mouse.x * screen->width / 640, y = input_State.mouse.y * screen->height / 480;
            const int32_t rect[4] = {x, y, x + arrowSize[0], y + arrowSize[1]};
            ghw_ImageDraw(arrow, rect, 0xFFFFFFFF);
        }
        ghw_EndScene();
        ghw_Present();
        sys_Sleep(15);  // about one frame: the prompt blinks at 0.5 s, the wait need not spin
    }
    // One last frame without text or arrow, so the bare picture stays on screen after the wait,
    // also when quitting.
    ghw_BeginScene();
    if (loadscr_State.picture) {
        const int32_t rect[4] = {0, 0, screen->width, screen->height};
        ghw_ImageDraw(loadscr_State.picture, rect, loadscr_State.colour);
    }
    ghw_EndScene();
    ghw_Present();
    if (arrow) ghw_ImageFree(arrow);
}
