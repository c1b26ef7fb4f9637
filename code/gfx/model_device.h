// The model system's device steps that the render core's device callbacks call.
// model_DeviceLost and model_DeviceRestored live with the model cache (model_cache.cpp).
// r3d_EndModelDraw lives with model drawing (model_draw.cpp).
#pragma once

// Releases every buffer and program of the model system before a device reset.
void model_DeviceLost();
// Makes them again after the reset and rebuilds every pass set.
void model_DeviceRestored();
// Puts back the device states that model drawing changes.
void r3d_EndModelDraw();
