// Recording file, binary, little-endian:
//
//   offset size  field
//        0   16  player name, zero-terminated (bytes after the zero are not read)
//       16    4  face number of the player (i32)
//       20    4  face kind: 0 male, 1 female (i32)
//       24   36  mission file name, zero-terminated
//       60    4  mission progress value of the player profile (i32)
//       64    4  the "mp_gpsicons" game option (i32)
//       68 20xn  command records: command (u32; number in bits 0..30, alternate bit 31),
//                tick (i32), param1, param2, param3 (i32 each)
//
// A short last record ends the playback.
#include "character/rec.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "character/cmd.h"
#include "character/cmd_game.h"
#include "character/session_values.h"
#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mission_clock.h"
#include "engine/path.h"
#include "engine/util.h"

// Its playing flag is written next to g_rec's fields, so a change to one usually needs the other.
RecState rec_State;

namespace {

// The open recording and playback files.
struct RecFiles {
    // Independent of the playback file: both can be open, and then the played commands are
    // recorded again.
    std::FILE* writing;
    std::FILE* playing;
    // One record read ahead; it holds a command still to run only while atEnd is false.
    GameCommand next;
    // True also after the last record, when the file itself stays open until rec_StopPlayback or
    // the next rec_PlayStream.
    bool atEnd;
    char name[16];
};
RecFiles g_rec{nullptr, nullptr, {}, true, {}};

// Stops at the first zero, at size, or one short of capacity, so the terminator always fits. A
// 16-byte name without a zero, copied into 16 bytes, keeps 15 characters. Capacity must be at
// least 1.
void copyField(char* out, size_t capacity, const uint8_t* in, size_t size) {
    size_t n = 0;
    while (n < size && n + 1 < capacity && in[n]) ++n;
    std::memcpy(out, in, n);
    out[n] = 0;
}

// A short read ends the playback but leaves the file open, because rec_StopPlayback uses the open
// file as the sign that it has to set the exit code.
bool readNext() {
    uint8_t bytes[kRecCommandSize];
    if (!g_rec.playing || std::fread(bytes, 1, sizeof bytes, g_rec.playing) != sizeof bytes) {
        g_rec.atEnd = true;
        rec_State.playing = 0;
        return false;
    }
    g_rec.next = rec_DecodeCommand(bytes);
    return true;
}

}  // namespace

void rec_EncodeHeader(const RecordingHeader& h, uint8_t out[kRecHeaderSize]) {
    // The text fields are filled only up to their terminators, so without this the bytes after
    // them would be undefined.
    std::memset(out, 0, kRecHeaderSize);
    copyField(reinterpret_cast<char*>(out), 16, reinterpret_cast<const uint8_t*>(h.playerName), sizeof h.playerName);
    put_i32le(out + 16, h.face);
    put_i32le(out + 20, h.faceKind);
    copyField(reinterpret_cast<char*>(out + 24), 36, reinterpret_cast<const uint8_t*>(h.missionFile),
              sizeof h.missionFile);
    put_i32le(out + 60, h.progress);
    put_i32le(out + 64, h.gpsIcons);
}

RecordingHeader rec_DecodeHeader(const uint8_t in[kRecHeaderSize]) {
    RecordingHeader h{};
    copyField(h.playerName, sizeof h.playerName, in, 16);
    h.face = get_i32le(in + 16);
    h.faceKind = get_i32le(in + 20);
    copyField(h.missionFile, sizeof h.missionFile, in + 24, 36);
    h.progress = get_i32le(in + 60);
    h.gpsIcons = get_i32le(in + 64);
    return h;
}

void rec_EncodeCommand(const GameCommand& c, uint8_t out[kRecCommandSize]) {
    // The alternate flag is bit 31 of the command word and travels with it; rec_FeedPlayback
    // splits it off again.
    put_u32le(out, c.command);
    put_i32le(out + 4, c.tick);
    put_i32le(out + 8, c.param1);
    put_i32le(out + 12, c.param2);
    put_i32le(out + 16, c.param3);
}

GameCommand rec_DecodeCommand(const uint8_t in[kRecCommandSize]) {
    // The values are given by position, so they must follow the member order of GameCommand.
    return {get_u32le(in), get_i32le(in + 4), get_i32le(in + 8), get_i32le(in + 12), get_i32le(in + 16)};
}

// Takes the lowest free number: with 000 and 002 on disk it opens 001. An earlier recording is
// closed first, and stays closed even when no new one can be opened.
bool rec_OpenNext() {
    rec_StopRecording();
    for (int32_t i = 0; i < 1000; ++i) {
        char name[16];
        str_Format(name, sizeof name, "kqvrc%03d.rcf", i);
        if (file_ExistsOnDisk(name)) continue;
        g_rec.writing = std::fopen(path_Resolve(name).c_str(), "wb");
        if (!g_rec.writing) return false;
        // Stored only after the open succeeded, so the name always belongs to an open file.
        std::memcpy(g_rec.name, name, sizeof name);
        rec_WriteHeader();
        return true;
    }
    return false;
}

