// The scene every model and person shot shares, on the device in use: a width x height viewport,
// a camera 60 degrees wide looking along +z at the origin from `distance`, white sky and ground
// light over a dark grey ambient, no fog in reach and no face culling (the sample models are not
// wound for it).
#pragma once

namespace fixtures {

void shot_SetScene(int width, int height, float distance);

}  // namespace fixtures
