// How far a wreck has burnt out, 0 to 1.
#pragma once
struct DCB;
float render_WreckBurnFraction(DCB* object);
