// The chat area of the console as the object world uses it.
#pragma once

#include <cstdint>

// Adds a line to the chat area in a colour for a number of ticks.
void console_AddChatMessage(const char* text, uint32_t colour, int32_t ticks);
