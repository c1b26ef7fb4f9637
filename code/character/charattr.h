// Character attributes and the game command table, as start-up uses them.
// (Placeholder until the characters exist.)
#pragma once

// Reads "charattr.def" into the character attribute records.
void charattr_Load();
// Puts every game command record at the index of its command id.
void cmd_SortTable();
