// Sample client-to-server messages for every type the server's handler table knows: a valid one of
// each, each cut at every length short of its layout, indices out of range, and numbers naming
// another player's person. Used by the handler tests' tools, the fuzz seeds and the peer scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct ClientMessage {
    std::string label;  // "text/valid", "reload/others-person", "drop-object/truncated-5"
    int type;
    std::vector<uint8_t> payload;
};

enum ClientMessageSet : uint32_t {
    CMS_VALID = 1,
    CMS_TRUNCATED = 2,
    CMS_OUT_OF_RANGE = 4,
    CMS_OTHERS = 8,
    CMS_ALL = 15,
};

// `own` and `other` are 0-based person indices: the sender's own person and another player's.
std::vector<ClientMessage> clientMessages(uint32_t sets, int32_t own, int32_t other);

}  // namespace fixtures