// Writes at the current file position, so it must come before the first command; the session
// values have to be filled in by then.
void rec_WriteHeader() {
    if (!g_rec.writing) return;
    RecordingHeader h{};
    std::memcpy(h.playerName, fe_Session.playerName, sizeof h.playerName);
    h.face = fe_Session.face;
    h.faceKind = fe_Session.faceKind;
    std::memcpy(h.missionFile, fe_Session.missionFile, sizeof h.missionFile);
    h.progress = fe_Session.progress;
    h.gpsIcons = fe_Session.gpsIcons;
    uint8_t bytes[kRecHeaderSize];
    rec_EncodeHeader(h, bytes);
    std::fwrite(bytes, 1, sizeof bytes, g_rec.writing);
}

// Points into g_rec, so the text changes when a recording is opened or stopped.
const char* rec_RecordingName() { return g_rec.writing ? g_rec.name : ""; }

int32_t rec_StartPlayback(const char* fileName) { return rec_ReadHeader(fileName); }

int32_t rec_ReadHeader(const char* fileName) {
    // Goes through rec_PlayStream with no stream, so that a playback already running is still
    // closed and its flags cleared.
    if (!fileName || !fileName[0]) return rec_PlayStream(nullptr, "");
    return rec_PlayStream(std::fopen(path_Resolve(fileName).c_str(), "rb"), fileName);
}

int32_t rec_PlayStream(std::FILE* f, const char* fileName) {
    // The previous playback ends before the new stream is looked at, so a failed start leaves no
    // playback at all.
    if (g_rec.playing) std::fclose(g_rec.playing);
    g_rec.playing = nullptr;
    rec_State.playing = 0;
    g_rec.atEnd = true;
    if (!f) return 0;
    uint8_t bytes[kRecHeaderSize];
    if (std::fread(bytes, 1, sizeof bytes, f) != sizeof bytes) {
        std::fprintf(stderr, "recording %s: no complete header\n", fileName);
        std::fclose(f);
        return 0;
    }
    const RecordingHeader h = rec_DecodeHeader(bytes);
    // Checked before the session is written: a refused header leaves every session value as it
    // was.
    if (!util_IsPlainFileName(h.missionFile)) {
        std::fprintf(stderr, "recording %s: mission name \"%s\" refused\n", fileName, h.missionFile);
        std::fclose(f);
        return 0;
    }
    std::memcpy(fe_Session.playerName, h.playerName, sizeof fe_Session.playerName);
    fe_Session.face = h.face;
    fe_Session.faceKind = h.faceKind;
    std::memcpy(fe_Session.missionFile, h.missionFile, sizeof fe_Session.missionFile);
    fe_Session.progress = h.progress;
    fe_Session.gpsIcons = h.gpsIcons;
    g_rec.playing = f;
    g_rec.atEnd = false;
    rec_State.playing = 1;
    // A file with a header and no complete command still returns 1: the session values are set,
    // but playing is already back to 0.
    readNext();
    return 1;
}

void rec_StopRecording() {
    if (g_rec.writing) std::fclose(g_rec.writing);
    g_rec.writing = nullptr;
    g_rec.name[0] = 0;
}

void rec_StopPlayback() {
    if (g_rec.playing) {
        std::fclose(g_rec.playing);
        g_rec.playing = nullptr;
        // Set only when a file was open, so a second call does not set the exit code again.
        missionclock_SetExitCode(2);
    }
    g_rec.atEnd = true;
    rec_State.playing = 0;
    cmdgame_State.game.clearPlaybackSwitch();
}

void rec_Reset() { rec_State = RecState{}; }

void rec_WriteCommand(const GameCommand& command) {
    if (!g_rec.writing) return;
    uint8_t bytes[kRecCommandSize];
    rec_EncodeCommand(command, bytes);
    std::fwrite(bytes, 1, sizeof bytes, g_rec.writing);
}

void rec_FeedPlayback(int32_t tick) {
    // Runs all commands that are due, in file order: with ticks 10, 10 and 12, a call at tick 11
    // runs two and keeps the third. A record with a lower tick behind a later one waits for it.
    while (g_rec.playing && !g_rec.atEnd && tick >= g_rec.next.tick) {
        const GameCommand c = g_rec.next;
        // Played commands also go into an open recording, so a game recorded during playback
        // contains them.
        rec_WriteCommand(c);
        // Numbers past the table do nothing (cmd_Execute refuses them).
        cmd_Execute(int32_t(c.command & ~kCmdAlternate), c.param1, c.param2, c.param3,
                    (c.command & kCmdAlternate) ? 1 : 0);
        if (!readNext()) break;
    }
}
