// msg_Dispatch over arbitrary bytes with a handler table: the first byte picks the pass flags,
// the rest is walked as framed messages. Handlers read every payload byte they are given.
#include "net/msg.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

uint32_t g_sum;
void touch(void*, const uint8_t* p, int n) {
    if (n < 0 || n > 0xFFFF) std::abort();
    for (int i = 0; i < n; ++i) g_sum += p[i];
}

const MsgHandler kTable[] = {{0, "", touch}, {5, "", touch}, {0x3a, "", touch}, {99, "", touch}, {0, nullptr, nullptr}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const MsgHandler** index = nullptr;
    static int indexLength = 0;
    static std::unique_ptr<MsgConnection> conn = [] {
        auto c = std::make_unique<MsgConnection>();
        msg_InitConnection(c.get());
        return c;
    }();
    if (!index) msg_BuildHandlerIndex(&index, &indexLength, kTable);
    if (size < 1) return 0;
    static const int passes[] = {MSGP_NETWORK | MSGP_FRESH, MSGP_NETWORK | MSGP_FRESH | MSGP_EARLY,
                                 MSGP_FROM_STORE | MSGP_EARLY_DONE, MSGP_LOOPBACK};
    int pass = passes[data[0] & 3];
    MsgHandlerFn fallback = (data[0] & 4) ? touch : nullptr;
    // Copy the messages so a read past their end lands outside the allocation.
    size_t n = size - 1;
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[n ? n : 1]);
    for (size_t i = 0; i < n; ++i) bytes[i] = data[1 + i];
    msg_Dispatch(conn.get(), index, indexLength, fallback, nullptr, bytes.get(), static_cast<int>(n), pass);
    return 0;
}
