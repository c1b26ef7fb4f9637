// The one place where game file names become host paths.
//
// Game data names are written the Windows way: '\' separators, an optional drive prefix ("D:")
// for the asset folder, and any mix of letter case. Every open of game data goes through
// path_Resolve, which turns '\' into '/', puts the configured asset root in place of a drive
// prefix, and matches each component case-insensitively against the folder's entries (an exact
// match wins). Folder listings are cached; a name missing from a cached listing makes that folder
// be read again once, so files created during the run are found.
#pragma once

#include <string>

// The folder a drive prefix stands for; empty (the default) is the working folder.
void path_SetAssetRoot(const char* root);
// The host path for a game name. Components that exist nowhere are kept as written, so the
// result also names a file about to be created. Empty for a null or empty name.
std::string path_Resolve(const char* name);
// Drops every cached folder listing.
void path_ForgetCache();
