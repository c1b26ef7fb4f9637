// Recordings: the local player's identity and mission for one mission, then every game command
// the player queued, each with its tick, in a file "kqvrc%0.3i.rcf". Playing one back starts the
// same mission with the same player values and feeds the commands to the dispatcher at their
// ticks. The byte layout is described at the top of rec.cpp.
#pragma once

#include <cstdint>
#include <cstdio>

struct GameCommand;

// What the frame loop and the renderer read of the recordings.
struct RecState {
    int32_t playing = 0;       // non-zero while a recorded game plays back (a playback file is open, not at its end)
    int32_t captureFlags = 0;  // bit value 2 writes every presented picture during playback
};
extern RecState rec_State;
// Restores the start state: no playback, no capture. The files stay as they are (rec_StopRecording
// and rec_StopPlayback close them).
void rec_Reset();

constexpr int32_t kRecHeaderSize = 68;
constexpr int32_t kRecCommandSize = 20;

// The header's fields as read or written.
struct RecordingHeader {
    char playerName[16];
    int32_t face;
    int32_t faceKind;
    char missionFile[36];
    int32_t progress;
    int32_t gpsIcons;
};
// Encodes / decodes the 68 header bytes; decoding terminates both texts within their fields.
void rec_EncodeHeader(const RecordingHeader& h, uint8_t out[kRecHeaderSize]);
RecordingHeader rec_DecodeHeader(const uint8_t in[kRecHeaderSize]);
void rec_EncodeCommand(const GameCommand& c, uint8_t out[kRecCommandSize]);
GameCommand rec_DecodeCommand(const uint8_t in[kRecCommandSize]);

// Opens the first free "kqvrc000.rcf".."kqvrc999.rcf" and writes the header; false when none.
bool rec_OpenNext();
// Writes the header from the session values to the open recording.
void rec_WriteHeader();
// The name of the recording being written ("" when none).
const char* rec_RecordingName();
// Starts playing back a file: rec_ReadHeader.
int32_t rec_StartPlayback(const char* fileName);
// Opens the file, reads the header and the first command record and sets the session values;
// 0 when it cannot be opened or its header is refused (no playback).
int32_t rec_ReadHeader(const char* fileName);
// The same on an open stream, which the playback then owns (closed on failure or when it stops).
int32_t rec_PlayStream(std::FILE* stream, const char* fileName);
void rec_StopRecording();
// Closes the playback file (mission state 2 when one was open) and clears the playback switch.
void rec_StopPlayback();

// Appends one queued command to the open recording (nothing when none is open).
void rec_WriteCommand(const GameCommand& command);
// Runs every recorded command whose tick has come (once per frame, after the queue).
void rec_FeedPlayback(int32_t tick);
