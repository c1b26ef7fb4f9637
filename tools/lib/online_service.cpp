// The online game service's side of the gateway, listing, status and player-id exchanges.
#include "online_service.h"

#include "engine/bytes.h"
#include "net/gate.h"
#include "net/pcid.h"
#include "net/socket.h"

#include <cstring>
#include <vector>

// Undoes the framing and then the scrambling of the request, and applies them in the opposite
// order to the answer, both with the default gate key.
int svc_AnswerGateway(const uint8_t* datagram, int length, const std::string& reply, uint8_t* out, int capacity,
                      std::string* gameId) {
    std::vector<uint8_t> payload(kGateReplyCapacity);
    int n = 0, compressed = 0;
    // An empty payload is refused here because the check of the last byte below would otherwise
    // read before the buffer.
    if (socket_Decode(datagram, length, payload.data(), kGateReplyCapacity, &n, &compressed) != 0 || compressed ||
        n < 1)
        return -1;
    gate_Unscramble(payload.data(), n, kGateKeyDefault);
    // The closing zero also bounds the string copy on the next line, which stops at the first
    // zero.
    if (payload[static_cast<size_t>(n) - 1] != 0) return -1;
    if (gameId) *gameId = reinterpret_cast<const char*>(payload.data());
    std::vector<uint8_t> answer(reply.begin(), reply.end());
    gate_Scramble(answer.data(), static_cast<int32_t>(answer.size()), kGateKeyDefault);
    return socket_EncodeShort(answer.data(), static_cast<int>(answer.size()), out, capacity);
}

bool svc_ReadRaw(const uint8_t* datagram, int length, std::string* text) {
    std::vector<uint8_t> payload(65536);
    int n = 0, compressed = 0;
    if (socket_Decode(datagram, length, payload.data(), static_cast<int>(payload.size()), &n, &compressed) != 0 ||
        compressed)
        return false;
    // The text is assigned by length, so zero bytes inside it survive, and on failure it is left
    // untouched.
    text->assign(reinterpret_cast<const char*>(payload.data()), static_cast<size_t>(n));
    return true;
}

bool svc_ReadReport(const uint8_t* datagram, int length, const char* key, std::string* text) {
    if (!svc_ReadRaw(datagram, length, text)) return false;
    // Unscrambles in place, so the length stays that of the raw payload.
    msg_UnscrambleReport(reinterpret_cast<uint8_t*>(text->data()), static_cast<int32_t>(text->size()), key);
    return true;
}

// The tag includes its leading blank, so "Port" does not match inside " HostPort = 1". In " Port =
// 80 Map = x" it yields "80"; a value with no blank after it runs to the record's end.
std::string svc_ListingField(const std::string& record, const std::string& name) {
    const std::string tag = " " + name + " = ";
    const size_t at = record.find(tag);
    if (at == std::string::npos) return "";
    const size_t start = at + tag.size();
    return record.substr(start, record.find(' ', start) - start);
}

std::string svc_IssuePubPcid(const std::string& pcid, long key) {
    std::vector<uint8_t> bytes(pcid.begin(), pcid.end());
    bytes.resize(pcid.size() + 4);
    // The CRC is taken over the plain PCID and appended low byte first, before the scrambling
    // covers both.
    put_u32le(bytes.data() + pcid.size(), pcid_Crc32(bytes.data(), static_cast<int32_t>(pcid.size())));
    pcid_Scramble(bytes.data(), static_cast<int32_t>(bytes.size()), std::to_string(key).c_str());
    std::string letters;
    for (uint8_t b : bytes) {
        // The low half of the byte comes first: 0x2F gives "PC".
        letters += static_cast<char>('A' + (b & 15));
        letters += static_cast<char>('A' + (b >> 4));
    }
    return letters;
}
