// Saved games.
//
// File (little-endian): a 1064-byte header, then the sections in the order kSectionOrder.
//   0    u32 header size, 1064        4    magic "701B"
//   8    24  mission file name        32   24  slot title (at most 23 characters)
//   56   u32 mission CRC-32           60   u32 win bits, 64 lose bits, 68 win / 72 lose directive bits
//   76   s32 events' load parity      80   s32 mission frame counter
//   84   u32 statistic id of the player's current weapon (0 none)
//   88   128 reserved, 0xFF           216  37 directory entries {u32 offset, count, size, spare}
//   808  256 reserved, 0xFF
// Sections by entry (count x size): 0 decorations, 1 items, 2 people (n x 1460 snapshots); 3 the
// player's record (1 x 3656) followed by the player object's snapshot; 4 markers with an effect
// (n x 1460); 5 weapon counts (1 x 1360); 6 rounds with a think function (n x 76); 7-9 group x group
// recorders (128 x 4); 10-15 group x character and character x group recorders (256 x 4); 16-18
// character x character recorders (512 x 4); 19 events (E x 24), 20 conditions (C x 32), 21 actions
// (A x 32) in the mission file's layout; 22 group waypoints (8192 x 4); 23 character waypoints
// (16384 x 4); 24 animated elements (38400 x 1); 25 unused; 26 statistics (1 x 132, see
// saveStatsBlock); 27 script (1 x 6300); 28 music (1 x 144); 29 transport runs (1 x 416); 30 the
// navigation state (room flags, occupancy and claims, paths, link dangers: ainav_SaveState), 33 AI
// brains, 34 AI teams (1 x the size their modules report; 0 writes nothing); 31 HUD word (1 x 16);
// 32 environment (1 x 2764); 35 the player's 250 weapon slots (250 x 96); 36 the renderer's words,
// the four light switches (1 x 16). Sections 3, 6 and 35 are laid out in savegame_parts.cpp.
//
// Object snapshot, 1460 bytes: 0 item-definition index; 4 position x, y, z; 16 yaw, pitch, roll;
// 28 flags; 32 the object's own 1-based index in the object block; then kSnap* below (352 the
// person words every object carries, 472 the death tick); 476-1287 the AI vehicle block's words
// (ai/aiveh_save.cpp) or, for a person, its extension (extWords) with 1288 set to 1; 1292 a
// vehicle's counters and side word 6 (snapVehicleWords) or a person's own links, and 1316 its pose
// bytes (personBytes); 1360 its animation, 1380 a cross-fade, 1408 its variants (snapBuildAnim),
// 1416 its body box (personBytes), 1428 the sequence a cross-fade leaves (snapBuildAnim); 1452 think code (0 none, 1-6 the wreck sequences of kSaveThinks,
// 0xFFFF any other); 1456 0xFFFF when the object has a second function. Links to other objects are
// 1-based indices.
//
// The reader checks the whole image before it restores anything: a file that is short, foreign,
// made for another build of the mission or names anything the running mission does not have is
// refused whole and the mission is left as it was.
#include "mission/savegame.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/aiveh.h"
#include "ai/brain.h"
#include "ai/debris_move.h"
#include "ai/nav.h"
#include "ai/team.h"
#include "ai/trun.h"
#include "character/console.h"
#include "character/organic.h"
#include "character/player.h"
#include "character/player_signals.h"
#include "engine/math.h"
#include "engine/music.h"
#include "engine/musicvm.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/light.h"
#include "mission/event.h"
#include "mission/mission.h"
#include "mission/mission_controls.h"
#include "mission/mission_env.h"
#include "mission/savegame_parts.h"
#include "mission/wac_run.h"
#include "net/netmode.h"
#include "platform/bytes.h"
#include "platform/diskfile.h"
#include "render/snapshot.h"
#include "terrain/env.h"
#include "weapons/ammopool.h"
#include "weapons/round.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/animmap.h"
#include "world/classes.h"
#include "world/dcb.h"
#include "world/destroy.h"
#include "world/digest.h"
#include "world/element.h"
#include "world/itemdef.h"
#include "world/local_person.h"
#include "world/mission_load.h"
#include "world/services.h"
#include "world/tick.h"
#include "world/volume.h"
#include "world/world_state.h"

SaveState save_State;

void save_Reset() { save_State = SaveState{}; }
void save_NoteDigests(bool on) { save_State.noteDigests = on ? 1 : 0; }

namespace {

// The local player's route as the events step it: the current entry and each listed entry's bound
// event, chained and done flags.
uint32_t saveRouteDigest(uint32_t crc) {
    const int32_t count = player_NavCount();
    crc = world_DigestWord(crc, count);
    crc = world_DigestWord(crc, player_NavCurrent());
    for (int32_t i = 0; i < count; ++i)
        crc = world_DigestWord(crc, player_NavBoundEvent(i) | player_NavChained(i) << 16 | player_NavDone(i) << 17);
    return crc;
}

}  // namespace

uint32_t save_StateDigest(uint32_t parts[5]) {
    uint32_t crc = mission_WorldDigest(true);
    const uint32_t objects = crc, vehicles = aiveh_Digest();
    crc = world_DigestWord(crc, int32_t(vehicles));
    crc = saveRouteDigest(event_Digest(crc));
    uint8_t script[WAC_STATE_BYTES];
    wac_SaveState(script);
    const uint32_t scriptCrc = util_Crc32(script, WAC_STATE_BYTES);
    crc = world_DigestWord(crc, int32_t(scriptCrc));
    if (parts) {
        parts[0] = objects;
        parts[1] = vehicles;
        parts[2] = saveRouteDigest(event_Digest(0));
        parts[3] = scriptCrc;
        parts[4] = uint32_t(mission_tick);
    }
    return world_DigestWord(crc, mission_tick);
}

void save_SetElapsedSteps(int32_t steps) { save_State.elapsedSteps = steps; }
int32_t save_ElapsedSteps() { return save_State.elapsedSteps; }
void save_FollowElapsedSteps() {
    if (localperson_State.object && !server_IsNetworked() && !mission_gameover && mission_ExitCode == 0)
        save_SetElapsedSteps(world_State.stepCount);
}

