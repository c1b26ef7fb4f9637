// The vehicles' functions in the world's class tables.
#pragma once

// Gives the world's class tables the gunship's and the AI vehicles' functions and the empty input
// and matrices functions; start-up calls it before the item classes are bound.
void ai_RegisterClasses();
