// Feeds arbitrary bytes to the particle texture loader, header only and whole.
#include <cstddef>
#include <cstdint>

#include "particles/ptltex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParticleImage header;
    header.Decode(data, size, 1);
    ParticleImage image;
    image.Decode(data, size, 0);
    return 0;
}