namespace {

constexpr uint32_t kSaveMagic = 0x42313037u;  // "701B"
constexpr int32_t kSaveDirAt = 216;
constexpr int32_t kSaveMessageTicks = 930;
constexpr int32_t kSaveLoadedTicks = 310;
constexpr int32_t kSaveNoThink = 0, kSaveOtherThink = 0xFFFF;
constexpr int32_t kSaveRounds = 250;  // weapon slots of the player's block
constexpr int32_t kSaveBrainBytes = 304, kSaveTeamBytes = 272;
constexpr int32_t kSaveHelievacBytes = 416, kSaveHudBytes = 16, kSaveRenderBytes = 16;
constexpr int32_t kSaveLightSwitches = kSaveRenderBytes / 4;  // the renderer's words: the four light switches

// Snapshot field offsets (bytes 36 to 475).
enum : int32_t {
    kSnapMissionId = 36,
    kSnapPrevPos = 40,  // 6 words
    kSnapMotion = 64,   // vel 3, spin 3, floor word
    kSnapWords = 92,    // kSnapWordCount words, see snapWords
    kSnapLinks = 184,   // riding, rider, parent, last attacker, carried
    kSnapKind = 204,    // the 148-byte kind part: class state with its references as indices
    kSnapPerson = 352,  // person words, see personWords
    kSnapPersonEnd = 472,
    kSnapDeathTick = 472,  // the world tick the object died on (0 alive)
    kSnapExt = 476,        // a person's extension (people carry no AI vehicle block), see extWords
    kSnapExtEnd = 1288,    // the AI vehicle block's words end here too
    kSnapExtHeld = 1288,   // 1 when the snapshot carries the person extension
    kSnapThink = 1452,
    kSnapThink2 = 1456,
};
constexpr int32_t kSnapWordCount = 23;
constexpr int32_t kSnapLinkCount = 5;

// The sections in file order.
constexpr int32_t kSectionOrder[] = {2,  0,  1,  4,  3,  5,  35, 22, 23, 7,  8,  9,  10, 11, 12, 13, 14, 15,
                                     16, 17, 18, 19, 20, 21, 24, 6,  26, 27, 29, 28, 30, 31, 32, 34, 33, 36};

struct SnapRange {
    int32_t first, last;  // 1-based object indices
};
SnapRange saveRangeOf(int32_t entry) {
    switch (entry) {
    case 2: return {1, DCB_PEOPLE};
    case 1: return {DCB_PEOPLE + 1, DCB_PEOPLE + DCB_ITEMS};
    case 0: return {DCB_PEOPLE + DCB_ITEMS + 1, DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS};
    default:
        return {DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + 1, DCB_PEOPLE + DCB_ITEMS + DCB_DECORATIONS + DCB_MARKERS};
    }
}

// ---- bytes ----

struct SaveOut {
    std::vector<uint8_t> bytes;
    void u32(uint32_t v) {
        const size_t at = bytes.size();
        bytes.resize(at + 4);
        put_u32le(bytes.data() + at, v);
    }
    void raw(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void zeros(size_t n) { bytes.resize(bytes.size() + n, 0); }
};

void saveMessage(const char* key, int32_t ticks) {
    console_AddMessage(text_GetOr("Overlays", key, key), 0xFFFFFFFFu, ticks);
}

// The console colour flip after a save or a load message.
void saveFlipColour() { mission_State.colours[0] ^= 0x3F3F3Fu; }

const char* saveMissionFile() {
    const char* f = mission_State.hooks.missionFile ? mission_State.hooks.missionFile() : nullptr;
    return f ? f : "";
}

int32_t saveProfileNumber() { return save_State.hooks.profileNumber ? save_State.hooks.profileNumber() : 0; }

void saveSetError(const char* why) {
    str_Copy(save_State.lastError, sizeof save_State.lastError, why);
    std::fprintf(stderr, "Saved game refused: %s\n", why);
}

// ---- object snapshots ----

int32_t saveIndexOf(const DCB* o) { return o ? dcb_PersonIndex(o) : 0; }
bool saveIsPerson(const DCB* o) {
    const int32_t i = saveIndexOf(o);
    return i >= 1 && i <= DCB_PEOPLE;
}

void snapWords(DCB* o, uint8_t* s, bool write) {
    int32_t* fields[kSnapWordCount];
    int32_t group = o->group, hp = o->hit_points, meter = o->meter2, seat = o->seat_number, heat = o->heat_sig;
    int32_t radar = o->radar_sig, side = o->side, sub = o->subweapon_slot, mword = o->mission_word;
    int32_t action = o->action_state, byte0 = o->mission_bytes[0];
    int32_t brokenA = int32_t(o->broken_parts), brokenB = int32_t(o->broken_parts2), pflags = int32_t(o->person_flags);
    int32_t* list[] = {&group,
                       &side,
                       &hp,
                       &meter,
                       &brokenA,
                       &brokenB,
                       &o->timer,
                       &seat,
                       &heat,
                       &radar,
                       &o->destroy_timing,
                       &o->orders,
                       &o->ammo_kind,
                       &o->weapon_index,
                       &o->class_state.decide_steps,
                       &o->net_word,
                       &sub,
                       &byte0,
                       &pflags,
                       &mword,
                       &action,
                       &o->goal_id,
                       &o->round_word};
    static_assert(sizeof list / sizeof list[0] == kSnapWordCount, "one word a field");
    std::copy(std::begin(list), std::end(list), fields);
    for (int32_t i = 0; i < kSnapWordCount; ++i) {
        if (write) put_i32le(s + kSnapWords + 4 * i, *fields[i]);
        else *fields[i] = get_i32le(s + kSnapWords + 4 * i);
    }
    if (write) return;
    o->group = int16_t(group);
    o->side = uint8_t(side);
    o->hit_points = int16_t(hp);
    o->meter2 = int16_t(meter);
    o->broken_parts = uint32_t(brokenA);
    o->broken_parts2 = uint32_t(brokenB);
    o->seat_number = uint8_t(seat);
    o->heat_sig = int16_t(heat);
    o->radar_sig = int16_t(radar);
    o->subweapon_slot = uint8_t(sub);
    o->mission_bytes[0] = uint8_t(byte0);
    o->person_flags = uint32_t(pflags);
    o->mission_word = int16_t(mword);
    o->action_state = int16_t(action);
}

// The person words (the AI's and the pose's state; an item's heading and hold point), in a fixed order.
void personWords(DCB* o, uint8_t* s, bool write) {
    int32_t respawns = o->respawns_left, clip = o->clip_rounds, last = o->last_move, aiming = o->aiming;
    int32_t* list[] = {&o->heading,
                       &o->look_pitch,
                       &o->look_yaw,
                       &o->lower_yaw,
                       &o->upper_yaw,
                       &o->lower_goal,
                       &o->upper_goal,
                       &o->tilt_roll,
                       &o->wait_passes,
                       &o->hold_point[0],
                       &o->hold_point[1],
                       &o->hold_point[2],
                       &o->last_seen[0],
                       &o->last_seen[1],
                       &o->last_seen[2],
                       &o->spawn_pos[0],
                       &o->spawn_pos[1],
                       &o->spawn_pos[2],
                       &o->spawn_yaw,
                       &o->spawn_protection,
                       &o->revive_word,
                       &o->close_ammo,
                       &o->fire_ammo,
                       &o->fire_ammo2,
                       &o->marker_ammo,
                       &o->arm_dip,
                       &respawns,
                       &clip,
                       &last,
                       &aiming};
    constexpr int32_t n = int32_t(sizeof list / sizeof list[0]);
    static_assert(kSnapPerson + 4 * n <= kSnapPersonEnd, "the person words fit before the AI words");
    for (int32_t i = 0; i < n; ++i) {
        if (write) put_i32le(s + kSnapPerson + 4 * i, *list[i]);
        else *list[i] = get_i32le(s + kSnapPerson + 4 * i);
    }
    if (write) return;
    o->respawns_left = int16_t(respawns);
    o->clip_rounds = int16_t(clip);
    o->last_move = uint8_t(last);
    o->aiming = uint8_t(aiming);
}

// A person's extension: its target and station as object indices (+0, +4), its two navigation
// nodes (+8, +12; -1 none), its AI name and team order text (+16, 48 bytes), then its flags, AI,
// path and order words (+64). The brain travels in the AI brains section.
constexpr int32_t kSnapExtTarget = kSnapExt, kSnapExtStation = kSnapExt + 4, kSnapExtNodes = kSnapExt + 8;
constexpr int32_t kSnapExtNames = kSnapExt + 16, kSnapExtWords = kSnapExt + 64;
static_assert(kSnapExtNodes + 8 <= kSnapExtNames, "the nodes end where the names begin");
static_assert(kSnapExtNames + sizeof(PersonExt::ai_name) + sizeof(PersonExt::team_order_text) <= kSnapExtWords,
              "the names end where the words begin");

void extWords(PersonExt* x, uint8_t* s, bool write) {
    int32_t opt0 = x->option_bytes[0], opt1 = x->option_bytes[1], view = x->view_angle;
    int32_t byteOpt = x->byte_option, alert = x->alert, flags = int32_t(x->flags);
    int32_t* list[] = {&flags,
                       &x->ai_words[0],
                       &x->ai_words[1],
                       &x->ai_words[2],
                       &x->ai_words[3],
                       &x->ai_words[4],
                       &x->ai_words[5],
                       &x->ai_words[6],
                       &x->ai_words[7],
                       &x->link_flags,
                       &x->path_index,
                       &x->direct,
                       &x->steer_point[0],
                       &x->steer_point[1],
                       &x->steer_point[2],
                       &x->firing_node,
                       &x->jump_state,
                       &x->jump_from,
                       &x->jump_to,
                       &x->sync_pos[0],
                       &x->sync_pos[1],
                       &x->sync_pos[2],
                       &x->sync_pos[3],
                       &opt0,
                       &opt1,
                       &x->accuracy[0],
                       &x->accuracy[1],
                       &x->ratios[0],
                       &x->ratios[1],
                       &view,
                       &x->distances[0],
                       &x->distances[1],
                       &x->distances[2],
                       &x->delays[0],
                       &x->delays[1],
                       &x->delays[2],
                       &x->delays[3],
                       &x->delays[4],
                       &x->heading,
                       &byteOpt,
                       &x->order_light,
                       &x->order_switch,
                       &x->order_value1,
                       &x->order_value2,
                       &x->step_counters[0],
                       &x->step_counters[1],
                       &x->step_counters[2],
                       &x->step_counters[3],
                       &x->step_countdowns[0],
                       &x->step_countdowns[1],
                       &x->sight_steps,
                       &x->blind_steps,
                       &alert,
                       &x->order_arg,
                       &x->reluctance,
                       &x->ratio,
                       &x->arc,
                       &x->hold_time,
                       &x->wait_time,
                       &x->delay_time,
                       &x->attack_max,
                       &x->engage_min,
                       &x->engage_max,
                       &x->alert_timer};
    constexpr int32_t n = int32_t(sizeof list / sizeof list[0]);
    static_assert(kSnapExtWords + 4 * n <= kSnapExtEnd, "the extension fits before the held word");
    if (write) {
        for (int32_t i = 0; i < n; ++i) put_i32le(s + kSnapExtWords + 4 * i, *list[i]);
        std::memcpy(s + kSnapExtNames, x->ai_name, sizeof x->ai_name);
        std::memcpy(s + kSnapExtNames + 16, x->team_order_text, sizeof x->team_order_text);
        return;
    }
    for (int32_t i = 0; i < n; ++i) *list[i] = get_i32le(s + kSnapExtWords + 4 * i);
    x->flags = uint32_t(flags);
    std::memcpy(x->ai_name, s + kSnapExtNames, sizeof x->ai_name);
    x->ai_name[sizeof x->ai_name - 1] = '\0';
    std::memcpy(x->team_order_text, s + kSnapExtNames + 16, sizeof x->team_order_text);
    x->team_order_text[sizeof x->team_order_text - 1] = '\0';
    x->option_bytes[0] = uint8_t(opt0);
    x->option_bytes[1] = uint8_t(opt1);
    x->view_angle = uint8_t(view);
    x->byte_option = uint8_t(byteOpt);
    x->alert = uint8_t(alert);
}

// A person's own links and pose bytes beside its extension: fired-at, focus, attach, look-at,
// previous look-at and dragger as object indices, then the station, point and pose bytes; after its
// animation (below) the body box its last pose left, which others aim at and hit until its next
// step sets it again (each axis within 16 units).
constexpr int32_t kSnapPersonLinks = 1292, kSnapPersonLinkCount = 6, kSnapPersonBytes = 1316;
constexpr int32_t kSnapPersonBox = 1416, kSnapPersonBoxMax = 16 << 16;

DCB** personLink(DCB* o, int32_t i) {
    DCB** links[kSnapPersonLinkCount] = {&o->fired_at, &o->focus,        &o->attach_to,
                                         &o->look_at,  &o->prev_look_at, &o->dragger};
    return links[i];
}

void personBytes(DCB* o, uint8_t* s, bool write) {
    uint8_t* list[] = {&o->station_stage, &o->station_slot, &o->attach_point, &o->close_point,
                       &o->fire_point,    &o->marker_point, &o->sidestep,     &o->shown_weapon,
                       &o->dip_steps,     &o->shot_steps,   &o->move_contact};
    constexpr int32_t n = int32_t(sizeof list / sizeof list[0]);
    static_assert(kSnapPersonBytes + 4 * n <= kSnapThink, "the pose bytes fit before the think code");
    for (int32_t i = 0; i < n; ++i) {
        if (write) put_i32le(s + kSnapPersonBytes + 4 * i, *list[i]);
        else *list[i] = uint8_t(get_i32le(s + kSnapPersonBytes + 4 * i));
    }
    for (int32_t i = 0; i < kSnapPersonLinkCount; ++i) {
        if (write) put_i32le(s + kSnapPersonLinks + 4 * i, saveIndexOf(*personLink(o, i)));
        else *personLink(o, i) = dcb_PersonFromIndex(get_i32le(s + kSnapPersonLinks + 4 * i));
    }
    for (int32_t k = 0; k < 3; ++k) {
        if (write) put_i32le(s + kSnapPersonBox + 4 * k, o->body_box[k]);
        else o->body_box[k] = std::clamp(get_i32le(s + kSnapPersonBox + 4 * k), -kSnapPersonBoxMax, kSnapPersonBoxMax);
    }
}

// A person's animation: the action it plays and where its track stands (phase and rate as float
// bits), and a cross-fade into it that runs (the fading track's phase, rate and flags, the steps
// left, weight and step), so the pose goes on from the saved point instead of the action's start.
constexpr int32_t kSnapAnim = 1360, kSnapAnimFade = 1380, kSnapAnimVariant = 1408;
static_assert(kSnapAnimVariant + 8 <= kSnapPersonBox && kSnapPersonBox + 12 <= kSnapThink,
              "the body box sits between the animation and the think code");
// During a cross-fade the track fading out still plays the sequence of the action before, whose
// root motion carries the person on: that sequence as its action's slot and its name's CRC.
constexpr int32_t kSnapAnimFrom = 1428;
static_assert(kSnapPersonBox + 12 <= kSnapAnimFrom && kSnapAnimFrom + 8 <= kSnapThink,
              "the fading sequence sits between the body box and the think code");

// An action's variants form a ring the whole animation map shares: a person keeps the variant it
// plays and the ring's next one, each by its name's CRC (0 none), so the variants go on in turn.
uint32_t snapVariantKey(const SequenceRecord* r) {
    return r ? util_Crc32(r->name, int32_t(strnlen(r->name, sizeof r->name))) | 1u : 0;
}

SequenceRecord* snapFindVariant(SequenceRecord* head, uint32_t key) {
    SequenceRecord* r = head;
    for (int32_t i = 0; r && key && i < kAnimSlots; ++i, r = r->next) {
        if (snapVariantKey(r) == key) return r;
        if (r->next == head) break;
    }
    return nullptr;
}

void snapRestoreVariant(AnimInstance* a, const uint8_t* s) {
    if (!a->slots || a->action <= 0 || a->action >= kAnimSlots) return;
    SequenceRecord* head = a->slots[a->action];
    if (SequenceRecord* playing = snapFindVariant(head, get_u32le(s + kSnapAnimVariant))) {
        (a->next_track.bones ? a->next_track : a->track).bones = playing->bones;  // the track of the action
        a->sequence = playing;
        a->bones = playing->bones;
    }
    if (SequenceRecord* next = snapFindVariant(head, get_u32le(s + kSnapAnimVariant + 4))) a->slots[a->action] = next;
}

// The slot whose ring holds a record playing `bones` (0 none) and that record.
int32_t snapFindPlaying(const AnimInstance* a, const BonesData* bones, SequenceRecord** found) {
    *found = nullptr;
    if (!a->slots || !bones) return 0;
    for (int32_t slot = 1; slot < kAnimSlots; ++slot) {
        SequenceRecord* head = a->slots[slot];
        SequenceRecord* r = head;
        for (int32_t i = 0; r && i < kAnimSlots; ++i, r = r->next) {
            if (r->bones == bones) return *found = r, slot;
            if (r->next == head) break;
        }
    }
    return 0;
}

void snapBuildAnim(const DCB* o, uint8_t* s) {
    const AnimInstance* a = o->anim;
    if (!a) return;
    put_i32le(s + kSnapAnim, a->action);
    put_u32le(s + kSnapAnim + 4, std::bit_cast<uint32_t>(a->track.phase));
    put_u32le(s + kSnapAnim + 8, std::bit_cast<uint32_t>(a->track.rate));
    put_u32le(s + kSnapAnim + 12, a->track.flags);
    put_i32le(s + kSnapAnim + 16, a->last_bottom);
    if (a->slots && a->action > 0 && a->action < kAnimSlots) {
        put_u32le(s + kSnapAnimVariant, snapVariantKey(a->sequence));
        put_u32le(s + kSnapAnimVariant + 4, snapVariantKey(a->slots[a->action]));
    }
    if (!a->next_track.bones) return;
    SequenceRecord* from = nullptr;
    if (const int32_t slot = snapFindPlaying(a, a->track.bones, &from)) {
        put_i32le(s + kSnapAnimFrom, slot);
        put_u32le(s + kSnapAnimFrom + 4, snapVariantKey(from));
    }
    put_i32le(s + kSnapAnimFade, 1);
    put_u32le(s + kSnapAnimFade + 4, std::bit_cast<uint32_t>(a->next_track.phase));
    put_u32le(s + kSnapAnimFade + 8, std::bit_cast<uint32_t>(a->next_track.rate));
    put_u32le(s + kSnapAnimFade + 12, a->next_track.flags);
    put_i32le(s + kSnapAnimFade + 16, a->fade_left);
    put_u32le(s + kSnapAnimFade + 20, std::bit_cast<uint32_t>(a->fade_weight));
    put_u32le(s + kSnapAnimFade + 24, std::bit_cast<uint32_t>(a->fade_step));
}

// A phase or rate from the file: finite and within 0..1, else the fallback.
float snapUnitFloat(const uint8_t* p, float fallback) {
    const float v = std::bit_cast<float>(get_u32le(p));
    return std::isfinite(v) && v >= 0.0f && v <= 1.0f ? v : fallback;
}

void snapRestoreAnim(DCB* o, const uint8_t* s) {
    AnimInstance* a = o->anim;
    const int32_t action = get_i32le(s + kSnapAnim);
    if (!a || action <= 0) return;
    if (a->action != action) anim_Play(a, action);
    if (a->action != action) return;  // the map has no such action: the pose settles from where it is
    // The action's bones: the track the restarted person fades into, else the one it plays.
    const BonesData* bones = a->next_track.bones ? a->next_track.bones : a->track.bones;
    if (get_i32le(s + kSnapAnimFade) == 1 && bones) {
        a->next_track =
            AnimTrack{bones, snapUnitFloat(s + kSnapAnimFade + 4, 0.0f),
                      snapUnitFloat(s + kSnapAnimFade + 8, a->next_track.rate), get_u32le(s + kSnapAnimFade + 12)};
        a->fade_left = std::clamp(get_i32le(s + kSnapAnimFade + 16), 1, 1 << 16);
        a->fade_weight = snapUnitFloat(s + kSnapAnimFade + 20, 0.0f);
        a->fade_step = snapUnitFloat(s + kSnapAnimFade + 24, 0.0f);
        const int32_t fromSlot = get_i32le(s + kSnapAnimFrom);
        if (a->slots && fromSlot > 0 && fromSlot < kAnimSlots)
            if (SequenceRecord* from = snapFindVariant(a->slots[fromSlot], get_u32le(s + kSnapAnimFrom + 4)))
                a->track.bones = from->bones;
    } else {
        a->track.bones = bones;
        a->next_track = AnimTrack{};
        a->fade_left = 0;
        a->fade_weight = a->fade_step = 0.0f;
    }
    a->track.phase = snapUnitFloat(s + kSnapAnim + 4, a->track.phase);
    a->track.rate = snapUnitFloat(s + kSnapAnim + 8, a->track.rate);
    a->track.flags = get_u32le(s + kSnapAnim + 12);
    a->last_bottom = get_i32le(s + kSnapAnim + 16);
    snapRestoreVariant(a, s);
}

// Whether the snapshot's animation came back: an action that the person's map plays, playing now.
// A zero or missing action, or one its map lacks, leaves the pose the restarted mission gave.
bool snapAnimRestored(const DCB* o, const uint8_t* s) {
    const int32_t action = get_i32le(s + kSnapAnim);
    return o->anim && action > 0 && o->anim->action == action;
}

// An AI vehicle's decision and burst counters, which its block's own record leaves out, and its
// side record's word 6 (the downwash volume), which a helicopter's manoeuvre id covers there; they
// sit where a person keeps its links (a vehicle has none of those).
constexpr int32_t kSnapVehicleWords = 1292;
// A vehicle's AI name (its parameter file's, 16 bytes): an object the load makes again reads the
// same parameters.
constexpr int32_t kSnapVehicleAiName = 1316, kSnapVehicleAiNameBytes = 16;
static_assert(sizeof(PersonExt::ai_name) == kSnapVehicleAiNameBytes, "the AI name fits its bytes");

void snapVehicleWords(DCB* o, uint8_t* s, bool write) {
    AIVehicleBlock* b = o->vehicle_ai;
    if (write) {
        put_i32le(s + kSnapVehicleWords, b->decisions);
        put_i32le(s + kSnapVehicleWords + 4, b->burstOffset);
        put_i32le(s + kSnapVehicleWords + 8, b->burstTimer);
        put_i32le(s + kSnapVehicleWords + 12, b->lastFired);
        put_i32le(s + kSnapVehicleWords + 16, b->side ? b->side->words[6] : 0);
        return;
    }
    b->decisions = std::max(0, get_i32le(s + kSnapVehicleWords));
    b->burstOffset = get_i32le(s + kSnapVehicleWords + 4);
    b->burstTimer = get_i32le(s + kSnapVehicleWords + 8);
    b->lastFired = uint8_t(get_i32le(s + kSnapVehicleWords + 12));
    if (!b->side) return;
    b->side->words[6] = get_i32le(s + kSnapVehicleWords + 16);  // its downwash: saveReattachDownwash
}

bool snapCarriesExt(const DCB* o) { return saveIsPerson(o) && o->person_ext && !o->vehicle_ai; }

void snapBuildExt(DCB* o, uint8_t* s) {
    PersonExt* x = o->person_ext;
    put_i32le(s + kSnapExtHeld, 1);
    put_i32le(s + kSnapExtTarget, saveIndexOf(x->target));
    put_i32le(s + kSnapExtStation, saveIndexOf(x->station_object));
    put_i32le(s + kSnapExtNodes, x->prev_node);
    put_i32le(s + kSnapExtNodes + 4, x->cur_node);
    extWords(x, s, true);
}

void snapRestoreExt(DCB* o, uint8_t* s) {
    if (get_i32le(s + kSnapExtHeld) != 1 || o->vehicle_ai) return;
    PersonExt* x = o->person_ext ? o->person_ext : dcb_AttachPersonExt(o);
    if (!x) return;
    x->target = dcb_PersonFromIndex(get_i32le(s + kSnapExtTarget));
    x->station_object = dcb_PersonFromIndex(get_i32le(s + kSnapExtStation));
    x->prev_node = int16_t(get_i32le(s + kSnapExtNodes));
    x->cur_node = int16_t(get_i32le(s + kSnapExtNodes + 4));
    extWords(x, s, false);
}

// The wreck sequences a save names by code 1 to 6 (0 none, 0xFFFF any other function).
constexpr ThinkFn kSaveThinks[] = {destroy_WreckFall, destroy_SinkType5, destroy_SinkType6,
                                   destroy_SinkType7, destroy_SinkType8, aiveh_CrashThink};
constexpr int32_t kSaveThinkCodes = int32_t(sizeof kSaveThinks / sizeof kSaveThinks[0]);

int32_t saveThinkCode(ThinkFn fn) {
    if (!fn) return kSaveNoThink;
    for (int32_t i = 0; i < kSaveThinkCodes; ++i)
        if (kSaveThinks[i] == fn) return i + 1;
    return kSaveOtherThink;
}

// A destroyed object's point effects are not saved: the handles the wreck kept for them go.
void snapClearWreckEffects(DCB* o) {
    if (!(o->flags & (DCB_DESTROYED | DCB_SHOW_DEAD))) return;
    if (WreckState* w = destroy_Wreck(o)) {
        std::fill(std::begin(w->dead), std::end(w->dead), nullptr);
        std::fill(std::begin(w->fire), std::end(w->fire), nullptr);
        std::fill(std::begin(w->other), std::end(w->other), nullptr);
    }
}

DcbLink* snapLinks(DCB* o, int32_t i) {
    DcbLink* links[kSnapLinkCount] = {&o->riding, &o->rider, &o->parent, &o->last_attacker, &o->carried};
    return links[i];
}

using SaveKindFn = DiskFixupFn;
SaveKindFn saveKindHook(const DCB* o) {
    if (!o->def) return nullptr;
    char kind[sizeof o->def->disk_function + 1] = {};
    std::memcpy(kind, o->def->disk_function, sizeof o->def->disk_function);
    const DiskClass* row = class_FindDiskClass(kind);
    return row ? row->fixup : nullptr;
}

void snapBuild(DCB* o, uint8_t* s) {
    std::memset(s, 0, SAVE_SNAPSHOT_BYTES);
    put_i32le(s + 0, o->def_index);
    for (int i = 0; i < 3; ++i) put_i32le(s + 4 + 4 * i, o->pos[i]);
    put_i32le(s + 16, o->yaw);
    put_i32le(s + 20, o->pitch);
    put_i32le(s + 24, o->roll);
    put_u32le(s + 28, o->flags);
    put_i32le(s + 32, saveIndexOf(o));
    put_i32le(s + kSnapMissionId, o->mission_id);
    put_i32le(s + kSnapDeathTick, o->death_tick);
    for (int i = 0; i < 6; ++i) put_i32le(s + kSnapPrevPos + 4 * i, o->prev_pos[i]);
    for (int i = 0; i < 3; ++i) put_i32le(s + kSnapMotion + 4 * i, o->vel[i]);
    for (int i = 0; i < 3; ++i) put_i32le(s + kSnapMotion + 12 + 4 * i, o->spin[i]);
    put_i32le(s + kSnapMotion + 24, o->floor_word);
    snapWords(o, s, true);
    for (int32_t i = 0; i < kSnapLinkCount; ++i) put_i32le(s + kSnapLinks + 4 * i, saveIndexOf(*snapLinks(o, i)));
    std::memcpy(s + kSnapKind, o->class_state.raw, kSaveClassStateBytes);
    for (int32_t k = 0; k < CLASSREF_COUNT; ++k)
        put_i32le(s + kSnapKind + kClassRefOffsets[k], saveIndexOf(o->class_state.refs[k]));
    personWords(o, s, true);  // every object: an item steers by its heading too (a bird, a boat)
    if (saveIsPerson(o)) {
        personBytes(o, s, true);
        snapBuildAnim(o, s);
    }
    if (o->vehicle_ai) {
        aiveh_SaveBlocks(s, o);
        if (!saveIsPerson(o)) snapVehicleWords(o, s, true);
        if (!saveIsPerson(o) && o->person_ext)
            std::memcpy(s + kSnapVehicleAiName, o->person_ext->ai_name, kSnapVehicleAiNameBytes);
    } else if (snapCarriesExt(o)) snapBuildExt(o, s);
    put_i32le(s + kSnapThink, saveThinkCode(o->think));
    put_i32le(s + kSnapThink2, o->think2 ? kSaveOtherThink : 0);
    if (SaveKindFn hook = saveKindHook(o)) hook(o, s + kSnapKind, kSaveBeforeWrite);
}

bool saveLinkOk(int32_t index) { return index >= 0 && index <= DCB_TOTAL; }

// An object the game made after the mission's start (a transport run's crew and helicopter, a
// spawned person) has no object in the restarted mission's slot: the load makes one there, of a
// definition whose category lives in the section's array.
bool saveCanCreate(int32_t own, int32_t defIndex) {
    if (defIndex <= 0 || defIndex >= itemdef_Count()) return false;
    const ItemDef* def = itemdef_Get(defIndex);
    if (!def) return false;
    int32_t entry = -1;
    switch (def->category) {
    case ITEM_PERSON: entry = 2; break;
    case ITEM_VEHICLE:
    case ITEM_OBJECT: entry = 1; break;
    case ITEM_DECORATION:
    case ITEM_BUILDING: entry = 0; break;
    default: return false;
    }
    const SnapRange r = saveRangeOf(entry);
    return own >= r.first && own <= r.last;
}

// Checks one snapshot against the running mission: its own index inside its section's range and
// not seen before, a slot that holds the same definition, references and codes in range.
bool snapCheck(const uint8_t* s, SnapRange range, std::vector<uint8_t>& seen, const char** why) {
    const int32_t own = get_i32le(s + 32);
    if (own < range.first || own > range.last)
        return *why = "an object snapshot names a slot outside its section", false;
    if (seen[size_t(own)]) return *why = "two snapshots name one slot", false;
    seen[size_t(own)] = 1;
    const DCB* slot = dcb_PersonFromIndex(own);
    const int32_t defIndex = get_i32le(s + 0);
    if (!slot || (slot->def_index ? slot->def_index != defIndex : !saveCanCreate(own, defIndex)))
        return *why = "an object snapshot does not match the mission's object in that slot", false;
    for (int32_t i = 0; i < kSnapLinkCount; ++i)
        if (!saveLinkOk(get_i32le(s + kSnapLinks + 4 * i))) return *why = "an object link is out of range", false;
    for (int32_t k = 0; k < CLASSREF_COUNT; ++k)
        if (!saveLinkOk(get_i32le(s + kSnapKind + kClassRefOffsets[k])))
            return *why = "a class-state link is out of range", false;
    for (int32_t i = 0; i < kSnapPersonLinkCount && own <= DCB_PEOPLE; ++i)
        if (!saveLinkOk(get_i32le(s + kSnapPersonLinks + 4 * i)))
            return *why = "a person's link is out of range", false;
    const int32_t held = get_i32le(s + kSnapExtHeld);
    if (held != 0 && held != 1) return *why = "an object's extension word is out of range", false;
    if (held == 1 && !slot->vehicle_ai) {  // a slot the load fills has no vehicle block yet either
        if (!saveLinkOk(get_i32le(s + kSnapExtTarget)) || !saveLinkOk(get_i32le(s + kSnapExtStation)))
            return *why = "a person's target or station is out of range", false;
        for (int32_t k = 0; k < 2; ++k) {
            const int32_t node = get_i32le(s + kSnapExtNodes + 4 * k);
            if (node < -1 || node >= std::min<int32_t>(ainav_GetNodeCount(), INT16_MAX))
                return *why = "a person's navigation node is out of range", false;
        }
    }
    const int32_t think = get_i32le(s + kSnapThink), think2 = get_i32le(s + kSnapThink2);
    if (!((think >= 0 && think <= 6) || think == kSaveOtherThink) || (think2 != 0 && think2 != kSaveOtherThink))
        return *why = "an object's think code is out of range", false;
    return true;
}

void snapRestore(const uint8_t* s) {
    DCB* o = dcb_PersonFromIndex(get_i32le(s + 32));
    for (int i = 0; i < 3; ++i) o->pos[i] = get_i32le(s + 4 + 4 * i);
    o->yaw = get_i32le(s + 16);
    o->pitch = get_i32le(s + 20);
    o->roll = get_i32le(s + 24);
    o->flags = get_u32le(s + 28);
    o->mission_id = get_i32le(s + kSnapMissionId);
    o->death_tick = get_i32le(s + kSnapDeathTick);
    for (int i = 0; i < 6; ++i) o->prev_pos[i] = get_i32le(s + kSnapPrevPos + 4 * i);
    for (int i = 0; i < 3; ++i) o->vel[i] = get_i32le(s + kSnapMotion + 4 * i);
    for (int i = 0; i < 3; ++i) o->spin[i] = get_i32le(s + kSnapMotion + 12 + 4 * i);
    o->floor_word = get_i32le(s + kSnapMotion + 24);
    uint8_t copy[SAVE_SNAPSHOT_BYTES];
    std::memcpy(copy, s, sizeof copy);
    snapWords(o, copy, false);
    for (int32_t i = 0; i < kSnapLinkCount; ++i)
        *snapLinks(o, i) = dcb_PersonFromIndex(get_i32le(s + kSnapLinks + 4 * i));
    std::memcpy(o->class_state.raw, s + kSnapKind, kSaveClassStateBytes);
    for (int32_t k = 0; k < CLASSREF_COUNT; ++k) {
        o->class_state.refs[k] = dcb_PersonFromIndex(get_i32le(s + kSnapKind + kClassRefOffsets[k]));
        put_i32le(o->class_state.raw + kClassRefOffsets[k], 0);
    }
    personWords(o, copy, false);
    if (saveIsPerson(o)) {
        personBytes(o, copy, false);
        snapRestoreAnim(o, copy);
    }
    if (o->vehicle_ai) {
        if (aiveh_LoadBlocks(s, o) == 0 && !saveIsPerson(o)) snapVehicleWords(o, copy, false);
    } else if (saveIsPerson(o)) {
        snapRestoreExt(o, copy);
    }
    const int32_t think = get_i32le(s + kSnapThink);
    if (think == kSaveNoThink) o->think = nullptr;
    else if (think <= kSaveThinkCodes) o->think = kSaveThinks[think - 1];
    if (get_i32le(s + kSnapThink2) == 0) o->think2 = nullptr;
    if ((o->flags & DCB_DESTROYED) && o->model_husk_final) {
        o->model_dead = o->model_husk_final;
        o->model_husk_final = nullptr;
    }
    snapClearWreckEffects(o);
    if (SaveKindFn hook = saveKindHook(o)) hook(o, copy + kSnapKind, kSaveAfterRead);
    world_UpdateIndoorState(o);
}

// ---- the file image ----

struct SaveImage {
    const std::vector<uint8_t>& file;
    SaveDirEntry dir[SAVE_SECTIONS];
    const uint8_t* at(int32_t entry) const { return file.data() + dir[entry].offset; }
};

void saveHeaderBytes(uint8_t* h, const char* mission, const char* title) {
    std::memset(h, 0, SAVE_HEADER_BYTES);
    std::memset(h + 88, 0xFF, 128);
    std::memset(h + 808, 0xFF, 256);
    put_u32le(h + 0, SAVE_HEADER_BYTES);
    put_u32le(h + 4, kSaveMagic);
    std::memcpy(h + 8, mission, std::min<size_t>(std::strlen(mission), SAVE_MISSION_NAME - 1));
    std::memcpy(h + 32, title, std::min<size_t>(std::strlen(title), SAVE_MISSION_NAME - 1));
    put_u32le(h + 56, world_GetMissionCrc());
    put_u32le(h + 60, event_State.winBits);
    put_u32le(h + 64, event_State.loseBits);
    put_u32le(h + 68, event_State.winDirectiveBits);
    put_u32le(h + 72, event_State.loseDirectiveBits);
    put_i32le(h + 76, event_State.loadParity);
    put_i32le(h + 80, mission_tick);
    const DCB* player = localperson_State.object;
    const InventorySlot* slot = player ? player->inventory : nullptr;
    put_u32le(h + 84, slot && slot->def ? uint32_t(slot->def->statId) : 0);
}

void saveParseHeader(const uint8_t* h, SaveHeader* out) {
    *out = SaveHeader{};
    std::memcpy(out->mission, h + 8, SAVE_MISSION_NAME - 1);
    std::memcpy(out->title, h + 32, SAVE_MISSION_NAME - 1);
    out->crc = get_u32le(h + 56);
    out->winBits = get_u32le(h + 60);
    out->loseBits = get_u32le(h + 64);
    out->winDirectiveBits = get_u32le(h + 68);
    out->loseDirectiveBits = get_u32le(h + 72);
    out->loadParity = get_i32le(h + 76);
    out->playTicks = get_i32le(h + 80);
    out->weaponStatId = get_u32le(h + 84);
    for (int32_t i = 0; i < SAVE_SECTIONS; ++i) {
        const uint8_t* e = h + kSaveDirAt + 16 * i;
        out->dir[i] = {get_u32le(e), get_u32le(e + 4), get_u32le(e + 8), get_u32le(e + 12)};
    }
}

void putRecorder64(SaveOut& out, const uint64_t* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        out.u32(uint32_t(rows[i]));
        out.u32(uint32_t(rows[i] >> 32));
    }
}
void getRecorder64(const uint8_t* p, uint64_t* rows, size_t n) {
    for (size_t i = 0; i < n; ++i) rows[i] = uint64_t(get_u32le(p + 8 * i)) | uint64_t(get_u32le(p + 8 * i + 4)) << 32;
}

// The recorder tables of entries 7 to 18 as {rows, 64-bit words}.
struct SaveRecorder {
    uint64_t* rows;
    size_t words;
};
SaveRecorder saveRecorder(int32_t entry) {
    EventState& e = event_State;
    switch (entry) {
    case 7: return {e.groupSawGroup, kEventGroups};
    case 8: return {e.groupTargetedGroup, kEventGroups};
    case 9: return {e.groupHitGroup, kEventGroups};
    case 10: return {e.groupSawSsn, kEventCharacters};
    case 11: return {e.groupTargetedSsn, kEventCharacters};
    case 12: return {e.groupHitSsn, kEventCharacters};
    case 13: return {e.ssnSawGroup, kEventCharacters};
    case 14: return {e.ssnTargetedGroup, kEventCharacters};
    case 15: return {e.ssnHitGroup, kEventCharacters};
    case 16: return {&e.ssnSawSsn[0][0], 2 * kEventCharacters};
    case 17: return {&e.ssnTargetedSsn[0][0], 2 * kEventCharacters};
    default: return {&e.ssnHitSsn[0][0], 2 * kEventCharacters};
    }
}

// Element size and count every section must have (count -1: any up to `maxCount`).
struct SaveShape {
    uint32_t size;
    int64_t count;
    uint32_t maxCount;
};
SaveShape saveShape(int32_t entry) {
    const EventState& e = event_State;
    switch (entry) {
    case 0:
    case 1: return {SAVE_SNAPSHOT_BYTES, -1, DCB_ITEMS};
    case 2: return {SAVE_SNAPSHOT_BYTES, -1, DCB_PEOPLE};
    case 3: return {SAVE_PLAYER_BYTES, 1, 1};
    case 4: return {SAVE_SNAPSHOT_BYTES, -1, DCB_MARKERS};
    case 5: return {SAVE_COUNTS_BYTES, 1, 1};
    case 6: return {SAVE_ROUND_BYTES, -1, 512};
    case 7:
    case 8:
    case 9: return {4, 128, 0};
    case 16:
    case 17:
    case 18: return {4, 512, 0};
    case 19: return {uint32_t(kEventRecordSize), int64_t(e.events.size()), 0};
    case 20: return {uint32_t(kEventConditionSize), int64_t(e.conditions.size()), 0};
    case 21: return {uint32_t(kEventActionSize), int64_t(e.actions.size()), 0};
    case 22: return {4, 8192, 0};
    case 23: return {4, 16384, 0};
    case 24: return {1, kAnimElementSlots, 0};
    case 25: return {0, 0, 0};
    case 26: return {SAVE_STATS_BYTES, 1, 0};
    case 27: return {uint32_t(WAC_STATE_BYTES), 1, 0};
    case 28: return {MUSIC_SAVE_BYTES, 1, 0};
    case 29: return {kSaveHelievacBytes, 1, 0};
    case 30: return {0, -1, 1};  // 1 x the navigation block's own size, checked apart
    case 31: return {kSaveHudBytes, 1, 0};
    case 32: return {uint32_t(ENV_STATE_SIZE), 1, 0};
    case 33:
    case 34: return {0, -1, 1};  // 1 x a multiple of the record size, checked apart
    case 35: return {SAVE_SLOT_BYTES, kSaveRounds, 0};
    case 36: return {kSaveRenderBytes, 1, 0};
    default: return {4, 256, 0};  // 10 to 15
    }
}

void saveEventBytes(SaveOut& out) {
    for (const MissionEvent& ev : event_State.events) {
        out.u32(ev.flags);
        out.u32(ev.firstCondition);
        out.u32(ev.firstAction);
        uint8_t w[12];
        put_u16le(w, uint16_t(ev.rearmCountdown));
        put_u16le(w + 2, uint16_t(ev.rearmTime));
        put_u16le(w + 4, uint16_t(ev.delayCountdown));
        put_u16le(w + 6, uint16_t(ev.delay));
        w[8] = ev.fired;
        w[9] = uint8_t(ev.conditionCount);
        w[10] = uint8_t(ev.actionCount);
        w[11] = ev.reserved;
        out.raw(w, 12);
    }
    for (const EventCondition& c : event_State.conditions) {
        out.u32(c.flags);
        out.u32(c.kind);
        out.u32(c.subKind);
        out.u32(uint32_t(c.subject));
        out.u32(uint32_t(c.object));
        out.u32(uint32_t(c.waypoint));
        out.raw(c.reserved, sizeof c.reserved);
    }
    for (const EventAction& a : event_State.actions) {
        for (uint32_t w : {a.reserved, a.kind, a.subKind}) out.u32(w);
        for (int32_t w : {a.target, a.value, a.second, a.third, a.fourth}) out.u32(uint32_t(w));
    }
}

// The object sections in the order 2, 0, 1, 4: every used slot. Every used marker is carried, not
// only those with an effect: a marker's class state moves on, and a load must find it as it was.
void saveObjects(SaveOut& out, SaveDirEntry* dir, int32_t entry) {
    const DcbSpan span = entry == 2   ? DcbSpan{dcb_Arrays.people, DCB_PEOPLE}
                         : entry == 1 ? DcbSpan{dcb_Arrays.items, DCB_ITEMS}
                         : entry == 0 ? DcbSpan{dcb_Arrays.decorations, DCB_DECORATIONS}
                                      : DcbSpan{dcb_Arrays.markers, DCB_MARKERS};
    uint32_t n = 0;
    uint8_t snap[SAVE_SNAPSHOT_BYTES];
    for (int32_t i = 0; span.array && i < span.count; ++i) {
        DCB* o = &span.array[i];
        if (!o->def_index) continue;
        save_ObjectRecord(o, snap, kSaveBeforeWrite);
        out.raw(snap, sizeof snap);
        ++n;
    }
    dir[entry].count = n;
}

// The player's weapon counts: 30 triples {class i, rounds in shared clip slot i, pool of class i},
// then one word a weapon slot, the slot's own clip when its weapon uses one (else 0).
constexpr int32_t kSaveCountTriples = 30;

InventorySlot* savePlayerSlots() { return player_State.local.block ? player_State.local.block->slots : nullptr; }

void saveWeaponCounts(SaveOut& out) {
    DCB* player = localperson_State.object;
    const InventorySlot* slots = savePlayerSlots();
    for (int32_t i = 0; i < kSaveCountTriples; ++i) {
        out.u32(uint32_t(i));
        out.u32(uint32_t(player ? wpn_GetClipSlotRounds(i, player) : 0));
        out.u32(uint32_t(player ? wpn_PeekAmmo(i, player) : 0));
    }
    for (int32_t k = 0; k < kBlockSlots; ++k)
        out.u32(slots && slots[k].def && slots[k].def->clipSlot == 0 ? uint32_t(slots[k].clip) : 0);
}

// Counts are words of a class index, never negative rounds, a clip of -1 (clipless) or more.
bool saveCheckWeaponCounts(const uint8_t* p, const char** why) {
    for (int32_t i = 0; i < kSaveCountTriples; ++i, p += 12)
        if (get_u32le(p) != uint32_t(i) || get_i32le(p + 4) < 0 || get_i32le(p + 8) < 0)
            return *why = "a weapon count names another ammunition class or holds a negative count", false;
    for (int32_t k = 0; k < kBlockSlots; ++k, p += 4)
        if (get_i32le(p) < -1) return *why = "a weapon slot's clip is out of range", false;
    return true;
}

void saveRestoreWeaponCounts(const uint8_t* p) {
    DCB* player = localperson_State.object;
    if (!player) return;
    for (int32_t i = 0; i < kSaveCountTriples; ++i, p += 12) {
        wpn_SetClipSlotRounds(i, player, get_i32le(p + 4));
        wpn_SetAmmo(get_i32le(p + 8), i, player);
    }
    InventorySlot* slots = savePlayerSlots();
    for (int32_t k = 0; k < kBlockSlots && slots; ++k, p += 4)
        if (slots[k].def && slots[k].def->clipSlot == 0) slots[k].clip = get_i32le(p);
}

// The statistics block: 0 saves allowed, 1 saves left, 4 the loads counter, 8 the tally (zeros
// while the mission keeps none), and from kSaveStatsEvents the events' evaluation state that the
// event tables leave out (the quarter evaluated next, the outside-boundary count, the squad-orders
// lock and the signal bits), before them from kSaveStatsTimers the host frame's timers and from
// kSaveStatsWorld the world's tick count and neighbour rebuild phase, so a load steps, rebuilds and
// evaluates on the frames the saved game did.
constexpr int32_t kSaveStatsWorld = 64, kSaveStatsTimers = 76, kSaveStatsEvents = 112;
static_assert(kSaveStatsTimers + 4 * SAVE_HOST_TIMERS <= kSaveStatsEvents, "the timers end before the events");

void saveStatsBlock(SaveOut& out) {
    uint8_t b[SAVE_STATS_BYTES] = {};
    b[0] = uint8_t(mission_State.savesAllowed);
    b[1] = uint8_t(mission_State.savesLeft);
    put_i32le(b + 4, save_State.loads);
    put_i32le(b + kSaveStatsEvents, event_State.phase);
    put_i32le(b + kSaveStatsEvents + 4, event_State.outsideCount);
    put_i32le(b + kSaveStatsEvents + 8, event_State.squadOrdersLocked);
    put_u32le(b + kSaveStatsEvents + 12, event_State.signalSnapshot);
    int32_t ticks = 0, rebuild = 0;
    world_GetTickCounters(&ticks, &rebuild);
    put_i32le(b + kSaveStatsWorld, ticks);
    put_i32le(b + kSaveStatsWorld + 4, rebuild);
    int32_t timers[SAVE_HOST_TIMERS] = {};
    if (save_State.hooks.hostTimersSave) save_State.hooks.hostTimersSave(timers);
    for (int32_t i = 0; i < SAVE_HOST_TIMERS; ++i) put_i32le(b + kSaveStatsTimers + 4 * i, timers[i]);
    out.raw(b, sizeof b);
}

void saveSection(SaveOut& out, SaveDirEntry* dir, int32_t entry) {
    const SaveShape shape = saveShape(entry);
    dir[entry] = {uint32_t(out.bytes.size()), uint32_t(std::max<int64_t>(shape.count, 0)), shape.size, 0};
    switch (entry) {
    case 0:
    case 1:
    case 2:
    case 4: saveObjects(out, dir, entry); return;
    case 3: {
        out.zeros(SAVE_PLAYER_BYTES);
        savePlayerRecordBytes(out.bytes.data() + dir[entry].offset);
        uint8_t snap[SAVE_SNAPSHOT_BYTES] = {};
        if (localperson_State.object) save_ObjectRecord(localperson_State.object, snap, kSaveBeforeWrite);
        out.raw(snap, sizeof snap);
        return;
    }
    case 5: saveWeaponCounts(out); return;
    case 6: dir[entry].count = saveRoundRecords(&out.bytes); return;  // plain bullets are not carried
    case 35:
        out.zeros(size_t(kSaveRounds) * SAVE_SLOT_BYTES);
        saveWeaponBlockBytes(out.bytes.data() + dir[entry].offset);
        return;
    case 19:
    case 20:
    case 21:
        if (entry == 19) saveEventBytes(out);
        return;  // 20 and 21 were written with 19: their offsets follow
    case 22:
        for (const auto& row : event_State.groupWaypoints)
            for (uint32_t w : row) out.u32(w);
        return;
    case 23:
        for (const auto& row : event_State.ssnWaypoints)
            for (uint32_t w : row) out.u32(w);
        return;
    case 24:
        for (const AnimElement& e : world_State.animElements)
            out.bytes.push_back(!e.object ? 0 : e.state == 1 ? 2 : e.state == 3 ? 0 : uint8_t(e.state));
        return;
    case 26: saveStatsBlock(out); return;
    case 27:
        out.zeros(WAC_STATE_BYTES);
        wac_SaveState(out.bytes.data() + dir[entry].offset);
        return;
    case 28:
        out.zeros(MUSIC_SAVE_BYTES);
        music_SaveState(out.bytes.data() + dir[entry].offset);
        return;
    case 29:
        out.zeros(kSaveHelievacBytes);
        helievac_Save(out.bytes.data() + dir[entry].offset);
        return;
    case 30: {
        const int32_t n = ainav_SaveState(nullptr);
        dir[entry].count = n > 0 ? 1 : 0;
        dir[entry].size = uint32_t(std::max(n, 0));
        out.zeros(size_t(std::max(n, 0)));
        if (n > 0) ainav_SaveState(out.bytes.data() + dir[entry].offset);
        return;
    }
    case 32:
        out.zeros(ENV_STATE_SIZE);
        env_SaveState(out.bytes.data() + dir[entry].offset);
        return;
    case 33:
    case 34: {
        const int32_t n = entry == 33 ? ai_SaveBrains(nullptr) : ai_SaveTeams(nullptr);
        dir[entry].count = n > 0 ? 1 : 0;
        dir[entry].size = uint32_t(std::max(n, 0));
        out.zeros(size_t(std::max(n, 0)));
        if (n > 0) (entry == 33 ? ai_SaveBrains : ai_SaveTeams)(out.bytes.data() + dir[entry].offset);
        return;
    }
    case 31:
        out.zeros(kSaveHudBytes);
        if (save_State.hooks.hudSave) save_State.hooks.hudSave(out.bytes.data() + dir[entry].offset);
        return;
    case 36: {
        int32_t switches[kSaveLightSwitches] = {};
        light_SaveSwitches(switches);
        for (int32_t v : switches) out.u32(uint32_t(v));
        return;
    }
    case 25: dir[entry] = {}; return;
    default: out.zeros(size_t(dir[entry].count) * dir[entry].size); return;  // modules not carried yet
    }
}

bool saveWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return plat_FileWriteWhole(path.c_str(), bytes.data(), bytes.size(), 0644);
}

