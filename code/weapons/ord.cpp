#include "weapons/ord.h"

void ord_ResetEmplacedGun(DCB*, int32_t) {}
