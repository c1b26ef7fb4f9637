#include "weapons/ord.h"

int32_t ord_EmplacedEvent(DCB*, int32_t, int32_t) { return 0; }

void ord_EmplacedSpawn(DCB*) {}


void ord_EmplacedThink(DCB*) {}

void ord_EmplacedDraw(RenderModel*, void*, DCB*, int32_t) {}
void ord_EmplacedDrawPrep(DCB*) {}



void ord_RemoveLinkedGuns(int32_t) {}

void ord_UseEmplaced(DCB*, DCB*, int32_t, int32_t) {}
InventorySlot* ord_GetEmplacedWeapon(DCB*) { return nullptr; }
void ord_ResetEmplacedGun(DCB*, int32_t) {}