// ---- reading ----

bool saveCheckEvents(const SaveImage& img, const char** why) {
    const uint8_t* p = img.at(19);
    const uint64_t conditions = event_State.conditions.size(), actions = event_State.actions.size();
    for (uint32_t i = 0; i < img.dir[19].count; ++i, p += kEventRecordSize) {
        const int64_t nc = int8_t(p[21]), na = int8_t(p[22]);
        if (nc < 0 || na < 0 || uint64_t(get_u32le(p + 4)) + uint64_t(nc) > conditions ||
            uint64_t(get_u32le(p + 8)) + uint64_t(na) > actions)
            return *why = "an event's conditions or actions leave the mission's tables", false;
    }
    return true;
}

bool saveCheck(const SaveImage& img, const char** why) {
    const std::vector<uint8_t>& f = img.file;
    for (int32_t e = 0; e < SAVE_SECTIONS; ++e) {
        const SaveDirEntry& d = img.dir[e];
        const uint64_t bytes = uint64_t(d.count) * d.size + (e == 3 && d.count ? SAVE_SNAPSHOT_BYTES : 0);
        if (uint64_t(d.offset) + bytes > f.size()) return *why = "a section leaves the file", false;
        const SaveShape shape = saveShape(e);
        if (e == 30) {
            if (d.count > 1 ||
                (d.count == 1 && !ainav_CheckState(img.at(30), int32_t(std::min<uint32_t>(d.size, INT32_MAX)))))
                return *why = "the navigation state does not match the mission's graph", false;
            continue;
        }
        if (e == 33 || e == 34) {
            const uint32_t unit = e == 33 ? kSaveBrainBytes : kSaveTeamBytes;
            if (d.count > 1 || (d.count == 1 && d.size % unit != 0))
                return *why = "an AI section has the wrong size", false;
            continue;
        }
        if (shape.count < 0) {
            if (d.count > shape.maxCount || (d.count && d.size != shape.size))
                return *why = "a section holds more elements than its array or the wrong size", false;
            continue;
        }
        if (d.count != uint64_t(shape.count) || (d.count && d.size != shape.size))
            return *why = "a section's count or element size does not match the running mission", false;
    }
    std::vector<uint8_t> seen(DCB_TOTAL + 1, 0);
    for (int32_t e : {2, 0, 1, 4}) {
        const uint8_t* p = img.at(e);
        for (uint32_t i = 0; i < img.dir[e].count; ++i, p += SAVE_SNAPSHOT_BYTES)
            if (!snapCheck(p, saveRangeOf(e), seen, why)) return false;
    }
    const uint8_t* player = img.at(3) + SAVE_PLAYER_BYTES;
    if (img.dir[3].count == 1 && get_i32le(player + 32) != 0) {
        std::vector<uint8_t> again(DCB_TOTAL + 1, 0);
        if (!snapCheck(player, saveRangeOf(2), again, why)) return false;
    }
    if (!saveCheckEvents(img, why) || !saveCheckWeaponCounts(img.at(5), why) ||
        !saveCheckPlayerRecord(img.at(3), why) || !saveCheckWeaponBlock(img.at(35), why) ||
        !saveCheckRoundRecords(img.at(6), img.dir[6].count, why))
        return false;
    const uint8_t* doors = img.at(24);
    for (int32_t i = 0; i < kAnimElementSlots; ++i)
        if (doors[i] > 3) return *why = "an animated element's state is out of range", false;
    for (int32_t i = 0; i < kSaveLightSwitches; ++i) {
        const int32_t v = get_i32le(img.at(36) + 4 * i);
        if (v != 0 && v != 0x10000) return *why = "a light switch is neither on nor off", false;
    }
    const uint8_t* stats = img.at(26);
    if (stats[0] < 1 || stats[0] > 9 || stats[1] > stats[0]) return *why = "the save counters are out of range", false;
    const int32_t phase = get_i32le(stats + kSaveStatsEvents), outside = get_i32le(stats + kSaveStatsEvents + 4);
    if (phase < 0 || phase > 3 || outside < 0) return *why = "the events' evaluation state is out of range", false;
    if (get_i32le(stats + kSaveStatsWorld) < 0 || get_i32le(stats + kSaveStatsWorld + 4) < 0 ||
        get_i32le(stats + kSaveStatsWorld + 4) > int32_t(kNeighbourRebuildTicks))
        return *why = "the world's step counters are out of range", false;
    for (int32_t i = 0; i < SAVE_HOST_TIMERS; ++i) {
        const int32_t t = get_i32le(stats + kSaveStatsTimers + 4 * i);
        if (t < -1 || t > (1 << 24)) return *why = "a host timer is out of range", false;
    }
    return true;
}

