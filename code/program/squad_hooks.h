// The squad's links to the mission above it: the team radio calls go into the mission script's
// squad event queue, the squad-order menu honours the events' order lock and draws its panel and
// texts as the mission's other panels, and the use key reads the script's "seatbelt".
#pragma once

void program_InstallSquadHooks();
