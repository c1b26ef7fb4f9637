// The sample models (see sample_models.h).
#include "sample_models.h"

#include "image_fixtures.h"
#include "model_writer.h"
#include "person_texture.h"

namespace fixtures {

void sample_AddModels(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"SAMPLEBOX.3DI", mdl_Write(mdl_SampleBox(1.0f, "SAMPLEBOX.TGA")), false});
    entries.push_back({"SAMPLEBOX.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleBoxColor)), false});
    // The pickups' box: the sample box whose volume has its box's six planes, so that a person
    // walking into it touches it (the sample box's volume has none and is never entered).
    MdlFile pickup = mdl_SampleBox(1.0f, "SAMPLEBOX.TGA");
    for (MdlPart& part : pickup.collision.parts)
        for (MdlVolume& v : part.volumes) {
            v.planeWords = mdl_BoxPlanes(v.box);
            v.planes = static_cast<int32_t>(v.planeWords.size());
        }
    entries.push_back({"PICKUPBOX.3DI", mdl_Write(pickup), false});
    entries.push_back({"SAMPLESKIN.3DI", mdl_Write(mdl_SampleSkinned("SAMPLESKIN.TGA")), false});
    entries.push_back({"SAMPLESKIN.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleSkinColor)), false});
    // The people: one rig under every person graphic, the player and the first team's soldiers in
    // the first team's colours, the enemy's in the second's.
    for (const char* name : {"SOLD01.3DI", "PLYR01.3DI"})
        entries.push_back({name, mdl_Write(mdl_SamplePerson("SOLD01.TGA")), false});
    entries.push_back({"SOLD02.3DI", mdl_Write(mdl_SamplePerson("SOLD02.TGA")), false});
    for (int team = 0; team < kPersonTeams; ++team)
        entries.push_back({team == 0 ? "SOLD01.TGA" : "SOLD02.TGA",
                           makeTgaArgb(kPersonTextureSize, kPersonTextureSize, personTexturePixels(team)), false});
    entries.push_back({"SAMPLEVARIANT.3DI",
                       mdl_Write(mdl_SampleVariantBox("SAMPLEBOX.TGA", "SAMPLERED.TGA", "SAMPLEGREEN.TGA")), false});
    entries.push_back({"SAMPLERED.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleRedColor)), false});
    entries.push_back({"SAMPLEGREEN.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleGreenColor)), false});
    entries.push_back({"SAMPLEPANES.3DI",
                       mdl_Write(mdl_SampleTranslucent("SAMPLEBOX.TGA", "SAMPLERED.TGA", "SAMPLEGREEN.TGA")), false});
    entries.push_back({"SAMPLESCROLL.3DI", mdl_Write(mdl_SampleScrollBox("SAMPLESPLIT.TGA", 64)), false});
    std::vector<uint32_t> split(64);
    for (size_t i = 0; i < split.size(); ++i) split[i] = i % 8 < 4 ? kSampleRedColor : kSampleBlueColor;
    entries.push_back({"SAMPLESPLIT.TGA", makeTgaArgb(8, 8, split), false});
}

}  // namespace fixtures
