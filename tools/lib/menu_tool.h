// The program's start-up as the headless menu tools need it around the front end: the folder
// entered, the objects, definitions, classes, score rules and text banks read, the mission hooks and the
// network's modules in place, then (after the tool reads the settings) the mode, the command table
// and the keys from them, and the sound output.
#pragma once

struct AudioOutBackend;

namespace fixtures {

// Enters `folder` and does the start-up that comes before the settings are read, for a screen of
// width x height. On failure prints "<tool>: ..." and returns false.
bool menuTool_Start(const char* tool, const char* folder, int width, int height);
// After the settings are read: the display mode in use, the command table and the key bindings
// from them, as start-up sets them.
void menuTool_ApplySettings();
// The sound output: the menu music runs its script and its stream is fed as in the program, into
// the null device (silent, its play cursor follows the clock) unless another backend is given (the
// program's own, the sound card through SDL, plays what the timer mixes).
void menuTool_StartSound(const AudioOutBackend* backend = nullptr);
// The end of a menu tool's run: the network's modules, the sound, the device and the objects.
void menuTool_Stop();

}  // namespace fixtures