void saveRestoreEvents(const SaveImage& img) { event_ReadTables(img.at(19), img.at(20), img.at(21)); }

// Objects of the restarted mission that the save does not hold were gone when it was made.
void saveDropMissing(const SaveImage& img) {
    std::vector<uint8_t> held(DCB_TOTAL + 1, 0);
    for (int32_t e : {2, 0, 1}) {
        const uint8_t* p = img.at(e);
        for (uint32_t i = 0; i < img.dir[e].count; ++i, p += SAVE_SNAPSHOT_BYTES) held[size_t(get_i32le(p + 32))] = 1;
    }
    for (int32_t e : {2, 0, 1}) {
        const SnapRange r = saveRangeOf(e);
        for (int32_t i = r.first; i <= r.last; ++i) {
            DCB* o = dcb_PersonFromIndex(i);
            if (o && o->def_index && !held[size_t(i)] && o != localperson_State.object) dcb_Delete(o);
        }
    }
}

// Objects the save holds in slots the restarted mission left empty are made there first, so every
// link between restored objects finds its object.
void saveCreateMissing(const SaveImage& img) {
    for (int32_t e : {2, 0, 1}) {
        const uint8_t* p = img.at(e);
        for (uint32_t i = 0; i < img.dir[e].count; ++i, p += SAVE_SNAPSHOT_BYTES) {
            const int32_t own = get_i32le(p + 32);
            const DCB* o = dcb_PersonFromIndex(own);
            if (!o || o->def_index) continue;
            // A vehicle's AI name, when the snapshot holds a whole one of plain characters.
            char aiName[kSnapVehicleAiNameBytes + 1] = {};
            if (own > DCB_PEOPLE) std::memcpy(aiName, p + kSnapVehicleAiName, kSnapVehicleAiNameBytes);
            for (const char c : aiName)
                if (c && !std::isgraph(static_cast<unsigned char>(c))) aiName[0] = '\0';
            if (!dcb_CreateInSlot(own, get_i32le(p), aiName))
                std::fprintf(stderr, "Saved game: object %d could not be made again and is left out\n", own);
        }
    }
}

