// The sample game texts beyond the start-up set: the multiplayer client's and host's messages, the
// overlays', the loading screen's, the squad's orders and the key names the code looks up.
#pragma once

#include <vector>

#include "textbank_writer.h"

namespace fixtures {

// Adds the texts to the sections of the game bank "gametext.bin" (a key a section holds keeps its text).
void sample_AddGameTexts(std::vector<TextBankSection>& game);
// Adds the mouse and joystick key names to the key-help bank "keyhelp.bin".
void sample_AddKeyHelpTexts(std::vector<TextBankSection>& keyHelp);

}  // namespace fixtures
