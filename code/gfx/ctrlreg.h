// Control registers: 70 named 32-bit values that game code writes before it draws a model and
// that model files name to drive their animated parts (texture channels, colours, bones).
#pragma once

#include <cstdint>

#include "gfx/model.h"

enum : int32_t { MODEL_CTRLREG_NAME_SIZE = 32 };

// The register values are model_State.ctrlRegs, by index.

// The names in index order, each in a 32-character field; an empty name ends the table.
extern const char model_CtrlRegNames[MODEL_CTRLREG_COUNT + 1][MODEL_CTRLREG_NAME_SIZE];

// The index of a register name, compared without regard to letter case; 0 when the name is not in
// the table (0 is also the index of "LOD_FRAC") or is none.
int32_t model_CtrlRegIndex(const char* name);
// Sets all 70 register values to 0.
void model_CtrlRegReset();
// Sets register `index` to `value` before a model is drawn; an index outside 0..69 is ignored.
void model_SetCtrlReg(int32_t index, int32_t value);
// Sets frame selector `selector` to `value` before a model is drawn; a selector outside 0..15 is
// ignored.
void model_SetFrameSelector(int32_t selector, int32_t value);
