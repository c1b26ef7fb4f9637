// The point a person looks at: its last-seen point, with the person turned towards it.
#include <cstring>

#include "character/organic.h"
#include "world/dcb.h"
#include "world/organic_move.h"

void organic_SetLookPoint(DCB* person, const int32_t point[3]) {
    if (!person || !point) return;
    std::memcpy(person->last_seen, point, sizeof person->last_seen);
    organic_HeadingTo(person, point);
}

int32_t organic_HeadingTo(DCB* person, const int32_t point[3]) {
    if (!person || !point) return 0;
    person->heading = bearingTo(person->pos, point);
    return person->heading;
}
