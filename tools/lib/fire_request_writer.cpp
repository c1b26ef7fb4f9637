/*
 * Packs an ammunition text and a list of fire requests into one byte buffer, with field values
 * written as given and not checked.
 */
#include "fire_request_writer.h"

#include <algorithm>

#include "platform/bytes.h"

namespace fixtures {

std::vector<uint8_t> fireRequestInput(const std::string& ammoText, const std::vector<FireRequestRecord>& requests) {
    // Sized exactly: a 10-byte text and two requests take 4 + 10 + 80 = 94 bytes.
    std::vector<uint8_t> out(4 + ammoText.size() + kFireRequestSize * requests.size());
    put_u32le(out.data(), static_cast<uint32_t>(ammoText.size()));
    std::copy(ammoText.begin(), ammoText.end(), out.begin() + 4);
    // Requests follow the text without padding, so they may start at any offset.
    size_t at = 4 + ammoText.size();
    for (const FireRequestRecord& r : requests) {
        uint8_t* b = out.data() + at;
        at += kFireRequestSize;
        b[0] = r.ammo;
        b[1] = r.weaponKind;
        b[2] = r.speedScale;
        b[3] = r.shooter;
        put_i32le(b + 4, r.aim);
        put_u16le(b + 8, r.presetId);
        put_u16le(b + 10, r.weaponId);
        for (int a = 0; a < 3; ++a) put_i32le(b + 12 + 4 * a, r.pos[a]);
        put_i32le(b + 24, r.yaw);
        put_i32le(b + 28, r.pitch);
        put_i32le(b + 32, r.reloadSlot);
        put_i32le(b + 36, r.findId);
    }
    return out;
}

}  // namespace fixtures
