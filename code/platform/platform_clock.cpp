#include "platform/platform.h"

#include <chrono>

unsigned plat_Milliseconds() {
    using namespace std::chrono;
    return static_cast<unsigned>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
