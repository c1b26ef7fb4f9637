// The sample person's colour texture: a 64 x 64 picture of sixteen 16 x 16 cells, one material
// each (cloth of the team's colours, skin, a face, helmet, boots, the rifle's metal and wood).
#pragma once

#include <cstdint>
#include <vector>

namespace fixtures {

enum PersonCell : int {
    PERSON_CELL_UNIFORM,
    PERSON_CELL_TROUSERS,
    PERSON_CELL_SKIN,
    PERSON_CELL_FACE,
    PERSON_CELL_HELMET,
    PERSON_CELL_BOOTS,
    PERSON_CELL_METAL,
    PERSON_CELL_FURNITURE,
    PERSON_CELL_WEBBING,
    PERSON_CELL_COUNT
};

// The texture coordinates of a cell, kept two texels inside it so that filtering never reaches a
// neighbour: (u0, v0) its top-left, (u1, v1) its bottom-right.
void personCellUv(PersonCell cell, float* u0, float* v0, float* u1, float* v1);

// The colours that tell the teams apart (0xAARRGGBB): the uniform, the helmet and the webbing.
struct PersonTeamColours {
    uint32_t uniform, helmet, webbing;
};
constexpr int kPersonTeams = 2;
constexpr PersonTeamColours kPersonTeamColours[kPersonTeams] = {
    {0xFF55703Au, 0xFF44552Eu, 0xFF3A3A26u},  // team 1: olive green
    {0xFFA8744Au, 0xFF3C3C40u, 0xFF5A3A22u},  // team 2: sand with a dark helmet
};
constexpr int kPersonTextureSize = 64;

// The team's texture, top row first (team 0 or 1; any other answers team 0's).
std::vector<uint32_t> personTexturePixels(int team);

}  // namespace fixtures
