// The HUD's status record from a person: AI bits, ammunition, speed, stance, health, the weapon,
// the object shown under the crosshair with its distance and name, and the current marker.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ai/ai_player.h"
#include "character/cmdact.h"
#include "character/hud_status.h"
#include "character/local_player.h"
#include "character/organic_player.h"
#include "character/person_state.h"
#include "engine/text.h"
#include "weapons/ammopool.h"
#include "weapons/weapondef.h"
#include "weapons/wpnslots.h"
#include "world/itemdef.h"
#include "world/organic_move.h"

using namespace organic;

namespace {

// Copies a person's state into the flat record the HUD shows, turning raw counts and fixed-point
// values into display values. organic_FillHudStatus does the work in one pass: ammunition adds the
// weapon's part and shownName the text for the object picked as shown. Without a weapon or a
// marker their fields stay as the caller left them. The person is only read.
const char* shownName(const DCB* o) {
    if (!o) return "";
    const char* name = "";
    if (o->flags & DCB_PLAYER_SLOT) name = o->name;
    else if (o->def && o->def->textid[0]) name = text_Get("item", o->def->textid);
    else name = text_Get("item", "text_default");
    if (!name || !name[0]) name = text_Get("item", "text_default");
    return name ? name : "";
}

// Magazines and rounds of the person's current weapon; -1 for what is not shown.
void ammunition(HudStatus* s, DCB* p) {
    InventorySlot* slot = p->inventory;
    const WeaponDef* d = slot ? slot->def : nullptr;
    if (!d) return;
    int32_t magazines = wpn_GetAmmo(d->ammoClass, p);
    // Whole magazines only: 95 rounds at a clipSize of 30 show as 3. Without a clipSize the plain
    // count is shown.
    if (d->clipSize > 0) magazines /= d->clipSize;
    int32_t rounds = d->clipSlot ? wpn_GetClipSlotRounds(d->clipSlot, p) : slot->clip;
    if (d->modeWord == -1) rounds = -1;
    if (d->modeWord == 1) magazines += rounds;
    // Comes last so that these slot states hide both counts whatever the mode made of them.
    if (slot->state == 6 || slot->state == 7 || slot->state == 8) magazines = rounds = -1;
    s->magazines = magazines;
    s->rounds = rounds;
    s->weaponMode = d->modeWord;
    s->weapon = d;
    s->displayByte = d->displayByte;
}

}  // namespace

void organic_FillHudStatus(HudStatus* s, DCB* p) {
    if (!s || !p) return;
    const PersonExt* x = p->person_ext;
    s->aiFlag = x && (x->ai_words[0] & 1) ? 1 : 0;
    s->hasTarget = x && x->target ? 1 : 0;
    s->aiBit1 = x && (x->ai_words[0] & 2) ? 1 : 0;
    s->roomOffered = ai_IsRoomAvailable();
    ammunition(s, p);
    const double vx = p->vel[0] >> 8, vy = p->vel[1] >> 8;
    // Only vel counts, not the animation's motion that organic_PlayerMove adds to the position. A
    // vel of 4096 along x gives 16, then 16 * 300 / 585 = 8.
    s->speed = static_cast<int32_t>(std::llround(std::sqrt(vx * vx + vy * vy)) * 300 / 585);
    // The first match wins, so a guarding person who is also prone shows 3.
    if (p->riding && p->riding->def && (p->riding->def->attributes & ITEMATTR_EWEAP)) s->stance = 4;
    else if (x && (x->flags & EXT_GUARD)) s->stance = 3;
    else if (p->person_flags & PFLAG_PRONE) s->stance = 2;
    else if (p->person_flags & PFLAG_CROUCH) s->stance = 1;
    else s->stance = 0;
    s->zero = 0;
    int32_t max = p->def ? dcb_GetMaxHitPoints(p) : 1;
    // Keeps the division below from dividing by zero.
    if (max == 0) max = 1;
    // A 16.16 fraction capped at full: 50 of 200 hit points give 16384. Negative hit points give a
    // negative value.
    s->health = static_cast<int32_t>(std::min<int64_t>(int64_t(p->hit_points) * 65536 / max, 65536));
    s->person = p;
    s->category = p->action_state - 1;
    s->shownObject = x && x->target ? x->target : p->look_at;
    // Measured to last_seen, not to the shown object's own position.
    const double dx = double(p->pos[0]) - p->last_seen[0], dy = double(p->pos[1]) - p->last_seen[1],
                 dz = double(p->pos[2]) - p->last_seen[2];
    s->shownDistance = sat(std::llround(std::sqrt(dx * dx + dy * dy + dz * dz)));
    s->shownName = shownName(s->shownObject);
    s->cleared = 0;
    int32_t number = 0;
    const DCB* marker = player_CurrentMarker(&number);
    // Without a marker the number is 0 and markerPos is not written, so the number has to be
    // checked first.
    s->markerNumber = static_cast<uint8_t>(marker ? number : 0);
    if (marker) std::memcpy(s->markerPos, marker->pos, sizeof s->markerPos);
    s->side = p->side;
    std::memcpy(s->lastSeen, p->last_seen, sizeof s->lastSeen);
    std::memset(s->clearedWords, 0, sizeof s->clearedWords);
    s->fireMissions = ai_FireMissionsLeft();
    s->slot = p->inventory;
}
