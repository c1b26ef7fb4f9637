// Dynamic lights: the device callbacks of the front end.
// (Stand-in until the dynamic lights exist: the callbacks have nothing to release or restore.)
#pragma once

// Release the lights' device objects on device loss, and make them again on restoration.
void light_ReleaseDevice();
void light_RestoreDevice();
