// The sample data's placed charges, guided ordnance and minefield: the bodies (tracer items) that
// give the ordnance ammunitions their classes, the changes those ammunitions need, a field of four
// mines with its model, and the mission's ordnance crew.
#pragma once

#include <vector>

#include "ammodef_writer.h"
#include "bms_writer.h"
#include "itemdef_writer.h"
#include "pff_writer.h"

namespace fixtures {

// Mission ids: the satchel placer (who also holds the detonator), the claymore layer, the seeker
// crew, the artillery holder's caller, the minefield and the soldier who walks into it, and the flare
// source that stands on the seeker's path, 80 units ahead of it.
constexpr int32_t kOrdSatchelId = 180;
constexpr int32_t kOrdClaymoreId = 181;
constexpr int32_t kOrdSeekerId = 182;
constexpr int32_t kOrdArtilleryId = 183;
constexpr int32_t kOrdMinefieldId = 184;
constexpr int32_t kOrdMineWalkerId = 185;
constexpr int32_t kOrdClaymoreWalkerId = 186;
constexpr int32_t kOrdFlareSourceId = 260;

// The item id (file id) of the minefield definition.
constexpr int32_t kOrdMinefieldItem = 103605;

std::vector<ItemDefBlock> sampleOrdnanceItemDefs();
// Gives the ordnance ammunitions their bodies and flight flags, and adds the shell ("ARTYRND") and
// the artillery holder ("AMMO_ARTILLERY").
void sample_PatchOrdnanceAmmo(std::vector<AmmoDefBlock>& ammo);
// The minefield's model "MINEFLD.3DI": a flat box with two marked small, one small and one large
// marked mine point.
void sample_AddOrdnanceModels(std::vector<PffWriterEntry>& entries);
void sample_AddOrdnanceObjects(BmsMission& mission);

}  // namespace fixtures
