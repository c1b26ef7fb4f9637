// Writes the seed corpus of the object relay's fuzz targets: make_objnet_seeds <fuzz/corpus folder>.
// objnet_codec: {class, code, seated} and object fields; client_objects: object messages as
// {type, u16 length, payload} records; objnet_reports: {frames, length, event record} records.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "client/client_handlers.h"
#include "engine/bytes.h"
#include "engine/math.h"
#include "net/netmode.h"
#include "objnet_seeds.h"
#include "program/main.h"
#include "world/dcb.h"
#include "write_bytes.h"

namespace {

// Runs a message through the client's own handler table, which ends at the entry with a null name.
// The loop doesn't stop at a match, so each handler registered for the type runs, in table order,
// with a null first argument. A type that isn't in the table is silently dropped.
void mos_Deliver(const fixtures::ObjnetMessage& m) {
    for (const MsgHandler* h = client_HandlerTable(); h->name; ++h)
        if (h->type == m.type) h->handler(nullptr, m.payload.data(), static_cast<int>(m.payload.size()));
}

// Builds a codec seed: the three header bytes, then 152 filler bytes for the object fields. The
// filler steps by 37 from the class number, modulo 256, so {2, 11, 0} is followed by 2, 39, 76. It
// uses no random source, so repeated runs give the same bytes, and since 37 is odd no filler value
// repeats within a seed.
std::vector<uint8_t> mos_Codec(uint8_t cls, uint8_t code, uint8_t seated) {
    std::vector<uint8_t> b = {cls, code, seated};
    for (int i = 0; i < 2 * 76; ++i) b.push_back(static_cast<uint8_t>((i * 37 + cls) & 0xFF));
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    main_RegisterClasses();  // the item classes and saves bind the game's functions
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_objnet_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The error code form keeps a failed folder creation from throwing. The code isn't read
    // afterwards; the exit status depends on the writes alone.
    std::error_code error;
    for (const char* sub : {"/objnet_codec", "/client_objects", "/objnet_reports"})
        std::filesystem::create_directories(dir + sub, error);
    math_InitSinTable();
    fixtures::objnetSampleDefinitions();
    // The arrays must exist and be cleared before the sample world is delivered, because the
    // handlers run against this program's live state. The sample messages and reports are asked
    // for only after that delivery.
    dcb_AllocArrays();
    dcb_ClearAll();
    server_SetNetworked(1);
    for (const fixtures::ObjnetMessage& m : fixtures::objnetSampleWorld()) mos_Deliver(m);
    bool ok = true;
    // Code 11 is used with each class from 0 to 5; codes 1 and 12 add one more form for classes 0
    // and 1. The names become file names, so they must stay unique or a later seed would replace
    // an earlier one.
    const struct {
        uint8_t cls, code, seated;
        const char* name;
    } codecs[] = {{0, 11, 2, "generic-full"},    {0, 1, 2, "generic-target"}, {1, 11, 1, "player-seated"},
                  {1, 12, 0, "player-position"}, {2, 11, 0, "gull"},          {3, 11, 0, "fish"},
                  {4, 11, 0, "light"},           {5, 11, 0, "bird"}};
    // Once a write fails, the short circuit on ok skips all later writes, but the program still
    // runs on to free the arrays and report the failure.
    for (const auto& c : codecs)
        ok = ok && fixtures::writeBytes(dir + "/objnet_codec/" + c.name, mos_Codec(c.cls, c.code, c.seated));
    std::vector<uint8_t> all;
    for (const fixtures::ObjnetMessage& m : fixtures::objnetSampleMessages()) {
        // The type is cut to one byte and the length follows low byte first, so a 5-byte payload
        // makes an 8-byte record whose second and third bytes are 5 and 0. A payload must stay
        // below 65536 bytes for the length to match it.
        std::vector<uint8_t> one = {static_cast<uint8_t>(m.type)};
        append_u16le(one, static_cast<uint16_t>(m.payload.size()));
        one.insert(one.end(), m.payload.begin(), m.payload.end());
        all.insert(all.end(), one.begin(), one.end());
        std::string name = m.label;
        // Labels may contain slashes, which would name subfolders that were not created above, so
        // they are turned into dashes.
        for (char& ch : name)
            if (ch == '/') ch = '-';
        ok = ok && fixtures::writeBytes(dir + "/client_objects/" + name, one);
    }
    ok = ok && fixtures::writeBytes(dir + "/client_objects/all", all);
    std::vector<uint8_t> reports;
    for (const fixtures::ObjnetMessage& m : fixtures::objnetSampleReports(0, 1)) {
        // Here the length is a single byte, so a report payload can be at most 255 bytes. The
        // leading 1 is the frame count given to each record.
        std::vector<uint8_t> one = {1, static_cast<uint8_t>(m.payload.size())};
        one.insert(one.end(), m.payload.begin(), m.payload.end());
        reports.insert(reports.end(), one.begin(), one.end());
        std::string name = m.label;
        for (char& ch : name)
            if (ch == '/') ch = '-';
        ok = ok && fixtures::writeBytes(dir + "/objnet_reports/" + name, one);
    }
    ok = ok && fixtures::writeBytes(dir + "/objnet_reports/all", reports);
    // The arrays are released only after the last sample has been produced and written.
    dcb_FreeArrays();
    if (!ok) {
        std::fprintf(stderr, "make_objnet_seeds: %s\n", fixtures::writeFailure().c_str());
        return 1;
    }
    return 0;
}
