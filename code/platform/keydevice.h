// The client library of the gaming keyboard. This platform has no such device: the library is
// present but always reports that no device is there, so the key-set flag is never raised.
#pragma once

using KeyDevAcceptFn = int (*)();
using KeyDevReportFn = int (*)(int a, int b, int c);

// Non-zero when the library found a device and will call the callbacks.
int InitDll(KeyDevAcceptFn accept, KeyDevReportFn report, KeyDevAcceptFn accept2);
// Non-zero when the client registration succeeded.
int RegisterClient(int on);
// Non-zero when the device has its key cover in place.
int GetActiveCover();
