// Rounds in flight and pending blasts as the world tick drives them.
// (Stand-in until the ballistics exist: no round flies, no blast is pending.)
#pragma once

void round_TickAll();
void round_ApplyBlasts();
