// Message boxes. A box is always mirrored to standard error as "caption: text"; it is shown on
// screen only when a real display is up, so a headless run never blocks on one.
#pragma once

struct PlatWindow;

enum : int {
    PLAT_MB_OK = 0,        // one OK button
    PLAT_MB_OKCANCEL = 1,  // OK and Cancel (the mission script's report)
    PLAT_IDOK = 1,         // the answer of an OK box
    PLAT_IDCANCEL = 2,     // Cancel chosen
};

// Shows the box (owned by `owner` when given) and returns the button pressed. Without a display the
// answer is OK.
int plat_MessageBox(PlatWindow* owner, const char* caption, const char* text, int type);
