#include "character/cmd.h"

int32_t cmd_Flags[2] = {0, 0};
uint32_t cmd_CheatWord = 0;
int32_t cam_Shake = 0;
