// Weapon definitions: the "weapon.def" reader, block completion, pickup items, resources, zero
// tables and check values. The keys and names the reader looks up are weapondef_tables.cpp's.
//
// File form (read by util_ReadTextFile with the definition-file seed; keywords in any case):
//   ammoclass_max_carry <class> <n>   anywhere
//   weapon <name>                     opens a block (name cut to 31 characters)
//     <key> <values...>               one key a line (see parseKey)
//     action <state>                  hands this line and the following ones up to its "end" to
//       ...                           the action parser; the action made becomes the state's
//     end
//   end                               closes the block (wpn_FinishDef)
//
// Check value layout (wpn_GetDefChecksum), all little-endian, the fields in record order:
//   i32 category, rank, statId, clipSize, startRounds, classRounds[4], roundType, u32 flags, classFilter,
//   i32 maxZeroStep, maxMagnification, zeroStepLength, defaultZeroRange, specialHold, attackAnim,
//   runAnim, errorUp, errorHip, pickupItemId, ammoClass, clipSlot, roundsPerShot, viewPos[6],
//   currentViewPos[6], targetViewPos[6], targetPitchMax, targetPitchMin, targetYawMax, targetYawMin,
//   f32 renderFov (its bits), u32 0 x 7 (the four models, the animation object, crosshair, HUD icon),
//   per sight: u32 0, u32 0, i32 values[4], slideValue, scale, slide; i32 sightCount, u32 0 (clip
//   picture), i32 clipPictureValues[2], u32 0 (rounds picture), i32 roundsPictureValues[4],
//   u32 0 x 3 (sounds), u32 0 x 9 (actions), u8 launchPoint, scopePoint, roundsPictureValue5,
//   char[32] name, char[16] launchPointName, char[24] x 3 sound names, char[33] loadoutMenuIcon
//   (each zero padded), u32 0 x 2 (texts), i32 weaponClass, loadoutSelectable, loadoutSubclasses,
//   zeroTable[40], fireCycle.
#include "weapons/weapondef.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/namemap.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "engine/util.h"
#include "gfx/material.h"
#include "gfx/model_cache.h"
#include "gfx/r3d.h"
#include "hud/hud.h"
#include "net/netmode.h"
#include "weapons/ammodef.h"
#include "weapons/ammopool.h"
#include "weapons/powerup.h"
#include "weapons/profile_settings.h"
#include "weapons/weapondef_local.h"
#include "weapons/wpnstate.h"
#include "world/action.h"
#include "world/animmap.h"
#include "world/classes.h"
#include "world/itemdef.h"
#include "world/soundsets.h"

