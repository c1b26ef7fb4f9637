// The mission's screens in the sample data, loose in the folder: the loading pictures
// "loadscrn.pcx" and the sample mission's own "sample.pcx" (which makes the start wait for a
// key), the reload picture "mnurelod.pcx", the key wait's arrow "newarow1.tga", the seven mission
// fonts, the two fonts of a networked game's description and the HUD's "arial12.fnt", and the panel style "stdbox"'s
// pictures "border.tga", "boxtile.tga" and "monogram.tga".
#pragma once

#include <string>

namespace fixtures {

bool sample_AddMissionScreens(const std::string& folder);

}  // namespace fixtures
