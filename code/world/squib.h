// Scripted gunfire: a "squib" marker that, when the mission kills it by serial number, fakes a
// burst from an unseen shooter. A firing copy in the items array strikes rounds in a line toward a
// target marker at a fixed rate with a random spread, then triggers the next squib of the chain.
#pragma once

#include <cstdint>

struct DCB;
struct WeaponDef;

// The squib's own state, kept in its class-state bytes.
struct SquibState {
    int32_t interval;  // steps between shots (at least 1 when firing)
    int32_t lastTick;  // game tick up to which shots are accounted
    int32_t shotsLeft;
    int32_t nextSerial;  // squib to trigger after the burst, 0 none
    int32_t spread;      // 16.16 degrees
    WeaponDef* weapon;   // whose sounds play, or null
    int32_t shooter[3];  // where the firing sound plays
    int32_t origin[3];   // start of the next shot's line
    int32_t step[3];     // move of the origin per shot
    int32_t aim[3];      // unit direction of the shots (16.16)
};
SquibState squib_GetState(const DCB* object);
void squib_SetState(DCB* object, const SquibState& state);

void class_squib_spawn(DCB* object);
int32_t class_squib_event(DCB* object, int32_t event, int32_t param);
void class_squib_think(DCB* object);