namespace {

// Both the size of the message vector and the modulus of its indices, so a slot number is always
// inside the vector.
constexpr int32_t kMaxMessages = 1024;

// Everything the reader keeps between lines and between loads. wpn_ResetReader clears the parsing
// part, wpn_ResetRun the part that outlives a load (loadedOnce, pickupBase); neither touches the
// table. inAction and openState change together: openState is a real state exactly while an action
// block is open.
struct State {
    WeaponDef table[kWeaponDefMax];
    // Null between blocks. Set by openBlock and cleared by wpn_FinishDef, it is the record that
    // field keys and actions are written to.
    WeaponDef* open = nullptr;
    int32_t openState = -1;  // the state of the open action block, -1 none
    bool inAction = false;
    // Held from the animation line until wpn_FinishDef loads it at the block's end; empty when the
    // weapon names no file.
    char animFile[252] = {};
    bool logging = false;
    // Set at the end of wpn_LoadDefs. From then on weapon2 adds no pickup items until wpn_ResetRun
    // clears it.
    bool loadedOnce = false;
    // The item id wanted for table index 0; index i asks for pickupBase + i. It grows by one at
    // each id found taken, which shifts the weapons that follow as well.
    int32_t pickupBase = 9900;
    std::string lastName;
    // The last kMaxMessages lines, oldest first from messageHead. The strings are kept and
    // overwritten, so a load that logs makes no allocation once they have grown.
    std::vector<std::string> messages = std::vector<std::string>(kMaxMessages);
    int32_t messageHead = 0, messageCount = 0;
    const TokenLine* line = nullptr;  // the line being parsed, named by a bad number's message
};
State g_defs;

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// The slot of the next message: the oldest one's once the ring is full.
std::string& nextMessage() {
    // The slot must be worked out before the head moves. With head 5 and a full ring of 1024 it is
    // 1029 % 1024 = 5, the oldest line; the head then goes on to 6, so the slot just taken becomes
    // the newest.
    const int32_t slot = (g_defs.messageHead + g_defs.messageCount) % kMaxMessages;
    if (g_defs.messageCount == kMaxMessages) g_defs.messageHead = (g_defs.messageHead + 1) % kMaxMessages;
    else ++g_defs.messageCount;
    return g_defs.messages[static_cast<size_t>(slot)];
}

// Logs whether or not g_defs.logging is set, unlike logLine, so weapon2's failures are also kept
// outside a load.
void record(const char* text) {
    util_ErrLog(text);
    nextMessage().assign(text);
}

// A logged line made of pieces of known length, copied once into its message slot.
void logPieces(std::initializer_list<std::string_view> pieces) {
    // The sizes are summed first so the slot is resized once, and the copy below then fills
    // exactly that length.
    size_t total = 0;
    for (std::string_view p : pieces) total += p.size();
    std::string& text = nextMessage();
    text.resize(total);
    char* out = text.data();
    for (std::string_view p : pieces) {
        if (p.empty()) continue;  // an absent part may have no text at all
        std::memcpy(out, p.data(), p.size());
        out += p.size();
    }
    util_ErrLog(text.c_str());
}

constexpr std::string_view kWeaponLogFile = "weapon.def";

// "weapon.def: <name>" (or "weapon.def"), " in item <key>", " with param <value>", ": <message>":
// each part only when its word is there.
void logLine(const char* name, const char* key, const char* value, const char* message) {
    // Leaving here before any text is built keeps completion silent outside a load, as when
    // wpn_InitTable finishes record 0.
    if (!g_defs.logging) return;
    auto part = [](std::string_view lead, const char* word) {
        const bool there = word && word[0];
        return std::pair{there ? lead : std::string_view(), there ? std::string_view(word) : std::string_view()};
    };
    // A lead-in and its word are present or absent together. Name "knife", key "rank", value "30"
    // and a message give "weapon.def: knife in item rank with param 30: rank out of range, reset
    // to zero"; with a null value, " with param " goes too.
    const auto [a, b] = part(": ", name);
    const auto [c, d] = part(" in item ", key);
    const auto [e, f] = part(" with param ", value);
    const auto [h, i] = part(": ", message);
    logPieces({kWeaponLogFile, a, b, c, d, e, f, h, i});
}

// The lines one weapon's completion logs share their head, "weapon.def: <name>", which is put
// together once: line(key, message) logs what logLine(name, key, nullptr, message) would.
class WeaponLines {
public:
    explicit WeaponLines(const WeaponDef& d) {
        std::memcpy(head_, kWeaponLogFile.data(), kWeaponLogFile.size());
        size_ = kWeaponLogFile.size();
        // A weapon without a name leaves the head as the bare file name. The head is not
        // terminated, so size_ is what bounds it.
        if (const size_t n = strnlen(d.name, sizeof d.name)) {
            std::memcpy(head_ + size_, ": ", 2);
            std::memcpy(head_ + size_ + 2, d.name, n);
            size_ += 2 + n;
        }
    }
    void line(std::string_view key, std::string_view message) const {
        if (!g_defs.logging) return;
        // The key may be empty and then loses its lead-in, but the ": " before the message is
        // always written, so a message is expected.
        logPieces({std::string_view(head_, size_), key.empty() ? "" : " in item ", key, ": ", message});
    }

private:
    // Sized for the file name, the separator and a whole name field, so the copies in the
    // constructor cannot run past it.
    char head_[kWeaponLogFile.size() + 2 + sizeof(WeaponDef::name)];
    size_t size_ = 0;
};

// The default actions' names, "<weapon>_<state>" cut to 63 characters: the weapon's part is put
// together once for the nine states.
class DefaultActionNames {
public:
    explicit DefaultActionNames(const WeaponDef& d) {
        stem_ = strnlen(d.name, sizeof d.name);
        std::memcpy(text_, d.name, stem_);
        text_[stem_++] = '_';
    }
    // The name for a state, terminated; valid until the next call.
    std::string_view For(std::string_view state) {
        // The assertion below keeps stem_ under 64, so this subtraction cannot wrap. A
        // 31-character weapon name makes a stem of 32, which leaves 63 - 32 = 31 characters for
        // the state.
        const size_t n = std::min(state.size(), sizeof text_ - 1 - stem_);
        std::memcpy(text_ + stem_, state.data(), n);
        text_[stem_ + n] = 0;
        // The view points into this object's buffer and ends at a zero byte, which is why
        // wpn_FinishDef may pass its data() on as a C string.
        return {text_, stem_ + n};
    }

private:
    char text_[64];
    size_t stem_ = 0;
    static_assert(sizeof(WeaponDef::name) + 1 < sizeof text_, "the weapon's part and \"_\" always fit");
};

// A whole number of the line being parsed. Any other text is logged against the line and reads as
// the C library's conversion reads it: the leading digits' number ("12x" reads 12), 0 without a
// digit; a number beyond 32 bits is logged and kept to the nearest limit.
int32_t integer(const char* text) {
    const UtilInt n = util_ReadInt(text);
    if (n.form == UtilIntForm::Whole) return n.value;
    // With no block open, as on an ammoclass_max_carry line between weapons, the message carries
    // no weapon name.
    logLine(g_defs.open ? g_defs.open->name : nullptr, g_defs.line ? g_defs.line->word[0] : nullptr, text,
            util_IntProblem(n.form));
    return n.value;
}
double real(const char* text) { return util_ReadReal(text); }
// To 16.16: "1.5" gives 98304. A value too large for 32 bits is held at the limit instead of
// overflowing.
int32_t fixed(const char* text) { return util_SaturateInt(real(text) * 65536.0); }
int32_t degrees(const char* text) { return util_SaturateInt(real(text) * kAmmoDegree); }
// The product is rounded to single precision, so its low bits can differ from those of degrees().
// The view positions read this way go into the check value, so the two functions are not
// interchangeable.
int32_t degreesSingle(const char* text) {
    return util_SaturateInt(static_cast<double>(static_cast<float>(real(text)) * static_cast<float>(kAmmoDegree)));
}
// INT32_MIN has no positive counterpart in 32 bits, and negating it is undefined, so it becomes
// the largest value.
int32_t saturatingNegate(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

// Copies at most capacity - 1 characters and terminates.

void setDefaults(WeaponDef* d) {
    *d = WeaponDef{};
    // Set after the whole record is reset. openBlock runs this on a weapon being defined again
    // too, so keys missing from the new block fall back to these values and not to the older
    // block's. A roundType of -1 stays until a round_type line names a known round.
    d->clipSize = 1;
    d->startRounds = -1;
    d->roundType = -1;
    d->renderFov = 80.0f;
}

// A pointer outside the table gives -1, which weapon2 uses to leave records that are not the
// table's own without a pickup item.
int32_t indexOf(const WeaponDef* d) {
    if (d < g_defs.table || d >= g_defs.table + kWeaponDefMax) return -1;
    return static_cast<int32_t>(d - g_defs.table);
}

// The view model variant this machine keeps: "a" or "b" by the face, plain or "_s" by the type.
const char* chosenVariant() {
    const bool networked = server_IsNetworked() != 0;
    const int32_t type = fe_WeaponSettings.characterType;
    // True picks the key ending in "b", not "a". Networked with face 2 and type 10 the answer is
    // "gfx1_sb"; offline with type 4 it is "gfx1_sa", because the face counts only in a networked
    // game.
    const bool a = networked && fe_WeaponSettings.face == 2;
    const bool b = type == 4 || (networked && type >= 9 && type <= 12);
    if (b) return a ? "gfx1_sb" : "gfx1_sa";
    return a ? "gfx1b" : "gfx1a";
}

// Callers test this before they write to the record, so a line naming an absent file is logged and
// leaves the field as it was.
bool fileThere(WeaponDef* d, const char* key, const char* file) {
    if (file_Exists(file)) return true;
    logLine(d->name, key, file, "could not find file");
    return false;
}

// "nocheckdepth" after the file name loads the model with the blend-word bits 0x300000 set; the
// load options go back to none whatever the load gave.
ModelNode* loadModel(WeaponDef* d, const TokenLine* t) {
    const bool noCheckDepth = t->count > 2 && same(t->word[2], "nocheckdepth");
    // The options are a setting of the model loader, not of this one call. They are put back
    // before the result is tested, so a failed load cannot pass them on to the next model.
    if (noCheckDepth) model_SetLoadOptions(0x300000, 0);
    int32_t loadedNow = 0;
    ModelNode* m = model_Load(t->word[1], &loadedNow);
    if (noCheckDepth) model_SetLoadOptions(0, 0);
    if (!m) {
        logLine(d->name, t->word[0], t->word[1], "load failed");
        return nullptr;
    }
    // Not a failure: the cached model is used as it is. Its drawers and matrices function are not
    // set a second time, so whatever they have become since the first load is kept.
    if (!loadedNow) {
        logLine(d->name, t->word[0], t->word[1], "gfx already loaded");
        return m;
    }
    // A model new to the cache gets its level drawers and matrices function.
    for (int32_t l = 0; l < model_LevelCount(m) && l < 4; ++l) {
        DrawFn draw = nullptr;
        objdraw_FindVisualClass(model_LevelTag(m, l), &draw, nullptr);
        model_SetLevelDraw(m, l, draw);
    }
    // One function serves the whole model, chosen by the tag of level 0, while drawers are set for
    // each of the first four levels.
    model_SetMatricesFn(m, objdraw_GetMatrixFn(model_LevelTag(m, 0)));
    return m;
}

// Words after the key: file, four numbers, then optionally a blend name, then "scale", or "slide"
// with its distance. Since options go by position, "scale" or "slide" is recognised only when a
// blend word comes before it.
void sightLine(WeaponDef* d, const TokenLine* t) {
    if (d->sightCount >= kWeaponSights) {
        logLine(d->name, t->word[0], t->word[1], "too many sights, line ignored");
        return;
    }
    if (!fileThere(d, t->word[0], t->word[1])) return;
    // The slot is taken only after the checks for room and for the file, so a refused line uses
    // none.
    SightOverlay& s = d->sights[d->sightCount++];
    s = SightOverlay{};
    const uint32_t blend = wpn_SightBlend(t->count > 6 ? t->word[6] : nullptr);
    s.texture = r3d_LoadTexture(t->word[1], 0, 0);
    // If the texture does not load, the sight still counts and keeps its numbers, but with a null
    // material.
    s.material = s.texture ? ghw_MaterialCreate(s.texture, blend) : nullptr;
    // The word count is not tested here; parseKey has compared it with wpn_KeyWords before
    // calling.
    for (int i = 0; i < 4; ++i) s.values[i] = integer(t->word[2 + i]);
    if (t->count > 7) {
        if (same(t->word[7], "scale")) s.scale = 1;
        if (same(t->word[7], "slide")) {
            s.slide = 1;
            s.slideValue = t->count > 8 ? integer(t->word[8]) : 0;
        }
    }
}

// Writes one field key into the open record. A line that cannot be used is logged in most cases
// and skipped, and the block goes on. Unknown keys pass without a message.
void parseKey(WeaponDef* d, const TokenLine* t, WpnKey id) {
    const char* key = t->word[0];
    const char* v = t->word[1];
    // Ids from K_ammoclass_max_carry upward set no field, so a new field key has to come before it
    // in the enumeration or its lines are dropped here.
    if (id == K_unknown || id >= K_ammoclass_max_carry) return;
    if (id == K_pos || id == K_tpos) {
        // The key itself and six numbers: three whole-number offsets, then three angles in
        // degrees.
        if (t->count < 7) return logLine(d->name, key, nullptr, "too few params");
        int32_t* out = id == K_pos ? d->viewPos : d->targetViewPos;
        for (int i = 0; i < 3; ++i) out[i] = integer(t->word[1 + i]);
        for (int i = 3; i < 6; ++i) out[i] = degreesSingle(t->word[1 + i]);
        // "pos" also sets the current position, so the weapon starts at rest there; "tpos" changes
        // the target alone.
        if (out == d->viewPos) std::memcpy(d->currentViewPos, d->viewPos, sizeof d->viewPos);
        return;
    }
    if (t->count < wpn_KeyWords(id)) return logLine(d->name, key, nullptr, "missing value");

    if (id == K_category || id == K_rank) {
        const bool category = id == K_category;
        // A value out of range goes to zero, not to the nearest limit: rank 24 is kept, rank 25
        // becomes 0.
        const int32_t n = integer(v), top = category ? 9 : 24;
        const bool ok = n >= 0 && n <= top;
        if (!ok)
            logLine(d->name, key, v,
                    category ? "category out of range, reset to zero" : "rank out of range, reset to zero");
        (category ? d->category : d->rank) = ok ? n : 0;
    } else if (id == K_statid) {
        d->statId = integer(v);
    } else if (id == K_clipsize) {
        d->clipSize = integer(v);
    } else if (id == K_startrounds) {
        d->startRounds = integer(v);
    } else if (id == K_classrounds || id == K_charfilter) {
        // Both keys start with a character class. charfilter lines add up, one bit for each class
        // (index 2 sets bit value 4), while classrounds stores the count from the second word in
        // that class's place.
        const int32_t c = wpn_CharacterClassIndex(v);
        if (c < 0) return logLine(d->name, key, v, "unrecognized character type");
        if (id == K_charfilter) d->classFilter |= 1u << c;
        else d->classRounds[c] = integer(t->word[2]);
    } else if (id == K_error_hip) {
        d->errorHip = fixed(v);
    } else if (id == K_error_up) {
        d->errorUp = fixed(v);
    } else if (id == K_round_type) {
        // Index 0 means the name was not found; roundType then keeps its value, so the round must
        // already be defined when this line is read.
        const int32_t index = ammodef_FindByName(v);
        if (index == 0) return logLine(d->name, key, v, "unknown round");
        d->roundType = index;
    } else if (id == K_special_hold) {
        d->specialHold = integer(v);
    } else if (id == K_attack_anim) {
        d->attackAnim = integer(v);
    } else if (id == K_run_anim) {
        d->runAnim = integer(v);
    } else if (id == K_animadm || id == K_animcal) {
        // Stored, not loaded: if a block has several such lines, the last one is what
        // wpn_FinishDef loads.
        str_Copy(g_defs.animFile, sizeof g_defs.animFile, v);
    } else if (id == K_flags) {
        const int32_t flag = wpn_FlagIndex(v);
        // Each line adds one flag to those already set; a block lists its flags on separate lines.
        if (flag >= 0) return void(d->flags |= 1u << flag);
        logLine(d->name, "flag", v, "unrecognized flag");
    } else if (id == K_clipslot) {
        const int32_t n = integer(v);
        // The sign is dropped, so "-3" is slot 3. The smallest 32-bit value is handled apart
        // because std::abs of it is undefined.
        d->clipSlot = n == INT32_MIN ? INT32_MAX : std::abs(n);
    } else if (id == K_ammoclass) {
        const int32_t c = wpn_FindAmmoClass(v);
        if (c == 0) logLine(d->name, key, v, "unrecognized ammo class");
        // An unknown class is stored as 0 after the message, which replaces a class set by an
        // earlier line.
        d->ammoClass = c;
        // The count is optional. Left out it is 0 here, and wpn_FinishDef raises it to 1 if the
        // weapon has an ammo class.
        const int32_t n = t->count > 2 ? integer(t->word[2]) : 0;
        d->roundsPerShot = n == INT32_MIN ? INT32_MAX : std::abs(n);
    } else if (id == K_hudclipgfx) {
        // The picture's file is the last word, after the numbers, and is checked first so that an
        // absent file leaves the numbers unset as well.
        if (!fileThere(d, key, t->word[3])) return;
        d->clipPictureValues[0] = integer(t->word[1]);
        d->clipPictureValues[1] = integer(t->word[2]);
        hud_LoadPicture(t->word[3], &d->clipPicture);
    } else if (id == K_hudrndgfx) {
        if (!fileThere(d, key, t->word[6])) return;
        for (int i = 0; i < 4; ++i) d->roundsPictureValues[i] = integer(t->word[1 + i]);
        const int32_t five = integer(t->word[5]);
        // Held to one byte: 300 is stored as 255 and -5 as 0.
        d->roundsPictureValue5 = static_cast<uint8_t>(five < 0 ? 0 : five > 255 ? 255 : five);
        hud_LoadPicture(t->word[6], &d->roundsPicture);
    } else if (id == K_targetpitchmax) {
        d->targetPitchMax = degrees(v);
    } else if (id == K_targetpitchmin) {
        // The file gives the lower limit as a positive angle; it is stored negated, so 10 becomes
        // ten degrees below zero.
        d->targetPitchMin = saturatingNegate(degrees(v));
    } else if (id == K_targetyawrange) {
        d->targetYawMax = degrees(v);
        // One number gives a range symmetric about zero.
        d->targetYawMin = saturatingNegate(d->targetYawMax);
    } else if (id == K_launchuserpoint) {
        str_Copy(d->launchPointName, sizeof d->launchPointName, v);
    } else if (id == K_soundfireloop) {
        str_Copy(d->fireLoopSoundName, sizeof d->fireLoopSoundName, v);
    } else if (id == K_soundtrailoff) {
        str_Copy(d->trailOffSoundName, sizeof d->trailOffSoundName, v);
    } else if (id == K_soundhead) {
        str_Copy(d->headSoundName, sizeof d->headSoundName, v);
    } else if (id == K_renderfov) {
        // Read as a whole number although the field is a float: "75.5" is logged and gives 75.
        d->renderFov = static_cast<float>(integer(v));
    } else if (id == K_gfx1 || id == K_gfx3 || id == K_gfxhands) {
        ModelNode* m = loadModel(d, t);
        if (!m) return;
        (id == K_gfx1 ? d->viewModel : id == K_gfx3 ? d->worldModel : d->handsModel) = m;
    } else if (id == K_gfx1a || id == K_gfx1b || id == K_gfx1_sa || id == K_gfx1_sb) {
        ModelNode* m = loadModel(d, t);
        // Whichever variant the line names is loaded, but the record keeps just the one
        // chosenVariant() picks. A block can therefore list all four, and the other lines leave
        // viewModelVariant alone.
        if (m && same(key, chosenVariant())) d->viewModelVariant = m;
    } else if (id == K_crosshair || id == K_hudicon) {
        if (!fileThere(d, key, v)) return;
        hud_LoadPicture(v, id == K_crosshair ? &d->crosshair : &d->hudIcon);
    } else if (id == K_sights) {
        sightLine(d, t);
    } else if (id == K_loadout_menu_icon) {
        if (!fileThere(d, key, v)) return;
        str_Copy(d->loadoutMenuIcon, sizeof d->loadoutMenuIcon, v);
    } else if (id == K_loadout_menu_textid) {
        d->loadoutMenuText = text_Get("WepDes", v);
    } else if (id == K_attachtextid) {
        d->attachText = text_Get("overlays", v);
    } else if (id == K_weapon_class) {
        // An unknown class name changes nothing and, unlike most bad values, logs nothing.
        if (const int32_t c = wpn_WeaponClassIndex(v); c >= 0) d->weaponClass = c;
    } else if (id == K_loadout_selectable) {
        d->loadoutSelectable = integer(v);
    } else if (id == K_loadout_subclasses) {
        d->loadoutSubclasses = integer(v);
    } else if (id == K_scope_max_zero) {
        d->maxZeroStep = integer(t->word[1]);
        d->zeroStepLength = integer(t->word[2]);
        d->defaultZeroRange = integer(t->word[3]);
    } else if (id == K_scope_max_mag) {
        d->maxMagnification = integer(v);
    }
}

void maxCarryLine(const TokenLine* t) {
    const int32_t c = wpn_FindAmmoClass(t->word[1]);
    if (c == 0) return logLine(nullptr, "ammoclass_max_carry", t->word[1], "unrecognized ammo class");
    const int32_t n = integer(t->word[2]);
    // The limit belongs to the ammo class and not to a weapon, so it is kept in wpn_State and a
    // weapon block being opened or reset does not affect it. A negative number counts as positive.
    wpn_State.maxCarry[c] = n == INT32_MIN ? INT32_MAX : std::abs(n);
}

int32_t openBlock(const char* rawName) {
    char name[32];
    // Cut before the lookup: a name over 31 characters must be compared in the form it was stored
    // in, or defining it again would take a second slot.
    str_Copy(name, sizeof name, rawName);
    // The unfinished block stays open and the answer 1 goes back through wpn_ParseLine to the file
    // reader.
    if (g_defs.open) {
        logLine(g_defs.open->name, nullptr, nullptr, "weapon didn't have an end");
        return 1;
    }
    WeaponDef* taken = nullptr;
    const int32_t existing = wpn_FindIndexByName(name);
    // A known weapon is overwritten in its own slot, so its index does not change. Index 0, the
    // "null" record, fits neither branch and leaves taken null, so a block of that name is refused
    // instead of replacing it.
    if (existing > 0) {
        taken = &g_defs.table[existing];
    } else if (existing < 0) {
        // An empty name marks a free record. The search starts at 1 because 0 is reserved.
        for (int32_t i = 1; i < kWeaponDefMax && !taken; ++i)
            if (!g_defs.table[i].name[0]) taken = &g_defs.table[i];
    }
    if (!taken) {
        logLine(name, nullptr, nullptr, "need more space in table");
        return 1;
    }
    setDefaults(taken);
    str_Copy(taken->name, sizeof taken->name, name);
    g_defs.open = taken;
    // Outlives the block, so that a stray "end" can be reported with the last weapon opened.
    g_defs.lastName = name;
    return 0;
}

void putInts(std::vector<uint8_t>& b, const int32_t* v, int n) {
    for (int i = 0; i < n; ++i) append_u32le(b, static_cast<uint32_t>(v[i]));
}
// Used in place of pointers. Their addresses change from run to run and would make equal
// definitions give different check values.
void putZeros(std::vector<uint8_t>& b, int words) {
    for (int i = 0; i < words; ++i) append_u32le(b, 0);
}
void putText(std::vector<uint8_t>& b, const char* text, size_t size) {
    // Bytes after the terminator are replaced by zeros, so leftovers in the field cannot alter the
    // check value: "knife" in a 32-byte field is 5 letters and 27 zeros.
    const size_t n = strnlen(text, size);
    b.insert(b.end(), text, text + n);
    b.insert(b.end(), size - n, 0);
}

}  // namespace

void wpn_ResetReader(bool logging) {
    g_defs.open = nullptr;
    g_defs.openState = -1;
    g_defs.inAction = false;
    g_defs.animFile[0] = 0;
    g_defs.logging = logging;
    // Emptying the ring resets just its indices; the strings stay and their memory is used again.
    g_defs.messageHead = g_defs.messageCount = 0;
}

// After this the next load creates pickup items again, with ids counted from 9900.
void wpn_ResetRun() {
    g_defs.loadedOnce = false;
    g_defs.pickupBase = 9900;
}

int32_t wpn_MessageCount() { return g_defs.messageCount; }

// Index 0 is the oldest line kept. The pointer leads into the ring, so copy the text if more lines
// may be logged before it is used; an index out of range gives an empty string.
const char* wpn_Message(int32_t index) {
    if (index < 0 || index >= g_defs.messageCount) return "";
    return g_defs.messages[static_cast<size_t>((g_defs.messageHead + index) % kMaxMessages)].c_str();
}

void wpn_InitTable() {
    for (WeaponDef& d : g_defs.table) setDefaults(&d);
    str_Copy(g_defs.table[0].name, sizeof g_defs.table[0].name, "null");
    // Must come before wpn_FinishDef: it turns logging off and empties animFile, which would
    // otherwise be loaded into the "null" record.
    wpn_ResetReader(false);
    wpn_FinishDef(&g_defs.table[0]);
}

// Just drops the pointers and releases nothing. The code here that uses a record's models tests
// them for null first.
void wpn_ForgetModels() {
    for (WeaponDef& d : g_defs.table) d.viewModel = d.viewModelVariant = d.worldModel = d.handsModel = nullptr;
}

int32_t wpn_LoadDefs(const char* fileName) {
    wpn_ResetReader(true);
    // Each line of the file goes through wpn_ParseLine, which fills the table through g_defs.
    const int32_t result = util_ReadTextFile(fileName, wpn_ParseLine, kScrambleDefinitionSeed);
    // Needs the finished delays: wpn_FinishDef has to replace the -1 marks before they are summed.
    wpn_ComputeFireCycles();
    // Set after reading, since weapon2 creates items only while this is false. It is set even when
    // the read reports a failure.
    g_defs.loadedOnce = true;
    return result;
}

// Sends a line to the open action, to the block handling or to parseKey, in that order. It answers
// 1 when the action parser fails or a block cannot be opened; lines that are merely wrong are
// logged and give 0.
int32_t wpn_ParseLine(const TokenLine* line, int32_t lineNumber) {
    if (!line || line->count <= 0) return 0;
    const char* key = line->word[0];
    g_defs.line = line;
    // Comes before any key is looked up, so that the "end" of an action closes the action and not
    // the weapon.
    if (g_defs.inAction) {
        if (action_ParseKeyword(line, lineNumber, g_defs.open ? g_defs.open->name : "") != 0) return 1;
        // The action parser has no current action once it has read that action's "end"; the next
        // line then belongs to the weapon again.
        if (!action_GetCurrent()) {
            g_defs.inAction = false;
            g_defs.openState = -1;
        }
        return 0;
    }
    const WpnKey id = wpn_KeyOf(key);
    // Handled before the test for an open block, because this key may stand anywhere in the file.
    if (id == K_ammoclass_max_carry) {
        if (line->count < 3) return logLine(nullptr, key, nullptr, "missing value"), 0;
        maxCarryLine(line);
        return 0;
    }
    if (id == K_weapon) return openBlock(line->word[1]);
    if (id == K_end) {
        if (!g_defs.open) {
            const std::string message = "missing end with weapon \"" + g_defs.lastName + "\"";
            logLine("unknown", nullptr, nullptr, message.c_str());
            return 0;
        }
        wpn_FinishDef(g_defs.open);
        return 0;
    }
    // Field keys and actions outside a block have no record to go to and are dropped without a
    // message.
    if (!g_defs.open) return 0;
    if (id == K_action) {
        const int32_t state = wpn_StateIndex(line->word[1]);
        if (state < 0) return logLine(g_defs.open->name, key, line->word[1], "invalid action"), 0;
        // The parser must see this line first, as it is what creates the action that
        // action_GetCurrent returns below. A second action for the same state takes the first
        // one's place in the record.
        if (action_ParseKeyword(line, lineNumber, g_defs.open->name) != 0) return 1;
        g_defs.inAction = true;
        g_defs.openState = state;
        g_defs.open->actions[state] = action_GetCurrent();
        return 0;
    }
    parseKey(g_defs.open, line, id);
    return 0;
}

// Completes a record at the end of its block: loads the animation object, gives each state an
// action with a function and real delays, adds the pickup item and closes the block. It waits for
// the end because these steps depend on keys that may come in any order.
void wpn_FinishDef(WeaponDef* d) {
    if (!d) return;
    if (g_defs.animFile[0]) {
        d->animObject = nullptr;
        if (!animmap_Load(g_defs.animFile, kAnimMapSeed, &d->animObject) || !d->animObject)
            logLine(d->name, "animadm", nullptr, "failed to initialiaze anim object");
    }
    if (d->ammoClass != 0 && d->roundsPerShot == 0) d->roundsPerShot = 1;
    const WeaponLines lines(*d);
    DefaultActionNames names(*d);
    for (int32_t s = 0; s < kWeaponStates; ++s) {
        // A state the file does not describe gets an action named after the weapon and the state.
        // The claim can give null, which is why the action is tested again below.
        if (!d->actions[s]) {
            const std::string_view actionName = names.For(wpn_StateKeyword(s));
            ActionDef* a = action_Claim(actionName.data(), false);
            d->actions[s] = a;
            lines.line(actionName, "generating default action");
        }
        ActionDef* a = d->actions[s];
        if (!a) continue;
        // An action described without a function, or with the empty one, runs the standard
        // function of its state.
        if (!a->fn || a->fn == action_Null) {
            a->fn = wpn_StateFn(s);
            lines.line(a->name, "assigning default fcn");
        }
        if (a->animName[0]) {
            // Length of the action's animation. It stays 0 if the sequence cannot be read or its
            // rate is not positive, and delays taken from it are then 0.
            int32_t ticks = 0;
            bool found = false;
            if (!d->animObject) {
                logLine(d->name, nullptr, nullptr, "Error, need to define a anim adm");
            } else {
                // Names are looked up only when an animation object was loaded; an id of 0 or less
                // means the name is unknown.
                const int32_t id = anim_GetIdByName(a->animName);
                if (id <= 0) {
                    logLine(d->name, a->name, a->animName, "could not find anim");
                } else {
                    found = true;
                    a->animId = id;
                    logLine(d->name, a->name, a->animName, "anim for action found");
                    int32_t frames = 0;
                    float rate = 0;
                    // Frames become ticks, rounded, plus one: 30 frames at a rate of 30 give 62.5
                    // + 0.5 = 63, then 64. Testing the rate avoids a division by zero.
                    if (anim_CurrentSequence(d->animObject, id, &frames, &rate) && rate > 0)
                        ticks = util_SaturateInt(static_cast<double>(frames) * 62.5 / rate + 0.5) + 1;
                }
            }
            if (!found) {
                if (a->startDelay == -1) a->startDelay = 0;
                if (a->endDelay == -1) a->endDelay = 0;
            } else {
                // A delay of -1 means the file left it open. The start is settled first because
                // the end is derived from it: with 64 ticks, a given start of 10 leaves an end of
                // 54. If both are open, or the start is 64 or more, the end is the full 64.
                if (a->startDelay == -1) a->startDelay = ticks;
                if (a->endDelay == -1) a->endDelay = ticks > a->startDelay ? ticks - a->startDelay : ticks;
            }
        } else {
            // Without an animation there is no length to take, so open delays become 0. Delays
            // given in the file stand in each of these cases.
            if (a->startDelay == -1) a->startDelay = 0;
            if (a->endDelay == -1) a->endDelay = 0;
        }
    }
    if (d->animObject) anim_Play(d->animObject, 1);
    weapon2(d);
    // Clearing the open record lets openBlock accept the next weapon, and emptying animFile keeps
    // that weapon from loading this one's animations.
    g_defs.open = nullptr;
    g_defs.openState = -1;
    g_defs.inAction = false;
    g_defs.animFile[0] = 0;
}

// Creates the item by which the weapon is picked up, and stores the item's id in the record. It
// runs on the first load of a run only, so reading the definitions again does not add items twice.
void weapon2(WeaponDef* d) {
    if (!d || g_defs.loadedOnce) return;
    const int32_t index = indexOf(d);
    if (index < 0) return;
    // Table index 12 asks for id 9912 while no id has yet been found taken.
    int32_t id = index + g_defs.pickupBase;
    char line[160];
    if (id >= 10000) {
        record("weapon2: error, exceeded allocated item.def range for weapons");
        return;
    }
    // On a clash both the id and the base move up. If index 3 finds 9903 taken it gets 9904 and
    // the base becomes 9901, so index 4 asks for 9905 and does not run into its neighbour.
    for (int32_t found = itemdef_FindById(id); found != 0 && id <= 9998; found = itemdef_FindById(id)) {
        std::snprintf(line, sizeof line, "weapon2: %s unable to assign type_id %i, item %s was there, trying higher",
                      d->name, static_cast<int>(id), itemdef_Get(found)->name);
        record(line);
        ++g_defs.pickupBase;
        ++id;
    }
    // The search ends at 9999 without looking at it, so 9998 is the highest id given out.
    if (id >= 9999) {
        record("weapon2: gave up trying to find a type id");
        return;
    }
    ItemDef* item = itemdef_Grow();
    if (!item) return;
    powerup_SetupPickupItem(item);
    // 25 characters of the name and the 6 of "-pwrup" make at most 31, plus the terminator.
    std::snprintf(item->name, sizeof item->name, "%.25s-pwrup", d->name);
    item->id = id;
    d->pickupItemId = id;
    // A weapon without a world model lies on the ground as its view model. Both pointers may be
    // null, and so may the item's models.
    ModelNode* model = d->worldModel ? d->worldModel : d->viewModel;
    item->models[0] = model;
    item->models[1] = model;
}

void wpn_ComputeFireCycles() {
    for (WeaponDef& d : g_defs.table) {
        if (!d.name[0]) continue;
        const ActionDef* fire = d.actions[kStateFire];
        const ActionDef* recoil = d.actions[kStateRecoil];
        // Ticks from the end of the fire action's start delay to the end of recoil; the start
        // delay itself is not counted. Fire end 2 and recoil 1 and 3 give 6. The sum is made in 64
        // bits so large delays cannot overflow before it is limited.
        const int64_t cycle =
            int64_t{fire ? fire->endDelay : 0} + (recoil ? recoil->startDelay : 0) + (recoil ? recoil->endDelay : 0);
        d.fireCycle = util_SaturateInt(static_cast<double>(cycle));
    }
}

void wpn_RestartAnims() {
    for (WeaponDef& d : g_defs.table)
        if (d.animObject) anim_Play(d.animObject, 1);
}

void wpn_PreloadSounds() {
    for (WeaponDef& d : g_defs.table) {
        if (!d.name[0]) continue;
        for (ActionDef* a : d.actions) {
            if (!a) continue;
            wpnsnd_Preload(a->startSound);
            wpnsnd_Preload(a->endSound);
        }
    }
}

// Turns the names kept in the records into model points, sounds and ammunition. It has to run
// after the definitions are read and their models loaded.
void wpn_BindResources() {
    wpn_ClearLocalClipSlots();
    for (WeaponDef& d : g_defs.table) {
        if (!d.name[0]) continue;
        // The fallback points at the record's own name, so it follows that field if the record is
        // defined again.
        if (!d.loadoutMenuText || !d.loadoutMenuText[0]) d.loadoutMenuText = d.name;
        if (d.worldModel) {
            const int32_t launch = model_PointNumber(d.worldModel, model_FindPoint(d.worldModel, d.launchPointName));
            const int32_t scope = model_PointNumber(d.worldModel, model_FindPoint(d.worldModel, "scope"));
            // Points are stored in one byte; a number below 0 or above 255 becomes 0.
            d.launchPoint = static_cast<uint8_t>(launch < 0 || launch > 255 ? 0 : launch);
            d.scopePoint = static_cast<uint8_t>(scope < 0 || scope > 255 ? 0 : scope);
        }
        for (ActionDef* a : d.actions) {
            if (!a) continue;
            // One particle point name is looked up in both models, since the same point may have a
            // different number in each. Where a model is absent, that number keeps its earlier
            // value.
            if (d.worldModel) {
                const int32_t n = model_PointNumber(d.worldModel, model_FindPoint(d.worldModel, a->particlePoint));
                a->worldPoint = static_cast<uint8_t>(n < 0 || n > 255 ? 0 : n);
            }
            if (d.viewModel) {
                const int32_t n = model_PointNumber(d.viewModel, model_FindPoint(d.viewModel, a->particlePoint));
                a->viewPoint = static_cast<uint8_t>(n < 0 || n > 255 ? 0 : n);
            }
        }
        d.fireLoopSound = wpnsnd_Find(d.fireLoopSoundName);
        d.trailOffSound = wpnsnd_Find(d.trailOffSoundName);
        d.headSound = wpnsnd_Find(d.headSoundName);
    }
    auto special = [](const char* name) { return ammodef_Get(ammodef_FindByName(name)); };
    // Filled by position, so the order of these names must match the order of the elements in
    // specialAmmo.
    wpn_State.specialAmmo = {special("satchel"),          special("satchelboom"),      special("claymore"),
                             special("claymoreshrapnel"), special("claymorekillzone"), special("kz_OrganicBlast"),
                             special("kz_MItemBlast"),    special("kz_DebrisBlast"),   special("kz_M406HE"),
                             special("kz_Bite")};
}

// Gives the upward angle that makes up for a round's fall over the range (16.16), and the fall
// itself through drop when that is not null. Without a definition, a known round or any velocity,
// both are 0.
int32_t wpn_ElevationForRange(const WeaponDef* def, int32_t range, int32_t* drop) {
    if (drop) *drop = 0;
    const AmmoDef* ammo = def ? ammodef_Get(def->roundType) : nullptr;
    if (!ammo) return 0;
    const double speed = ammo->velocity * 0.016129032;
    if (speed == 0) return 0;
    // Every started tick of flight counts: n ticks drop 167 x (1 + 2 + ... + n).
    const double flight = (range / 65536.0) / speed;
    // With a speed of about 10 units a tick, a range of 25 takes 2.5 ticks, counted as 3, so the
    // fall is 167 x 6 = 1002 in 16.16.
    const double ticks = flight > 0 ? std::ceil(flight) : 0;
    const double fall = 167.0 * ticks * (ticks + 1) / 2;
    if (drop) *drop = util_SaturateInt(fall);
    // Fall and range are both 16.16, so their scale cancels in the ratio. The factor is 2^31 / pi,
    // which makes half a turn 2^31; a range of 0 gives an angle of 0.
    return util_SaturateInt(std::atan2(fall, static_cast<double>(range)) * 683565275.5764316);
}

// Entry i holds the elevation for i x 25 units, so entry 4 is for 100. Weapons that are neither
// scoped nor sighted with zero steps get zeros, which also clears values from an earlier
// definition.
void wpn_BuildZeroTables() {
    for (WeaponDef& d : g_defs.table) {
        const bool zeroed = (d.flags & kWpnScoped) || ((d.flags & kWpnSighted) && d.maxZeroStep != 0);
        for (int32_t i = 0; i < kZeroTableSize; ++i)
            d.zeroTable[i] = zeroed && d.name[0] ? wpn_ElevationForRange(&d, i * 25 * 65536, nullptr) : 0;
    }
}

// Gives real weapons only: the "null" record and free slots answer null.
WeaponDef* wpn_GetDef(int32_t index) {
    if (index < 1 || index >= kWeaponDefMax || !g_defs.table[index].name[0]) return nullptr;
    return &g_defs.table[index];
}

// Gives any slot inside the table, free ones and the "null" record included.
WeaponDef* wpn_GetRecord(int32_t index) { return index >= 0 && index < kWeaponDefMax ? &g_defs.table[index] : nullptr; }

int32_t wpn_FindIndexByName(const char* name) {
    if (!name) return -1;
    // Only a name of the same length whose last letter matches (case aside) can match; a record's
    // byte at that place is inside its field whatever its length.
    const size_t n = std::strlen(name);
    // An empty name has no last letter, and one longer than the field would index past it, so
    // these take the plain comparison.
    if (n == 0 || n > sizeof g_defs.table[0].name) {
        for (int32_t i = 0; i < kWeaponDefMax; ++i)
            if (g_defs.table[i].name[0] && same(g_defs.table[i].name, name)) return i;
        return -1;
    }
    const char last = name[n - 1];
    const char lastLower = name_LowerChar(last);
    for (int32_t i = 0; i < kWeaponDefMax; ++i) {
        const char* other = g_defs.table[i].name;
        const char c = other[n - 1];
        // Comparing one letter rejects most records cheaply: for "Knife" the byte at index 4 must
        // be an "e" of either case.
        if (!other[0] || (c != last && name_LowerChar(c) != lastLower)) continue;
        // The length test is needed because a longer stored name can have the same letter at that
        // place.
        if (strnlen(other, sizeof g_defs.table[i].name) == n && same(other, name)) return i;
    }
    return -1;
}

WeaponDef* wpn_FindDefByName(const char* name) {
    const int32_t i = wpn_FindIndexByName(name);
    return i < 0 ? nullptr : &g_defs.table[i];
}

// The search includes record 0, which carries a name, and the lowest index wins if ids repeat.
WeaponDef* wpn_FindDefByStatId(int32_t id) {
    for (WeaponDef& d : g_defs.table)
        if (d.name[0] && d.statId == id) return &d;
    return nullptr;
}

int32_t wpn_GetIndexOfDef(const WeaponDef* def) { return indexOf(def); }

int32_t wpn_GetRoundType(int32_t index) {
    // An index outside the table gives 0, whereas a record without a known round gives its default
    // of -1.
    return index >= 0 && index < kWeaponDefMax ? g_defs.table[index].roundType : 0;
}

uint32_t wpn_GetDefChecksumNone() { return kWeaponChecksumNone; }

// Call it once the definitions are complete: the launch points, the zero table and the fire cycle
// are part of the value, and wpn_BindResources, wpn_BuildZeroTables and wpn_ComputeFireCycles fill
// them in. Index 0 and free slots give 0.
uint32_t wpn_GetDefChecksum(int32_t index) {
    const WeaponDef* d = wpn_GetDef(index);
    if (!d) return 0;
    std::vector<uint8_t> b;
    b.reserve(1024);
    // Fields are written one by one and not copied as a block, so padding and the compiler's
    // layout do not enter the value. Changing the order or a width changes the value for every
    // weapon.
    const int32_t head[] = {d->category, d->rank, d->statId, d->clipSize, d->startRounds};
    putInts(b, head, 5);
    putInts(b, d->classRounds, 4);
    append_u32le(b, static_cast<uint32_t>(d->roundType));
    append_u32le(b, d->flags);
    append_u32le(b, d->classFilter);
    const int32_t scalars[] = {d->maxZeroStep,  d->maxMagnification, d->zeroStepLength, d->defaultZeroRange,
                               d->specialHold,  d->attackAnim,       d->runAnim,        d->errorUp,
                               d->errorHip,     d->pickupItemId,     d->ammoClass,      d->clipSlot,
                               d->roundsPerShot};
    putInts(b, scalars, 13);
    putInts(b, d->viewPos, 6);
    putInts(b, d->currentViewPos, 6);
    putInts(b, d->targetViewPos, 6);
    const int32_t targets[] = {d->targetPitchMax, d->targetPitchMin, d->targetYawMax, d->targetYawMin};
    putInts(b, targets, 4);
    uint32_t fov = 0;
    // Copies the bits of the float, so that no rounding or conversion enters the value.
    std::memcpy(&fov, &d->renderFov, sizeof fov);
    append_u32le(b, fov);
    putZeros(b, 7);
    // All sight slots are written, used or not, which keeps the length the same for each weapon.
    for (const SightOverlay& s : d->sights) {
        putZeros(b, 2);
        putInts(b, s.values, 4);
        const int32_t rest[] = {s.slideValue, s.scale, s.slide};
        putInts(b, rest, 3);
    }
    append_u32le(b, static_cast<uint32_t>(d->sightCount));
    putZeros(b, 1);
    putInts(b, d->clipPictureValues, 2);
    putZeros(b, 1);
    putInts(b, d->roundsPictureValues, 4);
    // Three sounds and one action for each state, as zero words because the record holds them as
    // pointers. The sounds' names follow below.
    putZeros(b, 3 + kWeaponStates);
    b.push_back(d->launchPoint);
    b.push_back(d->scopePoint);
    b.push_back(d->roundsPictureValue5);
    putText(b, d->name, sizeof d->name);
    putText(b, d->launchPointName, sizeof d->launchPointName);
    putText(b, d->fireLoopSoundName, sizeof d->fireLoopSoundName);
    putText(b, d->trailOffSoundName, sizeof d->trailOffSoundName);
    putText(b, d->headSoundName, sizeof d->headSoundName);
    putText(b, d->loadoutMenuIcon, sizeof d->loadoutMenuIcon);
    putZeros(b, 2);
    const int32_t tail[] = {d->weaponClass, d->loadoutSelectable, d->loadoutSubclasses};
    putInts(b, tail, 3);
    putInts(b, d->zeroTable, kZeroTableSize);
    append_u32le(b, static_cast<uint32_t>(d->fireCycle));
    return util_Crc32(b.data(), static_cast<int32_t>(b.size()));
}