// Downwash volumes are handed out in turn: the vehicles that had one take theirs again in the
// order of their saved handles, so each gets back the handle it had.
void saveReattachDownwash() {
    std::vector<std::pair<int32_t, DCB*>> washed;
    for (const auto& a : dcb_ObjectArrays())
        for (int32_t i = 0; a.array && i < a.count; ++i) {
            DCB* o = &a.array[i];
            const AIVehicleBlock* b = o->def_index ? o->vehicle_ai : nullptr;
            if (b && b->side && (b->side->words[6] & 0xFFFF)) washed.emplace_back(b->side->words[6] & 0xFFFF, o);
        }
    std::stable_sort(washed.begin(), washed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& w : washed) aiveh_ReattachDownwash(w.second);
}

void saveRaiseCount(const SaveImage& img, int32_t entry, int32_t* count) {
    const uint8_t* p = img.at(entry);
    const int32_t first = saveRangeOf(entry).first;
    for (uint32_t i = 0; i < img.dir[entry].count; ++i, p += SAVE_SNAPSHOT_BYTES)
        *count = std::max(*count, get_i32le(p + 32) - first + 1);
}

// One checked snapshot of the image back into the slot it names.
void saveRestoreObject(const uint8_t* s) {
    uint8_t snap[SAVE_SNAPSHOT_BYTES];
    std::memcpy(snap, s, sizeof snap);
    save_ObjectRecord(dcb_PersonFromIndex(get_i32le(s + 32)), snap, kSaveAfterRead);
}

