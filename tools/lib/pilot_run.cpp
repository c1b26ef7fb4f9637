#include "pilot_run.h"

#include <cstdio>
#include <cstring>

#include "ai/gunship.h"
#include "client/gunship_net.h"
#include "net/netmode.h"
#include "server/objnet.h"
#include "world/classes.h"
#include "world/dcb.h"

namespace fixtures {

namespace {

struct PilotRun {
    std::vector<PilotLine> lines;
    size_t next = 0;
    PilotLine held;
    bool pendingOnce = false;
    DCB* gunship = nullptr;
    DCB* copy = nullptr;
    bool inPeople = false;  // the player's gunship: the game loop's character tick moves it, here we do
};
PilotRun g_pilotRun;
// The client copy lives outside the object block, so it is neither in the world's digest nor a
// neighbour the gunship could strike.
DCB g_pilotCopy;

bool pilotIsGunship(const DCB* o) { return o->def_index && o->def && o->def->spawn == gunship_Spawn; }

}  // namespace

bool pilot_Start(const std::vector<PilotLine>& lines, bool copy) {
    g_pilotRun = PilotRun{};
    g_pilotRun.lines = lines;
    // A mission whose player is the gunship places it among the people.
    for (int32_t i = 0; i < dcb_Arrays.peopleCount && !g_pilotRun.gunship; ++i)
        if (pilotIsGunship(&dcb_Arrays.people[i])) g_pilotRun.gunship = &dcb_Arrays.people[i];
    g_pilotRun.inPeople = g_pilotRun.gunship != nullptr;
    for (int32_t i = 0; i < dcb_Arrays.itemCount && !g_pilotRun.gunship; ++i)
        if (pilotIsGunship(&dcb_Arrays.items[i])) g_pilotRun.gunship = &dcb_Arrays.items[i];
    if (!g_pilotRun.gunship) return false;
    gunship_LoadCtrl();  // as the mission start's item preloading does
    gunship_State.localGunship = g_pilotRun.gunship;
    gunship_Spawn(g_pilotRun.gunship);
    if (copy) {
        g_pilotCopy = *g_pilotRun.gunship;
        g_pilotCopy.neighbours = nullptr;
        g_pilotCopy.neighbour_count = 0;
        g_pilotCopy.light_handle = 0;
        g_pilotRun.copy = &g_pilotCopy;
        gunship_Spawn(g_pilotRun.copy);
    }
    return true;
}

void pilot_BeforeTick(int32_t tick) {
    PilotRun& r = g_pilotRun;
    while (r.next < r.lines.size() && r.lines[r.next].tick <= tick) {
        r.held = r.lines[r.next++];
        r.pendingOnce = true;
    }
    PilotControls& pc = gunship_State.pilot;
    pc.pitchInput = r.held.pitch;
    pc.rollInput = r.held.roll;
    pc.pedalInput = r.held.pedal;
    pc.controlBits = r.pendingOnce ? r.held.command : 0;
    pc.toggleBits = r.pendingOnce ? r.held.toggles : 0;
}

void pilot_AfterTick(int32_t tick) {
    PilotRun& r = g_pilotRun;
    if (!r.gunship) return;
    if (r.inPeople) gunship_Move(r.gunship);
    if ((tick & 3) == 0) {  // the frame runs on every 4th step
        r.pendingOnce = false;
        gunship_State.pilot = PilotControls{};
        if (r.copy) {
            // The copy takes the host's motion state as a client would (the host's form, kind 11).
            const int32_t host = server_IsHost();
            server_SetHost(1);
            uint8_t buffer[64];
            const int32_t length = gunshipnet_Build(r.gunship, 11, buffer, sizeof buffer);
            server_SetHost(host);
            ObjNetContext c = objnet_Context(r.copy, OBJNET_APPLY_CLIENT, 11, buffer, length > 0 ? length : 0);
            if (length > 0) gunship_NetState(&c);
        }
    }
    if (r.copy) gunship_Move(r.copy);
}

void pilot_Report(int32_t tick, bool traceMotion) {
    const PilotRun& r = g_pilotRun;
    DCB* g = r.gunship;
    if (!g) return;
    const GunshipState* s = gunship_StateOf(g);
    std::printf(
        "  gunship tick %d pos %d %d %d vel %d %d %d yaw 0x%08X collective %d hold %d rotor 0x%08X flags 0x%X "
        "hp %d heat %d radar %d\n",
        tick, g->pos[0], g->pos[1], g->pos[2], g->vel[0], g->vel[1], g->vel[2], static_cast<uint32_t>(g->yaw),
        s->collective, s->holdTarget, s->rotorSpeed, s->flags, g->hit_points, g->heat_sig, g->radar_sig);
    // The stations' bytes (type | count << 4), then the cannon's rounds, the flares and the weapon choice.
    std::printf("  stations");
    for (uint8_t b : s->stations) std::printf(" %02X", b);
    std::printf(" cannon %d flares %d weapon %d\n", s->cannonRounds, s->flares, s->weaponType);
    if (r.copy)
        std::printf("  copy gap %d %d %d\n", r.copy->pos[0] - g->pos[0], r.copy->pos[1] - g->pos[1],
                    r.copy->pos[2] - g->pos[2]);
    if (traceMotion) {
        uint8_t buffer[64];
        const int32_t length = gunshipnet_Build(g, server_IsClient() ? 10 : 11, buffer, sizeof buffer);
        std::string hex;
        for (int32_t i = 0; i < length; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, "%02X", buffer[i]);
            hex += byte;
        }
        std::printf("  motion %d %s\n", length, hex.c_str());
    }
}

}  // namespace fixtures
