// The sample face rigs (see sample_faces.h).
#include "sample_faces.h"

#include "face_writer.h"
#include "image_fixtures.h"

namespace fixtures {

// The rig is built once and its bytes are stored under three names, so a change to it reaches all
// three.
void sample_AddFaceRigs(std::vector<PffWriterEntry>& entries) {
    const std::vector<uint8_t> rig = grmBytes(grmSampleRig());
    entries.push_back({"sold01.GRM", rig, false});
    entries.push_back({"sold02.GRM", rig, false});
    entries.push_back({"plyr01.GRM", rig, false});
    entries.push_back({"FACE01.TGA", makeTgaArgb(64, 64, sampleFacePixels()), false});
    entries.push_back({"FACE01.MDT", makeTgaArgb(64, 64, std::vector<uint32_t>(64 * 64, 0xFF7F7FFFu)), false});
    // Both eyes get the same single-colour picture; the pixel count must stay the product of the
    // sides, here 8 * 8 = 64.
    for (const char* eye : {"EYE01L.TGA", "EYE01R.TGA"})
        entries.push_back({eye, makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleEyeColor)), false});
}

}  // namespace fixtures
