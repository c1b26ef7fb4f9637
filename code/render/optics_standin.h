// Whether the view runs through an optic (scope or binoculars). (Stand-in until the optics view
// exists: never.)
#pragma once

bool optics_IsActive();
