// Whether an object is an arming and refuelling pad (the map views draw pads with their own icon).
#pragma once

struct DCB;

bool farp_IsFarpPad(const DCB* object);
