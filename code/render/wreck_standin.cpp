#include "render/wreck.h"
// Until the wreck burning is drawn, every wreck counts as burnt out.
float render_WreckBurnFraction(DCB*) { return 1.0f; }
