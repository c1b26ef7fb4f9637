/*
 * Stubs that return zero and never call the callbacks passed in.
 */
#include "platform/keydevice.h"

int InitDll(KeyDevAcceptFn, KeyDevReportFn, KeyDevAcceptFn) { return 0; }
int RegisterClient(int) { return 0; }
int GetActiveCover() { return 0; }
