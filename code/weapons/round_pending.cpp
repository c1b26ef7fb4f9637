#include "weapons/round_pending.h"

#include "weapons/round.h"
#include "world/dcb.h"

// Until the round simulation lands no blast is queued, no debris round flies and no effect plays
// at model points; a hit and a spread follow the rules the world relies on.
void round_QueueBlast(AmmoDef*, const int32_t*, DCB*, int32_t, int32_t, int32_t, int32_t, float) {}
void round_LaunchPreset(const PosRecord*, DCB*, int32_t) {}
void round_EffectAtUserPoint(AmmoDef*, DCB*, ModelNode*, const char*) {}

void round_ApplyHit(DCB* object, DCB* round, int32_t hitKind, int32_t damage) {
    if (!object) return;
    const int32_t hp = object->hit_points - damage;
    object->hit_points = static_cast<int16_t>(hp < -32768 ? -32768 : hp);
    object->last_attacker = round;
    RoundHitInfo* info = round_GetHitInfo();
    info->type = hitKind;
    info->attacker = round;
    info->damage = damage;
    if (object->event) object->event(object, 1, 0);
}

void round_RandomSpread(int32_t* yaw, int32_t* pitch, int32_t) {
    if (yaw) *yaw = 0;
    if (pitch) *pitch = 0;
}
