// The score-rule table. (Placeholder until scoring exists.)
#pragma once

void score_LoadTable();
// Frees the table; safe when it was never loaded.
void score_FreeTable();
