#include "mission/wac.h"

DCB* wac_CurrentSpeaker() { return nullptr; }
