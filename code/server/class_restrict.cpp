/*
 * Pairs each of the first four session option flags with one attribute code by position, so both
 * arrays must keep the same order. A zero flag skips its attribute entirely; nothing here switches
 * one back on.
 */
#include "server/class_restrict.h"

#include "character/charattr.h"
#include "server/session_settings.h"

void client_ApplyClassRestrictions() {
    static constexpr int32_t kRestrictedCodes[4] = {kAttrMask, kAttrRecoilMute, kAttrXhairMute, kAttrScopeMute};
    const uint8_t* flags = server_Settings().options;
    for (int i = 0; i < 4; ++i) {
        if (!flags[i]) continue;
        // The value goes first: a disabled attribute takes no value.
        for (int32_t character = 1; character <= kCharAttrLoaded; ++character)
            charattr_SetValue(character, kRestrictedCodes[i], 0.0f);
        charattr_SetEnabled(kRestrictedCodes[i], false);
    }
}
