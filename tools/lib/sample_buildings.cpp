/*
 * Packs the sample building's model with its flat 8 by 8 texture; the name given to the model must
 * match the texture's entry.
 */
#include "sample_buildings.h"

#include "image_fixtures.h"
#include "model_writer.h"

namespace fixtures {

void sample_AddBuildings(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"SAMPLEHOUSE.3DI", mdl_Write(mdl_SampleBuilding("SAMPLEHOUSE.TGA")), false});
    entries.push_back({"SAMPLEHOUSE.TGA", makeTgaArgb(8, 8, std::vector<uint32_t>(64, kSampleHouseColor)), false});
}

}  // namespace fixtures
