// Older name of the local player's interface, kept so existing includes work.
#pragma once

#include "character/player_local.h"
