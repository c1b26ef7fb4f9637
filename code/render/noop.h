// The one shared empty function, used wherever a callback slot must hold something.
#pragma once

void render_NoOp();
