// The model system's device steps that the render core's device callbacks call.
// (Stand-ins until the model cache and model drawing exist: there is nothing to release, make
// again or reset yet.)
#pragma once

// Releases every buffer and program of the model system before a device reset.
void model_DeviceLost();
// Makes them again after the reset.
void model_DeviceRestored();
// Puts back the device states that model drawing changes.
void r3d_EndModelDraw();
