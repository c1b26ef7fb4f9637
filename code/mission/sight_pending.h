// The mission's records of who saw whom (groups by `group`, characters by `mission_id`).
#pragma once
#include <cstdint>
void event_NoteGroupSawGroup(int32_t a, int32_t b);
void event_NoteSsnSawGroup(int32_t a, int32_t b);
void event_NoteGroupSawSsn(int32_t a, int32_t b);
void event_NoteSsnSawSsn(int32_t a, int32_t b);