// The people whose animation the file did not give back settle into the action they were
// restored with; the others go on from their saved pose untouched. The player's snapshot, read
// after the people's, is the one that counts for the player; each person settles once.
void saveSettleUnrestored(const SaveImage& img) {
    std::vector<std::pair<DCB*, const uint8_t*>> last;
    const auto note = [&last](const uint8_t* s) {
        DCB* o = dcb_PersonFromIndex(get_i32le(s + 32));
        if (!o || !o->def_index || !saveIsPerson(o)) return;
        const auto at = std::find_if(last.begin(), last.end(), [o](const auto& e) { return e.first == o; });
        if (at != last.end()) at->second = s;
        else last.emplace_back(o, s);
    };
    const uint8_t* p = img.at(2);
    for (uint32_t i = 0; i < img.dir[2].count; ++i, p += SAVE_SNAPSHOT_BYTES) note(p);
    const uint8_t* player = img.at(3) + SAVE_PLAYER_BYTES;
    if (get_i32le(player + 32) != 0) note(player);
    for (const auto& [o, s] : last)
        if (o->anim && !snapAnimRestored(o, s)) organic_SettleAnimation(o);
}

void saveRestore(const SaveImage& img, const uint8_t* header) {
    event_State.winBits = get_u32le(header + 60);
    event_State.loseBits = get_u32le(header + 64);
    event_State.winDirectiveBits = get_u32le(header + 68);
    event_State.loseDirectiveBits = get_u32le(header + 72);
    event_State.loadParity = get_i32le(header + 76);
    missionclock_SetTick(get_i32le(header + 80));
    saveDropMissing(img);
    saveCreateMissing(img);
    for (int32_t e : {2, 0, 1, 4}) {
        const uint8_t* p = img.at(e);
        for (uint32_t i = 0; i < img.dir[e].count; ++i, p += SAVE_SNAPSHOT_BYTES)
            if (const DCB* o = dcb_PersonFromIndex(get_i32le(p + 32)); o && o->def_index) saveRestoreObject(p);
    }
    // The arrays' used counts reach past every restored slot, so the world's walks visit them.
    saveRaiseCount(img, 2, &dcb_Arrays.peopleCount);
    saveRaiseCount(img, 0, &dcb_Arrays.decorationCount);
    saveRaiseCount(img, 1, &dcb_Arrays.itemCount);
    saveReattachDownwash();
    const uint8_t* player = img.at(3) + SAVE_PLAYER_BYTES;
    saveRestorePlayerRecord(img.at(3));
    if (get_i32le(player + 32) != 0) saveRestoreObject(player);
    saveSettleUnrestored(img);
    saveRestoreWeaponBlock(img.at(35), get_u32le(header + 84), img.at(3));
    saveRestoreWeaponCounts(img.at(5));
    const uint8_t* w = img.at(22);
    for (auto& row : event_State.groupWaypoints)
        for (uint32_t& v : row) v = get_u32le(w), w += 4;
    w = img.at(23);
    for (auto& row : event_State.ssnWaypoints)
        for (uint32_t& v : row) v = get_u32le(w), w += 4;
    for (int32_t e = 7; e <= 18; ++e) {
        const SaveRecorder r = saveRecorder(e);
        getRecorder64(img.at(e), r.rows, r.words);
    }
    saveRestoreEvents(img);
    const uint8_t* doors = img.at(24);
    for (int32_t i = 0; i < kAnimElementSlots; ++i) {
        if (!world_State.animElements[i].object) continue;
        const int32_t state = doors[i] == 1 ? 2 : doors[i] == 3 ? 0 : doors[i];
        world_SetAnimElementState(i, state, state == 2 ? 0x10000 : 0);
    }
    saveRestoreRoundRecords(img.at(6), img.dir[6].count);
    const uint8_t* stats = img.at(26);
    mission_State.savesAllowed = stats[0];
    mission_State.savesLeft = stats[1];
    save_State.loads = get_i32le(stats + 4) + 1;
    event_State.phase = get_i32le(stats + kSaveStatsEvents);
    event_State.outsideCount = get_i32le(stats + kSaveStatsEvents + 4);
    event_State.squadOrdersLocked = get_i32le(stats + kSaveStatsEvents + 8);
    event_State.signalSnapshot = get_u32le(stats + kSaveStatsEvents + 12);
    world_SetTickCounters(get_i32le(stats + kSaveStatsWorld), get_i32le(stats + kSaveStatsWorld + 4));
    int32_t timers[SAVE_HOST_TIMERS];
    for (int32_t i = 0; i < SAVE_HOST_TIMERS; ++i) timers[i] = get_i32le(stats + kSaveStatsTimers + 4 * i);
    if (save_State.hooks.hostTimersLoad) save_State.hooks.hostTimersLoad(timers);
    save_SlotCounters[0] = mission_State.savesAllowed;
    save_SlotCounters[1] = mission_State.savesLeft;
    wac_LoadState(img.at(27), WAC_STATE_BYTES);
    music_RestoreState(img.at(28));
    // Runs that name objects the restarted mission does not hold are left out, with a log line.
    if (!helievac_Restore(img.at(29))) std::fprintf(stderr, "Saved game: its transport runs were left out\n");
    if (img.dir[30].count) ainav_LoadState(img.at(30), int32_t(img.dir[30].size));
    if (save_State.hooks.hudLoad)
        save_State.hooks.hudLoad(img.at(31), int32_t(img.dir[31].count), int32_t(img.dir[31].size));
    env_LoadState(img.at(32), ENV_STATE_SIZE);
    if (img.dir[34].count) ai_LoadTeams(img.at(34), int32_t(img.dir[34].size));
    if (img.dir[33].count) ai_LoadBrains(img.at(33), int32_t(img.dir[33].size));
    int32_t switches[kSaveLightSwitches];
    for (int32_t i = 0; i < kSaveLightSwitches; ++i) switches[i] = get_i32le(img.at(36) + 4 * i);
    light_LoadSwitches(switches);
    // A save keeps no generator state: the restored game draws from freshly seeded generators, as
    // the start that read it had them before its own steps drew from them.
    math_SeedMissionGenerators(mission_State.seed);
}

