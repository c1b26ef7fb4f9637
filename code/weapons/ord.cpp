#include "weapons/ord.h"

int32_t ord_SatchelEvent(DCB*, int32_t, int32_t) { return 0; }
int32_t ord_ClaymoreEvent(DCB*, int32_t, int32_t) { return 0; }
int32_t ord_MissileEvent(DCB*, int32_t, int32_t) { return 0; }

void ord_MissileSpawn(DCB*) {}
void ord_StingerSpawn(DCB*) {}
void ord_ArtillerySpawn(DCB*) {}
void ord_AirFlareSpawn(DCB*) {}
void ord_GroundFlareSpawn(DCB*) {}

int32_t ord_MissileState(DCB*, int32_t, uint8_t*, int32_t) { return 0; }

void ord_RocketMove(DCB*) {}
void ord_StingerMove(DCB*) {}
void ord_HellfireMove(DCB*) {}
void ord_ArtilleryMove(DCB*) {}
void ord_FlareMove(DCB*) {}
void ord_GroundFlareMove(DCB*) {}
void ord_SatchelThink(DCB*) {}
void ord_ClaymoreThink(DCB*) {}

void ord_LandmineDraw(RenderModel*, void*, DCB*, int32_t) {}


int32_t ord_ExplosiveSaveFixup(DCB*, uint8_t*, int32_t) { return 0; }

void ord_ResetEmplacedGun(DCB*, int32_t) {}
