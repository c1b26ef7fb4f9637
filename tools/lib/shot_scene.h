// The scene the person pictures share: a camera 60 degrees wide looking along +z from `distance`
// before the origin, a viewport of the whole target, full sky and ground light, no fog in reach
// and no face culling (the sample models are not wound for it).
#pragma once

namespace fixtures {

void shot_SetScene(int width, int height, float distance);

}  // namespace fixtures
