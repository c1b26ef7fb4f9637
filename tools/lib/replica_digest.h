// The replica digest: a CRC-32 over every person and item the state relay carries, each at the
// precision the object codecs send it (the position compacted against a reference point, the
// rounded heading and pitch bytes, the health level, the motion, animation and weapon bytes and
// the parent). Taken on the server from its own objects and on a client from its replicas, the
// two agree once the relay has carried every change.
#pragma once

#include <cstdint>

namespace fixtures {

// `reference`: the point positions are compacted against (the receiving player's person on the
// server, the last player state's reference on a client); null for the origin.
uint32_t replicaDigest(const int32_t* reference);

}  // namespace fixtures
