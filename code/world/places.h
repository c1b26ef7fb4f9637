// A packed copy of the people's places, kept while the world tick steps the people. The
// keep-apart test of every mover and the target scan of every scanning person each walk all the
// people; on the copy they read 24 bytes a person instead of its record, and only the few people
// that pass the copy's tests are read whole. A person's place changes during that loop only in its
// own think (its side and allied flag not at all), so the tick takes the copy before the loop and
// notes each person again right after its think; outside the loop nothing is kept and every reader
// uses the records.
#pragma once

#include <cstdint>

struct DCB;

struct PersonPlace {
    int32_t x, y, z, radius;
    // How far the person's aim point (dcb_GetAimPoint) can lie from its position on any axis; -1
    // when the slot is free or the object is no person, whose aim point is not bounded so.
    int32_t aimSlack;
    uint8_t used;    // the slot holds an object
    uint8_t side;
    uint8_t allied;  // its person extension has the allied flag 0x200 (scans may waive the side)
};

void world_TakePeoplePlaces();
void world_NotePersonPlace(const DCB* person);
void world_DropPeoplePlaces();

// The copy's entries (the people slots below the count it was taken with), or null while none is
// kept; the widest radius of the people in it.
const PersonPlace* world_PeoplePlaces(int32_t* count, int32_t* widestRadius);
