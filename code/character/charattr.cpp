#include "character/charattr.h"

void charattr_Load() {}

int32_t charattr_CammoIds[kCharAttrClasses][3];

int32_t charattr_GetCammo(int32_t charClass, int32_t code) {
    if (charClass < 0 || charClass >= kCharAttrClasses || code < 10 || code > 12) return 0;
    return charattr_CammoIds[charClass][code - 10];
}
