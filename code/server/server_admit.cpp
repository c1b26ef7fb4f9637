// Admission of a join request (message 0x06) and the link measurement of its probe echo (0x3c).
#include "server/server_player.h"
#include "server/server_send.h"

#include "character/console.h"
#include "engine/mem.h"
#include "engine/text.h"
#include "net/net.h"
#include "platform/bytes.h"
#include "server/server.h"
#include "server/server_checks.h"
#include "wire/mpwire.h"

#include <cstring>

namespace {

constexpr uint32_t kDenialColour = 0xff0000;
constexpr int32_t kDenialTicks = 600;

// One row per denial reason. The text is the fallback given to text_GetOr with the key, and detail
// selects what is added in brackets.
struct DenialText {
    int32_t reason;
    const char* key;
    const char* text;
    int detail;  // 0 none, 1 the version, 2 the key sent, 3 the team password
};

// Reason -22 has no row, so that denial reaches the client without a line on the host's console.
constexpr DenialText kDenials[] = {
    {-2, "STRSRV26", "was denied entry because client has an older version.", 1},
    {-4, "STRSRV28", "was denied entry because client provided incorrect key.", 2},
    {-5, "STRSRV29", "was denied entry because client has a newer version.", 1},
    {-6, "STRSRV30", "was denied entry because client is incompatible with server.", 0},
    {-7, "STRSRV31", "was denied entry because client provided incorrect team password.", 3},
    {-8, "STRSRV32", "was denied entry because client has been banned from this server.", 0},
    {-20, "STRSRV32", "was denied entry because client has been banned from this server.", 0},
    {-9, "STRSRV33", "was denied entry because game is closed.", 0},
    {-19, "STRSRV35", "was denied entry because Larkspan login credentials are absent, expired, or invalid.", 0},
};

bool admit_IsBanned(const ServerPlayer* p) {
    uint32_t address = 0;
    int port = 0;
    net_GetPlayerAddress(p->networkId, &address, &port);
    return server_IsBanned(address, p->name);
}

// Starts from 1, which means admit, and lets each later test overwrite the earlier result, so the
// order of the tests is their priority. A client with values[1] of 2 first gets -5, but a wrong
// protocol then turns it into -2. The ban is looked up only while the result is still 1, so it
// never hides another reason.
int32_t admit_Reason(const ServerPlayer* p, const WireJoin& j, bool malformed) {
    int32_t reason = 1;
    if (j.values[2] != 1) reason = -2;
    if (j.values[1] < 1) reason = -2;
    if (j.values[1] > 1) reason = -5;
    // Within this chain the first match wins: a closed game is reported only when neither
    // values[0] nor the admission note has already decided.
    if (j.values[0] == 2) reason = -6;
    else if (p->admissionNote == 2) reason = -22;
    else if (p->admissionNote == 1) reason = -7;
    else if (server_State.gameClosed) reason = -9;
    if (j.values[4] != WIRE_PROTOCOL || j.values[5] != WIRE_BUILD) reason = -2;
    if (j.recordSize != WIRE_SESSION_RECORD_SIZE) reason = -2;
    // A payload whose strings run off its end is an older or broken client.
    if (malformed) reason = -2;
    const int32_t type = server_State.settings.connectionType;
    // Checked for connection type 1 alone, and late enough to replace even the reason for a
    // malformed payload.
    if (type == 1 && j.sessionKey != static_cast<uint32_t>(server_State.appId)) reason = -4;
    // The host's ban holds on every connection it can be made on.
    if ((type == 1 || type == 2 || type == 4) && reason == 1 && admit_IsBanned(p)) reason = -8;
    return reason;
}

void admit_ShowDenial(ServerPlayer* p, int32_t reason, const WireJoin& j) {
    for (const DenialText& d : kDenials) {
        // A reason without a row falls out of the loop and leaves lastDenialLine as it was.
        if (d.reason != reason) continue;
        const char* text = text_GetOr("Server", d.key, d.text);
        char line[160];
        if (d.detail == 1) str_Format(line, sizeof line, "%s %s (%i)", p->name, text, static_cast<int>(j.values[1]));
        else if (d.detail == 2)
            str_Format(line, sizeof line, "%s %s (%i)", p->name, text, static_cast<int>(j.sessionKey));
        else if (d.detail == 3) str_Format(line, sizeof line, "%s %s (%s)", p->name, text, p->teamPassword);
        else str_Format(line, sizeof line, "%s %s", p->name, text);
        str_Copy(server_State.lastDenialLine, sizeof server_State.lastDenialLine, line);
        console_AddMessage(line, kDenialColour, kDenialTicks);
        return;
    }
}

// The send interval of a network player: 1 for the host's own record, robots and single play;
// otherwise the connection rate of the speed setting.
void admit_SetIntervals(ServerPlayer* p) {
    int second = 1;
    int interval = 1;
    if (!p->hostOwn && !p->robot && server_IsNetworked())
        interval = net_GetConnectionRate(server_State.settings.connectionSpeed, &second);
    // A rate of zero or less is raised to 1, so the stored send interval is at least 1.
    p->sendInterval = static_cast<int16_t>(interval > 0 ? interval : 1);
    p->secondInterval = static_cast<int16_t>(second);
}

}  // namespace

// Clears the measurement but keeps the sample list: its pointer is saved before the record is
// overwritten and put back after, so the list is allocated only once and not lost on each reset.
// The new startTick is the base of the per-second rates in server_MeasureLink.
void server_ResetLinkProbe(ServerPlayer* p) {
    ServerProbeSample* samples = p->probe.samples;
    p->probe = ServerLinkProbe{};
    if (!samples)
        samples = static_cast<ServerProbeSample*>(
            mem_AllocNamed(sizeof(ServerProbeSample) * kServerProbeSamples, 0, 0, "ServerProbeSamples"));
    p->probe.samples = samples;
    p->probe.startTick = msg_Now();
}

