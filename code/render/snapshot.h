// Save-slot thumbnails: the current view rendered off screen into a 128 x 128 target and written
// beside the save game as a 24-bit PCX picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class GTarget;
struct ViewCamera;

constexpr int32_t SNAPSHOT_EDGE = 128;
constexpr size_t SNAPSHOT_PCX_HEADER = 128;

// Mission start: makes the target (render_State.snapshotTarget); mission end: frees it.
void render_Snapshot();
void render_FreeSnapshot();
// Renders the view of a camera into the target.
void render_DrawSnapshot(const ViewCamera* camera);

// The PCX file of a picture of 0x00RRGGBB pixels, row 0 at the top: the 128-byte header, then
// each row's red, green and blue planes run-length encoded together as one run space, a run
// cut only at the row's end. An empty result for a size the format cannot hold.
std::vector<uint8_t> render_EncodeSnapshotPcx(const uint32_t* pixels, int32_t width, int32_t height);
// Writes the picture as a PCX file under `path` (a host path) through a temporary file renamed
// over it: 0, or -1 when the file cannot be made or written (no file, and no partial file, left).
int32_t render_WriteSnapshotFile(const char* path, const uint32_t* pixels, int32_t width, int32_t height);
// The save game's thumbnail: the name with its extension set to "pcx", the camera's view drawn and
// read back, the file written. 0, or -1 for a missing or overlong name, no target, a failed
// allocation or read-back, or a file that cannot be written (and then no file is left behind).
int32_t render_WriteSnapshotPcx(const char* name);
