// The online game service's side of its exchanges with the program, for the fake service tool and
// the tests: answering a gateway query, reading listing records and status reports, and issuing
// the "PUBPCID" value a client carries into a game.
#pragma once

#include <cstdint>
#include <string>

// Reads a gateway request datagram and writes the framed, scrambled answer `reply` into out.
// Returns the answer's length, or -1 when the request does not check out or the answer does not
// fit. The request's game identifier (without its zero) goes to *gameId when given.
int svc_AnswerGateway(const uint8_t* datagram, int length, const std::string& reply, uint8_t* out, int capacity,
                      std::string* gameId);
// The payload of a raw datagram (listing record); false when its framing does not check out.
bool svc_ReadRaw(const uint8_t* datagram, int length, std::string* text);
// The text of a status report: the raw payload unscrambled with the report key.
bool svc_ReadReport(const uint8_t* datagram, int length, const char* key, std::string* text);
// The value of a field " Name = value" of a listing record (up to the next blank), or "".
std::string svc_ListingField(const std::string& record, const std::string& name);
// The letters the service hands a client for its PCID under a listing key: PCID and its CRC-32,
// scrambled with the key's decimal text, two letters per byte.
std::string svc_IssuePubPcid(const std::string& pcid, long key);
