// What the online service learns when a hosted game ends.
#pragma once

// Tells the service's listing that the hosted game ended; 1 when the note went out, 0 when nothing
// was sent.
int net_NoteGameEnded();