void server_AdmitClient(void* context, const uint8_t* payload, int length) {
    auto* p = static_cast<ServerPlayer*>(context);
    // A join counts only in the connected state. From there the record goes to admitted, with a
    // probe sent, and server_MeasureLink later moves it to measured; otherwise it goes to denied.
    // A repeated join is ignored.
    if (!p || p->state != SPS_CONNECTED) return;
    WireJoin j{};
    const bool malformed = wire_ReadJoin(payload, length, &j) != 0;
    // What the client sent is stored before the decision, so a denied player's record has it too.
    str_Copy(p->joinCode, sizeof p->joinCode, j.code);
    p->joinValue = static_cast<int32_t>(j.joinValue);
    str_Copy(p->joinText, sizeof p->joinText, j.text);
    std::memcpy(p->joinFields, j.values, sizeof p->joinFields);
    int32_t reason = admit_Reason(p, j, malformed);
    std::memset(p->linkValues, 0, sizeof p->linkValues);
    // These three tests come after admit_Reason and can replace its answer. The -19 applies only
    // to a client that would otherwise get in, while a loginResult of 2 overrides everything
    // before it, including the -6.
    if (j.values[0] == 1) reason = -6;
    if (p->loginResult == 1 && reason == 1) reason = -19;
    if (p->loginResult == 2) reason = -20;
    if (reason != 0 && reason != 1) admit_ShowDenial(p, reason, j);
    uint8_t b[WIRE_PROBE_SIZE];
    if (reason == 1) {
        server_SetPlayerState(p, SPS_ADMITTED);
        p->sendInterval = p->secondInterval = 0;
        p->sendCountdown = 0;
        // Has to come before the probe is counted below, since the reset would wipe bytesSent and
        // probesSent.
        server_ResetLinkProbe(p);
        const int n = server_PackProbe(b, sizeof b, msg_Now(), server_State.probeCounter, 256, WIRE_PROBE_SIZE);
        server_SendTo(p, WIRE_PROBE, -1, b, n);
        p->probe.bytesSent += WIRE_PROBE_SIZE;
        p->probe.probesSent += 1;
        // Admitted: now the player gets a person and the others hear of it.
        server_AnnouncePlayer(p);
        return;
    }
    server_SendTo(p, WIRE_ADMISSION, -1, b, server_PackAdmission(b, sizeof b, p, reason));
    server_SetPlayerState(p, SPS_DENIED);
}

void server_MeasureLink(void* context, const uint8_t* payload, int length) {
    auto* p = static_cast<ServerPlayer*>(context);
    // Only the echo of a probe this record was sent: in state 2, with its sample list.
    if (!p || p->state != SPS_ADMITTED || !p->probe.samples) return;
    WireProbe echo{};
    // An unreadable echo changes nothing and leaves the state at admitted, so a later good one can
    // still complete the measurement.
    if (wire_ReadProbe(payload, length, &echo) != 0) return;
    ServerLinkProbe& probe = p->probe;
    const uint32_t now = msg_Now();
    // Unsigned subtraction stays right when the clock wraps: sent at 0xFFFFFFF0 and received at
    // 0x10, the trip is 32.
    const uint32_t roundTrip = now - echo.tick;
    // Once the list is full, further samples are not stored, but the totals below still count
    // them.
    if (probe.sampleCount < kServerProbeSamples)
        probe.samples[probe.sampleCount++] =
            ServerProbeSample{roundTrip, 0, static_cast<uint32_t>(server_State.frameCount), echo.value};
    probe.bytesReceived += static_cast<uint32_t>(length);
    probe.probesReceived += 1;
    // The first echo sets the minimum outright, since the value left by the reset is not a
    // measurement.
    if (probe.probesReceived == 1 || roundTrip < probe.minRoundTrip) probe.minRoundTrip = roundTrip;
    if (roundTrip > probe.maxRoundTrip) probe.maxRoundTrip = roundTrip;
    const uint32_t elapsed = now - probe.startTick;
    // The product is formed in 64 bits because bytes times 1000 passes 32 bits after about 4.3
    // million bytes. For example, 256 bytes over 125 ticks give 2048. An elapsed time of 0 gives 0
    // instead of a division by zero.
    probe.bytesPerSecond = elapsed ? static_cast<uint32_t>(uint64_t(probe.bytesReceived) * 1000 / elapsed) : 0;
    probe.probesPerSecond = elapsed ? static_cast<uint32_t>(uint64_t(probe.probesReceived) * 1000 / elapsed) : 0;
    // The midpoint of the extremes, not the mean of the samples: 40 and 100 give 70.
    probe.averageRoundTrip = (probe.minRoundTrip + probe.maxRoundTrip) / 2;
    // Must run before the intervals message is packed, which sends the two values set here.
    admit_SetIntervals(p);
    uint8_t b[WIRE_ADMISSION_SIZE];
    // The packer fills b while the arguments are evaluated, before server_SendTo runs, and returns
    // the length to send.
    server_SendTo(p, WIRE_ADMISSION, -1, b, server_PackAdmission(b, sizeof b, p, 1));
    server_SendTo(p, WIRE_INTERVALS, -1, b, wire_WriteIntervals(b, sizeof b, p->sendInterval, p->secondInterval));
    // Leaving the admitted state makes the check at the top turn away any further echo.
    server_SetPlayerState(p, SPS_MEASURED);
}
