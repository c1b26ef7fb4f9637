// Placing a seated person on its gun, until the vehicle seats and their seat points exist.
#include "ai/ai.h"
#include "world/dcb.h"

void dcb_PlaceOnGun(DCB* person, DCB* gun) {
    if (!person || !gun) return;
    for (int a = 0; a < 3; ++a) person->pos[a] = gun->pos[a];
    person->yaw = gun->yaw;
}
