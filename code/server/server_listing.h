// The online listing: a host of a game on the online service (connection type 1) posts a one-line
// record of "field = value" pairs to the service's post address (the gateway's answer) every 1860
// frames, and a DELETE record four times when the session ends. The record is built in a bounded
// buffer with whole fields only; every value a player or the operator typed is escaped.
#pragma once

#include <cstdint>

constexpr int32_t kListingSize = 2048;
constexpr int32_t kListingFrames = 1860;

// The host's settings the record shows (the host screens fill them).
struct ListingSettings {
    char serverName[32] = {};
    char missionTitle[64] = {};
    char coopTitle[64] = {};
    int32_t region = 0;  // the mission's colour-variant word
    int32_t skins = 0;
    char password[17] = {};
    char country[8] = {};
    char message[64] = {};
    int32_t allowPing = 1;
    int32_t timeOfDay = 2;  // 1 dawn, 2 day, 3 dusk, 4 night
    int32_t bbMode = 0;
    int32_t listPlayers = 1;
    int32_t tracersOff = 0;  // bit 0 of the session's game option bits
    int32_t missionLoading = 0;
    int32_t drawRate = 16;  // the main loop's drawing rate (passes per second)
};

struct SrvlistState {
    ListingSettings settings;
    int32_t loadRings[3][5] = {};  // frame-rate, latency, resend load samples
    int32_t sampleIndex = 0;
    int32_t keyIndex = 0;  // the listing key in use (server_State.pcidKeys)
    // The last record built and how many datagrams went out, for tools and tests.
    char lastRecord[kListingSize] = {};
    int32_t lastLength = 0;
    int32_t datagramsSent = 0;
};
extern SrvlistState srvlist_State;
void srvlist_Reset();

// Escapes one value: an empty text gives "---"; blanks, '?', '@' and '=' become '+'; a control
// character or a quote becomes '_'. At most capacity - 1 bytes.
void server_EscapeListingText(char* dest, int32_t capacity, const char* text);
// The age field's text: "%ld %2.2ld:%2.2ld:%2.2ld" of the milliseconds, escaped.
void server_ListingAge(char* dest, int32_t capacity, uint32_t milliseconds);
// Builds the record (delete: the DELETE record); its length.
int32_t server_FormatListing(char* out, int32_t capacity, int32_t deleteFlag);
// Builds and sends the record (once, or four times for a DELETE) on a networked game over the
// online service; the datagrams sent.
int32_t server_PostListing(int32_t deleteFlag);
// Installs the network layer's listing hook (net/net_listing.h): the game's end posts the DELETE
// records through server_PostListing.
void server_InstallListingHook();
// Once a second: the load samples (MI1, MI2, MI3).
void server_NetLoadStats();
// The three load figures of the record: the rings' means, 0..255 (0 while the mission loads).
void server_ListingLoads(int32_t out[3]);
