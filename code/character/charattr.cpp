#include "character/charattr.h"

void charattr_Load() {}
void cmd_SortTable() {}