// Saved games live beside the program's other player files in the working folder, written and
// read with the same plain calls (never from the packs).
bool saveReadFile(const char* fileName, std::vector<uint8_t>* out, size_t limit) {
    if (!fileName || !fileName[0]) return false;
    std::FILE* f = std::fopen(fileName, "rb");
    if (!f) return false;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    ok = ok && size >= 0 && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out->resize(std::min(size_t(size), limit));
        ok = std::fread(out->data(), 1, out->size(), f) == out->size();
    }
    std::fclose(f);
    return ok;
}

bool saveFileExists(const char* fileName) {
    std::FILE* f = fileName && fileName[0] ? std::fopen(fileName, "rb") : nullptr;
    if (f) std::fclose(f);
    return f != nullptr;
}

}  // namespace

bool save_MakeSlotName(int32_t saveNumber, const char* missionFile, int32_t slot, char* out, int32_t capacity) {
    if (!out || capacity <= 0) return false;
    out[0] = '\0';
    std::string stem = missionFile ? missionFile : "";
    const size_t dot = stem.find('.');
    if (dot != std::string::npos) stem.resize(dot);
    const std::string name = std::to_string(saveNumber) + stem + std::to_string(slot) + ".bmx";
    if (name.size() >= size_t(capacity)) return false;
    str_Copy(out, size_t(capacity), name.c_str());
    return true;
}

void save_MakeSlotName(int32_t slot, char* out, int32_t capacity) {
    save_MakeSlotName(saveProfileNumber(), saveMissionFile(), slot, out, capacity);
}

bool save_MakePictureName(const char* saveName, char* out, int32_t capacity) {
    if (!saveName || !out || capacity <= 0) return false;
    std::string name = saveName;
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    name += ".pcx";
    if (name.size() >= size_t(capacity)) return false;
    str_Copy(out, size_t(capacity), name.c_str());
    return true;
}

