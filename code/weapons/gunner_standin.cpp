// Placing a gunner on an emplaced weapon, until the emplaced guns and their use points exist.
#include "weapons/ord.h"
#include "world/dcb.h"

void ord_PlaceGunner(DCB* person, DCB* gun) {
    if (!person || !gun) return;
    for (int a = 0; a < 3; ++a) person->pos[a] = gun->pos[a];
}
