// The loading screen as the loaders use it.
// (Placeholder until the loading screen exists: a refresh draws nothing.)
#pragma once

// Redraws the loading screen between two long loading steps; installs itself as the model
// system's refresh when called through loadscr_Install.
void loadscr_Refresh();
void loadscr_Install();
