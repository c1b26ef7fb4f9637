/*
 * Writes the people who carry a player slot as text lines with position, health level, score and
 * deaths. Both reports end in replica_FormatPeople and differ in where the scores and the slot
 * filter come from: the server side builds its score message and reads it back, while the client
 * side copies the score list it holds and filters nothing. The append call wraps the server's
 * lines in a frame block and adds it to a file.
 */
#include "client/replica_report.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "client/client_text.h"
#include "server/objnet.h"
#include "server/server.h"
#include "server/server_player.h"
#include "server/server_scores.h"
#include "server/server_send.h"
#include "wire/mpwire.h"
#include "world/dcb.h"

namespace {

constexpr int32_t kReplicaMaxScores = 64;
constexpr size_t kReplicaReportBytes = 16384;

const ReplicaScore* replicaScoreOf(const ReplicaScore* scores, int32_t count, int32_t slot) {
    for (int32_t i = 0; scores && i < count; ++i)
        if (scores[i].slot == slot) return &scores[i];
    return nullptr;
}

// The score list the server would send now, read back with the layout the client reads: flags,
// count, then per entry slot, person, score and deaths.
int32_t replicaServerScores(ReplicaScore* out, int32_t capacity) {
    uint8_t b[kServerSendBufferSize];
    const int32_t n = server_BuildScoreTable(b, sizeof b);
    if (n <= 0) return 0;
    WireReader r = wire_Reader(b, n);
    wire_GetU8(&r);
    // The count byte is signed, so 0x80 and above turn negative and the loop reads no entry.
    const int32_t count = static_cast<int8_t>(wire_GetU8(&r));
    int32_t kept = 0;
    for (int32_t i = 0; i < count && !r.failed && kept < capacity; ++i) {
        ReplicaScore& s = out[kept];
        s.slot = static_cast<int8_t>(wire_GetU8(&r));
        wire_GetU16(&r);
        s.score = static_cast<int16_t>(wire_GetU16(&r));
        s.deaths = static_cast<int16_t>(wire_GetU16(&r));
        // An entry that runs past the message sets the reader's failed flag and is not counted, so
        // half-read values stay out of the result.
        if (!r.failed) ++kept;
    }
    return kept;
}

}  // namespace

int32_t replica_FormatPeople(char* out, size_t size, const ReplicaScore* scores, int32_t scoreCount,
                             uint64_t onlySlots) {
    if (!out || size == 0) return 0;
    out[0] = '\0';
    size_t used = 0;
    int32_t lines = 0;
    for (int32_t i = 0; dcb_Arrays.people && i < dcb_Arrays.peopleCount; ++i) {
        const DCB& o = dcb_Arrays.people[i];
        // The limit of 64 also keeps the shift in the next test within the mask's width.
        if (!o.def_index || !(o.flags & DCB_PLAYER_SLOT) || o.owner_slot >= 64) continue;
        if (onlySlots && !((onlySlots >> o.owner_slot) & 1u)) continue;
        const ReplicaScore* s = replicaScoreOf(scores, scoreCount, o.owner_slot);
        char line[160];
        const int n =
            std::snprintf(line, sizeof line, "person %d slot %d pos %d %d %d level %d score %d %d\n", i, o.owner_slot,
                          o.pos[0], o.pos[1], o.pos[2], objnet_HealthLevel(o.hit_points, dcb_GetMaxHitPoints(&o)),
                          s ? s->score : 0, s ? s->deaths : 0);
        // The extra 1 is the terminator: it is copied with each line and overwritten by the next,
        // so the text stays terminated after a break.
        if (n <= 0 || used + size_t(n) + 1 > size) break;
        std::memcpy(out + used, line, size_t(n) + 1);
        used += size_t(n);
        ++lines;
    }
    return lines;
}

int32_t replica_FormatServer(char* out, size_t size) {
    uint64_t slots = 0;
    const ServerPlayerTable* t = server_Table();
    for (const ServerPlayer* p = t ? t->inUse.first : nullptr; p; p = p->next)
        if (p->state == SPS_IN_GAME && p->person && !p->hostOwn && p->slot >= 0 && p->slot < 64)
            slots |= uint64_t{1} << p->slot;
    // A zero mask means every slot to replica_FormatPeople, so having no matching player must end
    // here instead of being passed on.
    if (!slots) {
        if (out && size) out[0] = '\0';
        return 0;
    }
    ReplicaScore scores[kReplicaMaxScores];
    const int32_t n = replicaServerScores(scores, kReplicaMaxScores);
    return replica_FormatPeople(out, size, scores, n, slots);
}

int32_t replica_FormatClient(char* out, size_t size) {
    ReplicaScore scores[kScoreListMax];
    const ClitextState& c = clitext_State;
    int32_t n = 0;
    for (int32_t i = 0; i < c.scoreCount && i < kScoreListMax; ++i)
        scores[n++] = ReplicaScore{c.scores[i].slot, c.scores[i].valueA, c.scores[i].valueB};
    return replica_FormatPeople(out, size, scores, n, 0);
}

bool replica_AppendServerReport(const char* path, int32_t frame) {
    if (!path) return false;
    std::vector<char> text(kReplicaReportBytes);
    const int head = std::snprintf(text.data(), text.size(), "frame %d\n", frame);
    // The 8 bytes held back leave room for the closing line and its terminator, 5 bytes in all.
    replica_FormatServer(text.data() + head, text.size() - size_t(head) - 8);
    std::strcat(text.data(), "end\n");
    std::FILE* f = std::fopen(path, "ab");
    if (!f) return false;
    const size_t n = std::strlen(text.data());
    const bool ok = std::fwrite(text.data(), 1, n, f) == n;
    return std::fclose(f) == 0 && ok;
}
