// What a hit does to the local player's view: the hit flash read by the frame renderer and the
// HUD, and the camera shake with its decay rate read by the shake update. (Kept here until the
// frame renderer and the shake update exist.)
#pragma once

#include <cstdint>

struct HitFeedback {
    int32_t flash;        // 0..255
    int32_t shakeAmount;  // 16.16
    int32_t shakeRate;    // decay per step
};
extern HitFeedback render_HitFeedback;