int32_t save_Write(const char* fileName, const char* title) {
    MissionState& m = mission_State;
    if (m.savesLeft <= 0) return SAVE_NO_SAVES_LEFT;
    const char* mission = saveMissionFile();
    if (!mission[0] || std::strlen(mission) >= SAVE_MISSION_NAME) return SAVE_NO_MISSION;
    if (!fileName || !fileName[0]) return SAVE_NO_FILE;
    const char* shown = title && title[0] ? title : text_GetOr("Overlays", "VIRAVIV_SLOT", "");
    // The file holds no neighbour lists: its load gathers them afresh round the saved places. The
    // game being saved gathers them here as well (which also starts the rebuild count the file
    // keeps at 0), so that it and its load go on from the same lists.
    world_RebuildNeighbourLists();
    SaveOut out;
    // Room for a full object block and the fixed sections, so the image is never copied as it grows.
    out.bytes.reserve(SAVE_HEADER_BYTES + size_t(DCB_TOTAL) * SAVE_SNAPSHOT_BYTES + (1u << 19));
    out.zeros(SAVE_HEADER_BYTES);
    saveHeaderBytes(out.bytes.data(), mission, shown);
    SaveDirEntry dir[SAVE_SECTIONS] = {};
    --m.savesLeft;  // the written statistics block holds the new count
    for (int32_t e : kSectionOrder) {
        if (e == 20 || e == 21) {
            const size_t before = dir[19].offset + size_t(event_State.events.size()) * kEventRecordSize;
            const size_t at = e == 20 ? before : before + event_State.conditions.size() * kEventConditionSize;
            const SaveShape shape = saveShape(e);
            dir[e] = {uint32_t(at), uint32_t(shape.count), shape.size, 0};
            continue;
        }
        if (e >= 7 && e <= 18) {
            const SaveShape shape = saveShape(e);
            dir[e] = {uint32_t(out.bytes.size()), uint32_t(shape.count), 4, 0};
            const SaveRecorder r = saveRecorder(e);
            putRecorder64(out, r.rows, r.words);
            continue;
        }
        saveSection(out, dir, e);
    }
    for (int32_t i = 0; i < SAVE_SECTIONS; ++i) {
        uint8_t* d = out.bytes.data() + kSaveDirAt + 16 * i;
        put_u32le(d, dir[i].offset);
        put_u32le(d + 4, dir[i].count);
        put_u32le(d + 8, dir[i].size);
        put_u32le(d + 12, 0);
    }
    if (!saveWriteFile(fileName, out.bytes)) {
        ++m.savesLeft;  // the old file is whole: the save is given back
        save_SlotCounters[1] = m.savesLeft;
        return SAVE_WRITE_FAILED;
    }
    save_SlotCounters[0] = m.savesAllowed;
    save_SlotCounters[1] = m.savesLeft;
    char picture[64];
    // The slot's picture: the current view drawn into the snapshot target (none without one).
    if (save_MakePictureName(fileName, picture, sizeof picture)) render_WriteSnapshotPcx(picture);
    return SAVE_OK;
}

namespace {

// The header and every section checked against the running mission; the directory into `img`.
bool saveCheckImage(const std::vector<uint8_t>& file, SaveImage* img) {
    save_State.lastError[0] = '\0';
    if (file.size() < SAVE_HEADER_BYTES || get_u32le(file.data()) != SAVE_HEADER_BYTES ||
        get_u32le(file.data() + 4) != kSaveMagic)
        return saveSetError("not a saved game (size word or magic)"), false;
    if (get_u32le(file.data() + 56) != world_GetMissionCrc())
        return saveSetError("made for another build of the mission file"), false;
    SaveHeader header;
    saveParseHeader(file.data(), &header);
    std::copy(std::begin(header.dir), std::end(header.dir), img->dir);
    const char* why = "";
    if (!saveCheck(*img, &why)) return saveSetError(why), false;
    return true;
}

}  // namespace

int32_t save_CheckImage(const std::vector<uint8_t>& file) {
    SaveImage img{file, {}};
    return saveCheckImage(file, &img) ? 1 : 0;
}

int32_t save_ReadImage(const std::vector<uint8_t>& file) {
    SaveImage img{file, {}};
    if (!saveCheckImage(file, &img)) return 0;
    missionclock_SetSaveLoading(1);
    mission_State.loadPending = 1;
    saveRestore(img, file.data());
    missionclock_SetSaveLoading(0);
    mission_State.loadPending = 0;
    return 1;
}

int32_t save_Read(const char* fileName) {
    std::vector<uint8_t> file;
    if (!saveReadFile(fileName, &file, SIZE_MAX)) return saveSetError("the file does not open"), 0;
    return save_ReadImage(file);
}

int32_t save_ReadHeader(const char* fileName, SaveHeader* header) {
    std::vector<uint8_t> h;
    if (!saveReadFile(fileName, &h, SAVE_HEADER_BYTES) || h.size() < SAVE_HEADER_BYTES) return 0;
    if (get_u32le(h.data()) != SAVE_HEADER_BYTES || get_u32le(h.data() + 4) != kSaveMagic) return 0;
    if (header) saveParseHeader(h.data(), header);
    return 1;
}

int32_t world_CheckSaveFile(const char* name, SaveHeader* header) { return save_ReadHeader(name, header); }

int32_t save_ObjectRecord(DCB* object, uint8_t* snapshot, int32_t mode) {
    if (!object || !snapshot) return 0;
    if (mode == kSaveBeforeWrite) {
        snapBuild(object, snapshot);
        return 1;
    }
    std::vector<uint8_t> seen(DCB_TOTAL + 1, 0);
    const char* why = "";
    const int32_t own = get_i32le(snapshot + 32);
    SnapRange any{1, DCB_TOTAL};
    if (!snapCheck(snapshot, any, seen, &why) || dcb_PersonFromIndex(own) != object) return 0;
    snapRestore(snapshot);
    return 1;
}

int32_t save_CountSlots(int32_t saveNumber, const char* missionFile) {
    int32_t n = 0;
    char name[64];
    for (int32_t slot = 0; slot <= 9; ++slot)
        if (save_MakeSlotName(saveNumber, missionFile, slot, name, sizeof name) && save_ReadHeader(name, nullptr)) ++n;
    return n;
}

int32_t save_DeleteSlots(int32_t saveNumber, const char* missionFile) {
    int32_t n = 0;
    char name[64], picture[64];
    for (int32_t slot = 0; slot <= 9; ++slot) {
        if (!save_MakeSlotName(saveNumber, missionFile, slot, name, sizeof name) || std::remove(name) != 0) continue;
        ++n;
        if (save_MakePictureName(name, picture, sizeof picture)) std::remove(picture);
    }
    return n;
}

void save_DeleteSlots() { save_DeleteSlots(saveProfileNumber(), saveMissionFile()); }

int32_t world_QuickSave(int32_t slot, const char* title) {
    if (server_IsNetworked()) return 0;
    if (localperson_State.object && (localperson_State.object->flags & DCB_DESTROYED)) return 0;
    MissionState& m = mission_State;
    const int32_t at = slot >= 0 ? slot : m.savesAllowed - m.savesLeft + 1;
    char name[64];
    int32_t code = SAVE_NO_FILE;
    if (save_MakeSlotName(saveProfileNumber(), saveMissionFile(), at, name, sizeof name))
        code = save_Write(name, title);
    if (code == SAVE_OK) {
        ++save_State.written;
        if (save_State.noteDigests) save_State.writtenDigest = save_StateDigest(save_State.writtenParts);
        char line[128];
        const char* format = text_GetOr("Overlays", "VIRAVIV_SAVEGAME", "Game saved (%d left)");
        text_FormatData(line, sizeof line, format, "d", "Game saved (%d left)", m.savesLeft);
        console_AddMessage(line, m.colours[0] ? m.colours[0] : 0xFFFFFFFFu, kSaveMessageTicks);
        saveFlipColour();
        return 1;
    }
    static constexpr const char* kTexts[] = {"", "STROVR_NO_SAVES_LEFT", "STROVR_NO_MIS", "STROVR_NO_FILE",
                                             "STROVR_NO_WRITE"};
    saveMessage(kTexts[code], kSaveMessageTicks);
    saveMessage("VIRAVIV_SAVEGAMEFAIL", kSaveMessageTicks);
    saveFlipColour();
    return 0;
}

int32_t save_RequestFileLoad(const char* fileName) {
    // A name the request cannot keep whole is refused rather than cut into another file's name.
    if (server_IsNetworked() || !fileName || std::strlen(fileName) >= sizeof save_State.pendingFile ||
        !saveFileExists(fileName))
        return 0;
    str_Copy(save_State.pendingFile, sizeof save_State.pendingFile, fileName);
    save_State.pending = 1;
    missionclock_SetExitCode(MISSION_OVER);
    return 1;
}

int32_t save_RequestSlotLoad(int32_t slot) {
    char name[64];
    if (!save_MakeSlotName(saveProfileNumber(), saveMissionFile(), slot, name, sizeof name)) return 0;
    return save_RequestFileLoad(name);
}

int32_t save_LoadPending() {
    const char* name = save_State.pendingFile;
    if (!saveFileExists(name)) {
        save_State.failure = SAVE_FAIL_MISSING;
        return 0;
    }
    if (!save_Read(name)) {
        saveMessage("VIRAVIV_LOADGAMEFAIL", kSaveMessageTicks);
        save_State.failure = SAVE_FAIL_READ;
        return 0;
    }
    world_RebuildNeighbourLists();
    world_InitGroupCounts();
    ++save_State.restored;
    if (save_State.noteDigests) save_State.restoredDigest = save_StateDigest(save_State.restoredParts);
    saveMessage("VIRAVIV_LOADGAME", kSaveLoadedTicks);
    saveFlipColour();
    save_State.failure = SAVE_FAIL_NONE;
    return 1;
}

void save_ReportLoadFailure() {
    if (save_State.failure == SAVE_FAIL_READ) saveMessage("VIRAVIV_LOADGAMEFAIL", kSaveMessageTicks);
    else if (save_State.failure == SAVE_FAIL_MISSING) saveMessage("VIRAVIV_SAVEGAME_FNF", kSaveMessageTicks);
    save_State.failure = SAVE_FAIL_NONE;
}

void save_SetSlotCounters(int32_t headerSaves) {
    MissionState& m = mission_State;
    m.savesAllowed = headerSaves < 1 ? 1 : headerSaves > 9 ? 9 : headerSaves;
    m.savesLeft = m.savesAllowed;
    save_SlotCounters[0] = m.savesAllowed;
    save_SlotCounters[1] = m.savesLeft;
}

int32_t save_TakeSlotRequest(int32_t slot) {
    if (slot == -1 || !save_RequestSlotLoad(slot)) return 0;
    // The start that takes the request is already the restart the load needs: the load follows at
    // its end instead of a second restart that would throw the loaded game away.
    if (mission_ExitCode == MISSION_OVER) missionclock_SetExitCode(MISSION_RUNNING);
    return 1;
}

int32_t save_AnswerLoad() {
    if (!save_State.pending) return 0;
    save_State.pending = 0;
    const int32_t loaded = save_LoadPending();
    save_State.pendingFile[0] = '\0';
    return loaded;
}

void save_AnswerLoadAtOnce() {
    if (save_State.pending && !save_AnswerLoad()) missionclock_SetExitCode(MISSION_OVER);
}

void save_AbandonLoad() {
    if (!save_State.pending) return;
    util_ErrLog("Save game: the server did not answer the load request; the mission restarts clean");
    save_State.pending = 0;
    save_State.pendingFile[0] = '\0';
    save_State.failure = SAVE_FAIL_READ;
    missionclock_SetExitCode(MISSION_OVER);
}
