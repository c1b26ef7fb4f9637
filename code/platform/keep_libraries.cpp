// Sanitizer builds keep every shared library loaded until the process ends.
//
// SDL unloads the system GL and EGL drivers when a window's device goes; LeakSanitizer checks at
// exit, and by then it can no longer name the frames of the drivers' own one-off allocations, so the
// suppressions for system libraries (.ci/lsan.supp) cannot match them. Defining dlclose here takes
// precedence over the C library's for every library in the process. The file is compiled into each
// executable that opens a window (the program and the test programs), not into a library, where no
// reference would pull it in.
#if defined(__SANITIZE_ADDRESS__)  // gcc
#define BRANNOCH_KEEP_LIBRARIES 1
#elif defined(__has_feature)  // clang
#if __has_feature(address_sanitizer)
#define BRANNOCH_KEEP_LIBRARIES 1
#endif
#endif
#if defined(BRANNOCH_KEEP_LIBRARIES)
extern "C" int dlclose(void*) { return 0; }
#endif
