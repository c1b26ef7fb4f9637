#include "scene_shot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include "model_shot.h"
#include "model_writer.h"
#include "overlay_shot.h"
#include "tool_folder.h"

#include "character/cmdact.h"
#include "character/local_player.h"
#include "character/player.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/input.h"
#include "engine/math.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/util.h"
#include "gfx/canvas.h"
#include "gfx/draw2d.h"
#include "gfx/frame_report.h"
#include "gfx/ghw.h"
#include "gfx/material.h"
#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "hud/cmap.h"
#include "hud/hud.h"
#include "hud/hud_frame.h"
#include "hud/hud_state.h"
#include "mission/mission_env.h"
#include "program/frame.h"
#include "render/frame.h"
#include "render/optics.h"
#include "render/render_mission.h"
#include "render/scar.h"
#include "render/sky.h"
#include "render/trn_draw.h"
#include "render/trn_mission.h"
#include "render/trn_view.h"
#include "render/visibility.h"
#include "render/world_pass.h"
#include "terrain/env.h"
#include "terrain/trn.h"
#include "terrain/trn_lod.h"
#include "terrain/view.h"
#include "weapons/weapondef.h"
#include "weapons/wpnplayer.h"
#include "weapons/wpnslots.h"
#include "world/animmap.h"
#include "world/bone.h"
#include "world/bonefile.h"
#include "world/cam.h"
#include "world/dcb.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"

