// The socket record both UDP backends share: one definition for the process, whichever backends
// a program holds. The system backend uses the descriptor, the null backend the port it bound.
#pragma once

#include <cstdint>

struct UdpSocket {
    int fd;
    uint16_t port;
};
