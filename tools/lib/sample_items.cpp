#include "sample_items.h"

#include "itemdef_writer.h"

namespace fixtures {

void sample_AddItemDefs(std::vector<PffWriterEntry>& entries) {
    entries.push_back({"items.def", itemDefFile(sampleItemDefs(), true), false});
    entries.push_back({"hparmdta.csv", hitPointFile(sampleHitPoints(), false), false});
}

}  // namespace fixtures