namespace fixtures {

namespace {

uint32_t angleWord(double degrees) { return uint32_t(int64_t(std::llround(degrees / 360.0 * 4294967296.0))); }
int32_t fix(double units) { return int32_t(std::llround(units * 65536.0)); }

void setCamera(const SceneShotOptions& o) {
    ViewCamera c{};
    c.x = fix(o.x);
    c.y = fix(o.y);
    c.z = o.aboveGround > 0 ? trn_GetHeight(c.x, c.y) + fix(o.aboveGround) : fix(o.z);
    c.yaw = angleWord(o.yawDegrees);
    c.pitch = angleWord(o.pitchDegrees);
    c.viewport_width = o.width;
    c.viewport_height = o.height;
    c.left = 0;
    c.top = 0;
    c.right = o.width - 1;
    c.bottom = o.height - 1;
    c.fov = fix(o.fovDegrees);
    view_SetupFrustum(&view_State.current, &c);
    view_State.currentValid = 1;
    // The camera object too: the water's reflection looks from its position and angles.
    cam_State.position[0] = c.x, cam_State.position[1] = c.y, cam_State.position[2] = c.z;
    cam_State.yaw = int32_t(c.yaw), cam_State.pitch = int32_t(c.pitch), cam_State.roll = 0;
}

// The screen point of a world point through the camera the terrain view left set.
void project(double x, double y, double z, const SceneShotOptions& o, float out[2]) {
    const MatrixF& m = r3d_Camera().viewProj;
    const float p[4] = {float(-y), float(z), float(x), 1.0f};
    float r[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 4; ++k) r[c] += p[k] * m.m[k][c];
    if (!(r[3] > 0.0f)) return;
    out[0] = (r[0] / r[3] * 0.5f + 0.5f) * float(o.width);
    out[1] = (0.5f - r[1] / r[3] * 0.5f) * float(o.height);
}

// The shot's objects: models read from the writers, the definitions and the draw list.
struct ShotObjects {
    ModelNode* house = nullptr;
    ModelNode* person = nullptr;
    ItemDef houseDef{}, personDef{};
    const SceneShotOptions* options = nullptr;
    SceneShotResult* result = nullptr;
};
ShotObjects* g_objects = nullptr;

ModelNode* sceneModel(const MdlFile& file) {
    const std::vector<uint8_t> bytes = mdl_Write(file);
    ModelNode* node = new ModelNode{};
    if (model_ReadMemory(node, bytes.data(), bytes.size()) != 0) {
        model_ReleaseNode(node);
        delete node;
        return nullptr;
    }
    return node;
}

void freeModel(ModelNode* node) {
    if (!node) return;
    model_ReleaseNode(node);
    delete node;
}

// The level draw of the shot's objects: lists the object, and marks a person on the screen.
void drawMarker(RenderModel*, void*, DCB* object, int32_t) {
    if (!g_objects) return;
    g_objects->result->drawList.push_back(object->name);
    if (object->def != &g_objects->personDef) return;
    float at[2] = {-1, -1};
    project(object->pos[0] / 65536.0, object->pos[1] / 65536.0, object->pos[2] / 65536.0 + 1.0, *g_objects->options,
            at);
    const float h = float(g_objects->options->markerSize) / 2;
    GScreenVertex quad[4] = {};
    const float xs[4] = {at[0] - h, at[0] + h, at[0] - h, at[0] + h},
                ys[4] = {at[1] - h, at[1] - h, at[1] + h, at[1] + h};
    for (int i = 0; i < 4; ++i) {
        quad[i].x = xs[i], quad[i].y = ys[i], quad[i].z = 0.0f, quad[i].rhw = 1.0f;
        quad[i].diffuse = kSceneMarkerColor;
    }
    if (GMaterial* flat = ghw_GetSysMaterial(1)) flat->Select(0x300000);  // as the 2D lines draw
    ghw_DrawPrimitive(GFXPT_TRIANGLESTRIP, quad, 4);
}

DCB* placeObject(DCB* o, const char* name, ItemDef* def, ModelNode* model, double x, double y, double z,
                 int32_t radius) {
    o->def_index = 1;
    o->def = def;
    o->model = model;
    o->radius = radius;
    o->pos[0] = fix(x), o->pos[1] = fix(y), o->pos[2] = fix(z);
    math_IdentityFix(&o->matrix);
    for (int k = 0; k < 3; ++k) o->matrix.m[k][3] = o->pos[k];
    o->terrain_retest = 100;  // the shot's single frame skips the terrain's sight test
    str_Copy(o->name, sizeof o->name, name);
    for (int l = 0; l < model_LevelCount(model); ++l) model_SetLevelDraw(model, l, drawMarker);
    return o;
}

bool placeObjects(const SceneShotOptions& o, ShotObjects* objects) {
    objects->house = sceneModel(mdl_SampleBuilding("SAMPLEHOUSE.TGA"));
    objects->person = sceneModel(mdl_SamplePerson("SOLD01.TGA"));
    if (!objects->house || !objects->person || dcb_AllocArrays() != 1) return false;
    dcb_ClearAll();
    objects->houseDef.category = ITEM_BUILDING;
    objects->personDef.category = ITEM_PERSON;
    const double ground = double(trn_GetHeight(fix(o.x + 30), fix(o.y))) / 65536.0;
    DCB* house = &dcb_Arrays.decorations[dcb_Arrays.decorationCount++];
    placeObject(house, "house", &objects->houseDef, objects->house, o.x + 30, o.y, ground + 3.9, 8 << 16);
    DCB* hidden = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
    placeObject(hidden, "hidden", &objects->personDef, objects->person, o.x + 50, o.y,
                double(trn_GetHeight(fix(o.x + 50), fix(o.y))) / 65536.0, 1 << 16);
    DCB* seen = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
    placeObject(seen, "seen", &objects->personDef, objects->person, o.x + 30, o.y + 10,
                double(trn_GetHeight(fix(o.x + 30), fix(o.y + 10))) / 65536.0, 1 << 16);
    // In the front room, seen through the open door in the wall facing the camera: the building
    // cell it stands in decides, not the occluder. Its volume word names the house's cell 1 as the
    // object world's volume query does (the shot's models have no posed parts to query).
    DCB* inside = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
    placeObject(inside, "inside", &objects->personDef, objects->person, o.x + 27, o.y - 2.5, ground + 0.5, 1 << 16);
    inside->volume_hits[0] = int32_t(uint32_t(house - dcb_Arrays.decorations) << 20 | 1u << 12);
    render_LinkPortals();  // as the mission start does once its objects exist: the portal flags
    return true;
}

// The shot's people: the folder's person items, their models and animation map loaded as a
// mission loads them, so that the world pass draws them through their visual class.
struct ShotPeople {
    bool started = false;  // definitions, animation maps and models to free
    std::vector<DCB*> placed;
};

constexpr const char* kShotPersonItems[2] = {"soldier", "enemy"};

bool placePeople(const SceneShotOptions& o, ShotPeople* people, std::string* error) {
    if (!dcb_Arrays.people) {
        if (dcb_AllocArrays() != 1) {
            *error = "no memory for the people";
            return false;
        }
        dcb_ClearAll();
    }
    people->started = true;
    itemdef_Load("items.def", kScrambleDefinitionSeed);
    itemdef_BindClasses();
    animmap_Init();
    bone_Init(kBoneMaxBones, 62.0f, anim_NextVariantCB);
    animmap_Load("soldier", kAnimMapSeed, nullptr);  // an instance without sequences when missing
    const double yaw = o.yawDegrees * 3.14159265358979 / 180.0;
    const double ahead[2] = {std::cos(yaw), std::sin(yaw)}, left[2] = {-ahead[1], ahead[0]};
    for (int32_t i = 0; i < o.people; ++i) {
        const char* item = kShotPersonItems[i % 2];
        const int32_t index = itemdef_FindByName(item);
        ItemDef* def = index > 0 ? itemdef_Get(index) : nullptr;
        if (!def || def->category != ITEM_PERSON) {
            *error = std::string("no person item ") + item + " in items.def";
            return false;
        }
        dcb_EnableItemType(index);
        if (!def->models[0]) {
            *error = std::string("no model for the person item ") + item;
            return false;
        }
        // 0 straight ahead, then 2 units to the left, 2 to the right, 4 to the left, ...
        const double side = double((i + 1) / 2 * 2) * (i % 2 ? 1.0 : -1.0);
        const double x = o.x + o.peopleDistance * ahead[0] + side * left[0];
        const double y = o.y + o.peopleDistance * ahead[1] + side * left[1];
        DCB* p = &dcb_Arrays.people[dcb_Arrays.peopleCount++];
        p->def_index = index;
        p->def = def;
        p->model = def->models[0];
        p->pos[0] = fix(x), p->pos[1] = fix(y), p->pos[2] = trn_GetHeight(p->pos[0], p->pos[1]);
        p->yaw = p->prev_pos[3] = p->lower_yaw = p->upper_yaw = int32_t(angleWord(o.yawDegrees + 180));
        p->hit_points = int16_t(def->hp);
        p->terrain_retest = 100;  // the shot's single frame skips the terrain's sight test
        str_Copy(p->name, sizeof p->name, item);
        dcb_SetupModel(p);
        dcb_RefreshMatrix(p);
        people->placed.push_back(p);
        if (!animmap_CreateInstance(p)) {
            *error = std::string("no animation map soldier for the person item ") + item;
            return false;
        }
        AnimMotion motion;
        for (int u = 0; u < 20; ++u) anim_Update(&motion, p->anim, p);
    }
    model_CreateBuffers();
    model_BuildMaterials();
    return true;
}

// Their animations, while the objects still stand.
void unposePeople(ShotPeople* people) {
    if (!people->started) return;
    for (DCB* p : people->placed)
        if (p->anim) animmap_FreeInstance(p);
    people->placed.clear();
    animmap_Shutdown();
}

// Their models and definitions, once the mission's end has let go of its own models.
void freePeople(ShotPeople* people) {
    if (!people->started) return;
    model_FreeMaterials();
    model_ClearVBFlags();
    model_FreeAll();
    itemdef_ClearRuntime();
    itemdef_FreeAll();
}

void drawFrame(const SceneShotOptions& o, SceneShotResult* r) {
    ghw_BeginScene();
    ghw_SetClearColor(0xFF000000u | (env_State.fog.current & 0xFFFFFF));
    ghw_Clear(nullptr, 3);
    r3d_ResetFrameStats();
    scar_ResetBuffers();
    sky_ApplyEnvironment();
    trn_PrepareFrame();
    render_SetView();
    trn_CullView(0);
    trn_DrawView(0);
    for (int l = 0; l < 8; ++l) r->patches += trndraw_State.patchesDrawn[l];
    r->triangles = trndraw_State.triangles;
    r->foliageTiles = trn_State.walk.foliageCount;
    if (o.people > 0) framerep_Enable(true);
    if (!g_objects && o.people <= 0) {
        // Without the world pass the water still takes its two turns after the terrain.
        trn_WaterPass(0, 0);
        trn_WaterPass(1, 0);
    } else {
        render_World(&view_State.current);
    }
    if (g_objects) {
        const DCB* people = dcb_Arrays.people;
        project(people[0].pos[0] / 65536.0, people[0].pos[1] / 65536.0, people[0].pos[2] / 65536.0 + 1.0, o,
                r->hiddenScreen);
        project(people[1].pos[0] / 65536.0, people[1].pos[1] / 65536.0, people[1].pos[2] / 65536.0 + 1.0, o,
                r->seenScreen);
        project(people[2].pos[0] / 65536.0, people[2].pos[1] / 65536.0, people[2].pos[2] / 65536.0 + 1.0, o,
                r->insideScreen);
    }
    if (o.scorch)
        project(o.scorchX, o.scorchY, double(trn_GetHeight(fix(o.scorchX), fix(o.scorchY))) / 65536.0, o,
                r->scorchScreen);
    if (o.mapView) {
        const int32_t centre[3] = {fix(o.x), fix(o.y), 0};
        TrnMapViewRecord mv{centre, o.mapRect, o.mapScale, 0x40000000u, 0, 0xFFFFFFFFu};
        r->mapTriangles = trn_DrawMapView(&mv);
    }
    ghw_EndScene();
    if (o.people > 0) {
        framerep_EndFrame();
        const std::string text = framerep_Text();
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find('\n', at), text.size());
            if (end > at) r->drawnReport.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        framerep_Enable(false);
    }
    r->pixels.assign(size_t(o.width) * size_t(o.height), 0);
    if (o.backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, r->pixels.data(), int32_t(r->pixels.size()), 1);
}

// Opens the command map on the asked tab the way the map key does, then feeds the mouse events.
void sceneShotOpenCmap(const SceneShotOptions& o) {
    cmapscr_Reset();
    cmapscr_State.mapMode = 2;
    cmap_OnToggle(1, o.cmapTab);
    if (o.cmapMouse[0] >= 0) {
        input_State.mouse.x = o.cmapMouse[0];
        input_State.mouse.y = o.cmapMouse[1];
        cmap_ScaleMouse(MOUSE_EV_MOVE, 0);
    }
    if (o.cmapClick) cmap_ScaleMouse(MOUSE_EV_LDOWN, 0);
}

// One frame through the mission frame: the player is a bare object whose own view is the shot's
// camera; the frame draws into the back buffer and presents it.
void drawMissionFrame(const SceneShotOptions& o, SceneShotResult* r) {
    using Frame = SceneShotOptions::Frame;
    const bool ownArrays = !dcb_Arrays.people && dcb_AllocArrays() == 1;
    if (ownArrays) dcb_ClearAll();
    DCB player{};
    WeaponDef scope{};
    scope.flags = kWpnScoped;
    InventorySlot slot{};
    slot.def = &scope;
    player.def_index = 1;
    player.pos[0] = fix(o.x), player.pos[1] = fix(o.y);
    player.pos[2] =
        (o.aboveGround > 0 ? trn_GetHeight(player.pos[0], player.pos[1]) + fix(o.aboveGround) : fix(o.z)) - 0x10000;
    player.yaw = int32_t(angleWord(o.yawDegrees)), player.pitch = int32_t(angleWord(o.pitchDegrees));
    const bool scoped = o.frame == Frame::Scope || o.frame == Frame::NightScope;
    if (scoped) player.inventory = &slot;
    ItemDef person{};
    person.hp = 100;
    player.def = &person;
    player.hit_points = 75;
    const uint32_t hudMode = hud_GetMode();
    hud_SetMode(o.hud ? 3 : 0);
    const int32_t viewWord = cmdact_State.viewWord;
    if (o.hud) {
        hud_LoadDefs();
        hud_LoadTextures();
        cmdact_State.viewWord |= 2;  // the map inside the HUD, as the HUD view command turns it on
    }
    localperson_State.object = &player;
    cam_Clear();
    cam_State.target = &player;
    cam_State.mode = kCamEye;
    cmdact_State.nightVision =
        o.frame == Frame::Night || o.frame == Frame::NightScope || o.frame == Frame::NightBinoculars ? 1 : 0;
    cmdact_State.binocularsInUse = o.frame == Frame::NightBinoculars ? 1 : 0;
    wpnplayer_State.scopeState = scoped ? 1 : 0;
    draw2d_State.screen = Canvas2D{o.width, o.height, 0, 0, o.width - 1, o.height - 1};
    env_State.fov = fix(o.fovDegrees);
    optics_MissionInit();
    optics_CreateShaders();
    optics_CreateTargets();
    if (!o.overlay.empty()) overlayShot_Begin(o.overlay, o.overlayPage);
    cmapscr_State.mapMode = o.mapPage;
    if (o.cmapTab >= 0) sceneShotOpenCmap(o);
    mission_RenderFrame();
    if (o.cmapTab >= 0) {
        // The second frame draws what the first one's buttons and clicks made of the screen.
        mission_RenderFrame();
        for (const CmapButton& b : cmapscr_State.buttons)
            if (b.inUse)
                r->cmapButtons.push_back(std::string(b.text) + " " + std::to_string(b.x1) + " " + std::to_string(b.y1) +
                                         " " + std::to_string(b.x2) + " " + std::to_string(b.y2));
        cmapscr_Reset();
        cmdact_State.commandMap = 0;
        input_State.mouse = MouseState{};
    }
    cmapscr_State.mapMode = 0;
    if (!o.overlay.empty()) {
        r->overlayMisfits = overlayShot_Misfits();
        r->overlayDraws = overlayShot_End();
    }
    r->frameSteps.assign(frame_State.trace.steps, frame_State.trace.steps + frame_State.trace.count);
    for (int l = 0; l < 8; ++l) r->patches += trndraw_State.patchesDrawn[l];
    r->triangles = trndraw_State.triangles;
    r->pixels.assign(size_t(o.width) * size_t(o.height), 0);
    if (o.backend != GFX_BACKEND_NULL) ghw_GetSnapshot(nullptr, r->pixels.data(), int32_t(r->pixels.size()), 1);
    optics_ReleaseTargets();
    optics_ReleaseShaders();
    if (o.hud) {
        hud_FreeTextures();
        hud_ClearModels();
    }
    hud_SetMode(hudMode);
    cmdact_State.viewWord = viewWord;
    localperson_State.object = nullptr;
    cmdact_State.nightVision = 0;
    cmdact_State.binocularsInUse = 0;
    wpnplayer_State.scopeState = 0;
    cam_Clear();
    if (ownArrays) dcb_FreeArrays();
}

}  // namespace

