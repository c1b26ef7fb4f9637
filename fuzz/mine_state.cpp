// A minefield's live-mask codec in the client's apply mode with arbitrary codes and payloads: the
// first byte picks the code, the rest is the payload; then the field is checked once.
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/model.h"
#include "gfx/model_cache.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "weapons/ord.h"
#include "world/dcb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = dcb_AllocArrays() != 0;
    if (!ready || size < 1) return 0;
    dcb_ClearAll();
    DCB* field = &dcb_Arrays.items[0];
    field->def_index = 1;
    dcb_Arrays.itemCount = 1;
    // Fourteen live mines from a model with only its points.
    static ModelPoint points[kMinesPerField];
    static ModelNode model{};
    for (ModelPoint& p : points) std::strcpy(p.name, "small");
    model.points = reinterpret_cast<uint8_t*>(points);
    model.pointCount = kMinesPerField;
    field->model = &model;
    ord_MinefieldSpawn(field);
    std::vector<uint8_t> payload(data + 1, data + size);
    server_SetHost(0);
    ObjNetContext in =
        objnet_Context(field, OBJNET_APPLY_CLIENT, data[0], payload.data(), static_cast<int32_t>(payload.size()));
    ord_MinefieldState(&in);
    uint8_t out[2];
    ObjNetContext back = objnet_Context(field, OBJNET_BUILD_SERVER, 11, out, sizeof out);
    ord_MinefieldState(&back);
    ord_MinefieldEvent(field, 0, 0);
    return 0;
}
