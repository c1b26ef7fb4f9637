/*
 * Builds labelled client messages in up to four sets, appended in a fixed order: valid, truncated,
 * out of range, another player's person. The valid and truncated sets share one table of samples,
 * which cm_Write encodes through the wire layer's own client writer. Payloads which that route
 * does not serve, such as empty or overlong ones, are put together as raw bytes.
 */
#include "client_messages.h"

#include "wire/mpwire.h"
#include "wire/mpwire_client.h"

#include <cstring>

namespace fixtures {

namespace {

struct ClientSample {
    int type;
    const char* name;
    std::vector<int32_t> values;
    std::vector<const char*> texts;
};

// Encodes one message. Values and texts are padded to the full counts with 0 and "", so a caller
// may list just the leading ones, as {other, 1} does for a reload, and the writer still gets
// complete arrays.
std::vector<uint8_t> cm_Write(int type, std::vector<int32_t> values, std::vector<const char*> texts) {
    values.resize(kWireClientValues, 0);
    texts.resize(kWireClientTexts, "");
    // The buffer starts at the limit passed to the writer and is then cut to the length it
    // returns.
    std::vector<uint8_t> b(600);
    b.resize(static_cast<size_t>(wire_WriteClient(b.data(), 600, type, values.data(), texts.data())));
    return b;
}

}  // namespace

std::vector<ClientMessage> clientMessages(uint32_t sets, int32_t own, int32_t other) {
    // Valid messages: the sender's own person, small indices, short texts.
    const std::vector<ClientSample> valid = {
        {0x03, "fired", {1, own, 2, 1, 77, 0, 0, 0, 0, 0, -1, 1, 0, 0, 0}, {}},
        {0x05, "clock-echo", {1, 1000}, {}},
        {0x0b, "text", {0}, {"all: hello"}},
        {0x0c, "respawn", {0}, {}},
        {0x0d, "resync", {own}, {}},
        {0x0f, "drop-object", {1, 0, 0, 0, 0, 0, 0}, {}},
        {0x11, "mark-point", {10, 20}, {}},
        {0x13, "voice-cue", {3}, {}},
        {0x14, "mute", {1, 1}, {}},
        {0x15, "tag", {}, {"Alpha"}},
        {0x17, "map-marker", {-1, 1, 2, 3}, {"rally"}},
        {0x18, "drop-weapon", {1, 1, 5, 0, 0, 0, 0, 0, own, -1, 0, 0, 0, 0, 0, 0, 0, 0}, {}},
        {0x19, "pick-up", {300}, {}},
        {0x1a, "part-state", {300, 1, 1}, {}},
        {0x1b, "class", {6}, {}},
        {0x1c, "checksum", {1234}, {}},
        {0x1d, "person-code", {2}, {}},
        {0x1f, "respawned", {100}, {}},
        {0x20, "game-crc", {-1, 0}, {}},
        {0x21, "ammo-crc", {0, 0}, {}},
        {0x22, "player-info", {0, 1}, {}},
        {0x24, "command", {}, {"status"}},
        {0x25, "reload", {own, 1}, {}},
        {0x28, "object-query", {0, 100, 0}, {}},
        {0x29, "id-query", {5}, {}},
        {0x2b, "stats", {0}, {}},
        {0x2c, "ping", {1000, 0}, {}},
        {0x2f, "loadout", {5, 1, 2, 3, 0, 0, 0, 30, 30, 30}, {}},
        {0x33, "server-info", {0, 0}, {}},
        {0x34, "client-time", {1000}, {}},
        {0x37, "client-ahead", {1000}, {}},
        {0x39, "session-info", {0, 0}, {}},
    };
    std::vector<ClientMessage> out;
    // `sets` is a bit mask, so CMS_VALID | CMS_OTHERS (9) yields those two sets and 0 yields an
    // empty list.
    if (sets & CMS_VALID) {
        for (const ClientSample& s : valid)
            out.push_back({std::string(s.name) + "/valid", s.type, cm_Write(s.type, s.values, s.texts)});
        // These types go out with no payload and share the label "empty", so only the type tells
        // them apart.
        for (int type : {0x07, 0x08, 0x10, 0x23, 0x2d, 0x2e, 0x30, 0x32}) out.push_back({"empty", type, {}});
        out.push_back({"byte-list/valid", 0x35, {1, 2, 3, 4}});
        out.push_back({"weapon-choice/short", 0x16, {1, 2}});
    }
    if (sets & CMS_TRUNCATED)
        for (const ClientSample& s : valid) {
            // Cuts at lengths 0 to size - 1 and leaves out the full length, which would be the
            // valid message again. A 5-byte message gives truncated-0 to truncated-4; an empty one
            // would give none.
            const std::vector<uint8_t> full = cm_Write(s.type, s.values, s.texts);
            for (size_t n = 0; n < full.size(); ++n)
                out.push_back({std::string(s.name) + "/truncated-" + std::to_string(n), s.type,
                               std::vector<uint8_t>(full.begin(), full.begin() + static_cast<long>(n))});
        }
    if (sets & CMS_OUT_OF_RANGE) {
        out.push_back({"drop-object/no-item", 0x0f, cm_Write(0x0f, {65535, 0, 0, 0, 0, 0, 0}, {})});
        out.push_back({"drop-object/far", 0x0f, cm_Write(0x0f, {1, 1000 << 16, 0, 0, 0, 0, 0}, {})});
        out.push_back({"stats/offset", 0x2b, cm_Write(0x2b, {65535}, {})});
        out.push_back({"class/1000", 0x1b, cm_Write(0x1b, {1000}, {})});
        out.push_back({"game-crc/127", 0x20, cm_Write(0x20, {127, 0}, {})});
        out.push_back({"ammo-crc/-5", 0x21, cm_Write(0x21, {-5, 0}, {})});
        out.push_back({"object-query/start", 0x28, cm_Write(0x28, {0, -1, 30000}, {})});
        out.push_back({"resync/index", 0x0d, cm_Write(0x0d, {30000}, {})});
        out.push_back({"part-state/part", 0x1a, cm_Write(0x1a, {300, 1, 200}, {})});
        out.push_back({"mute/slot", 0x14, cm_Write(0x14, {120, 1}, {})});
        out.push_back({"loadout/class", 0x2f, cm_Write(0x2f, {13, 120, -7, 0, 0, 0, 0, 255, 255, 255}, {})});
        // Built by hand because 2000 bytes exceed the 600 that cm_Write allows. The person index
        // goes first, low byte before high, so the message still names the sender and only its
        // length is unusual.
        std::vector<uint8_t> reload(2000, 0);
        reload[0] = static_cast<uint8_t>(own);
        reload[1] = static_cast<uint8_t>(own >> 8);
        out.push_back({"reload/2000", 0x25, reload});
        out.push_back({"byte-list/long", 0x35, std::vector<uint8_t>(300, 7)});
    }
    if (sets & CMS_OTHERS) {
        // `other` takes the place that `own` has in the valid sample of the same type: value 1
        // here, value 8 in the dropped weapon and value 0 in the reload, counted from 0.
        out.push_back({"fired/others-person", 0x03, cm_Write(0x03, {1, other}, {})});
        out.push_back({"drop-weapon/others-person", 0x18, cm_Write(0x18, {1, 1, 0, 0, 0, 0, 0, 0, other, 1, 2}, {})});
        out.push_back({"reload/others-person", 0x25, cm_Write(0x25, {other, 1}, {})});
        // The person index is split low byte first: 300 would become 0x2C, 0x01.
        const uint8_t event[4] = {static_cast<uint8_t>(other), static_cast<uint8_t>(other >> 8), 1, 0};
        out.push_back({"object-event/others-person", 0x0a, std::vector<uint8_t>(event, event + 4)});
    }
    return out;
}

}  // namespace fixtures