bool scene_Render(const SceneShotOptions& o, SceneShotResult* r) {
    *r = SceneShotResult{};
    if (o.width < 1 || o.height < 1 || o.width > 4096 || o.height > 4096) {
        r->error = "bad size";
        return false;
    }
    if (o.people < 0 || o.people > 8) {
        r->error = "people: 0 to 8";
        return false;
    }
    static bool heaps = [] {
        mem_SetHeapSizes(160u << 20, 16u << 20, 16u << 20);
        math_InitSinTable();
        return true;
    }();
    (void)heaps;
    ShotDevice device(o.backend, o.width, o.height);
    if (!device.ok()) {
        r->error = "no device";
        return false;
    }
    file_Init();
    // The folder's packs, mounted as the program mounts them before anything is loaded: the map's
    // foliage and sky models, the people's models and their textures may all come from them. Their
    // directories live on the system heap.
    if (!mem_State.sysHeap.region && mem_InitSys() != 0) {
        r->error = "no memory for the packs";
        return false;
    }
    ToolFolder packs;
    packs.mountPacks();
    r3d_MissionInit(2000.0f);
    str_Copy(missionclock_State.name, sizeof missionclock_State.name, o.map.c_str());
    MissionHeader header{};
    str_Copy(header.terrain, sizeof header.terrain, o.map.c_str());
    str_Copy(header.terrain2, sizeof header.terrain2, o.map.c_str());
    // The people's models are read into a model system started as a mission start starts it,
    // before the map's own models.
    ShotPeople people;
    if (o.people > 0) model_InitSystem(R3D_SWITCH_NO_VS | R3D_SWITCH_NO_PS);
    render_MissionStart(header);
    env_StartMission();
    if (o.waterHeight >= 0) env_State.waterHeight = fix(o.waterHeight);
    bool ok = false;
    if (!trn_State.map.depth || trn_LodLevelCount() <= 0) {
        r->error = "cannot load map " + o.map;
    } else {
        setCamera(o);
        ShotObjects objects;
        objects.options = &o;
        objects.result = r;
        if (o.objects && !placeObjects(o, &objects)) r->error = "cannot place the objects";
        if (o.objects && r->error.empty()) g_objects = &objects;
        if (o.people > 0 && r->error.empty() && !placePeople(o, &people, &r->error))
            r->error = "cannot place the people: " + r->error;
        if (o.scorch) trn_AddScorch(fix(o.scorchX), fix(o.scorchY), 2);
        r->decals = trndraw_State.decalCount;
        if (o.frame != SceneShotOptions::Frame::None) drawMissionFrame(o, r);
        else drawFrame(o, r);
        r->tiles = trndraw_State.tilesRendered;
        ok = r->error.empty();
        // Further whole frames on the same device and map.
        for (SceneShotOptions::Frame f : o.moreFrames) {
            SceneShotOptions k = o;
            k.frame = f;
            r->more.emplace_back();
            drawMissionFrame(k, &r->more.back());
        }
        g_objects = nullptr;
        unposePeople(&people);
        if (o.objects) render_ClearPortalLinks();
        if (o.objects || o.people > 0) dcb_FreeArrays();
        freeModel(objects.house);
        freeModel(objects.person);
    }
    render_MissionEnd();
    freePeople(&people);
    return ok;
}

}  // namespace fixtures
