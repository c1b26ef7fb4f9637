// The mission dialog manager.
//
// Dialog file "DLG0" (little-endian):
//   0   4  magic "DLG0"
//   4   8  not read
//   12  4  u32 number of ID definitions (32 bytes each, kept while loaded, read by nothing)
//   16  4  u32 file offset of the ID definitions
//   20  4  u32 number of dialogs
//   24  4  u32 file offset of the first dialog; the dialogs follow one another from there
// Dialog: 52-byte header, then its lines:
//   0   4  not read
//   4  24  dialog name, NUL-terminated ("dlg%.3d" for the events and the script)
//   28  4  u32 number of lines L
//   32 20  not read
//   52     68 x L lines
// Line, 68 bytes:
//   0   4  not read
//   4  24  sample name, NUL-terminated
//   28 24  subtitle name; its number after the last "_" picks a text when none has the sample's name
//   52  1  line value (the play hook's volume byte)
//   53  1  pause before the line, tenths of a second
//   54  2  not read
//   56 12  three s32 values handed to the play hook
// Every count and offset is checked against the file before it is used: a file that does not hold
// what its header says is refused whole. Names are cut at 23 characters and always terminated.
#include "mission/dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "character/console.h"
#include "engine/audio.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/mixer.h"
#include "engine/sndtrig.h"
#include "engine/text.h"
#include "platform/bytes.h"

namespace {

constexpr uint32_t kDlgHeaderBytes = 28;
constexpr uint32_t kDlgIdDefBytes = 32;
constexpr uint32_t kDlgDialogHead = 52;
constexpr uint32_t kDlgLineBytes = 68;
constexpr uint32_t kDlgPauseBit = 0x80000000u;
constexpr uint32_t kDlgMissingColour = 0xFFFF2222u;
constexpr int32_t kDlgMessageTicks = 930;
constexpr int kDlgVoiceChannel = 3;

struct DlgLine {
    char sample[DLG_NAME_BYTES];
    char subtitle[DLG_NAME_BYTES];
    uint8_t value;
    uint8_t pause;
    int32_t values[3];
};

struct DlgDialog {
    char name[DLG_NAME_BYTES];
    std::vector<DlgLine> lines;
};

struct DlgSlot {
    const DlgDialog* dialog;
    uint32_t next;
    uint32_t countdown;  // bit 31: the pause before the next line runs; bits 0-30: frames left
    uint32_t counting;
};

struct DlgVoice {
    ChannelHandle voice;
    char sample[DLG_NAME_BYTES];
};

// The line being played, as the hooks see it.
struct DlgCurrent {
    const char* subtitle;
    Aud1Sound* sample;
    int32_t value;
    int32_t values[3];
    int32_t soundId;
    ChannelHandle voice;
    DlgLinePlay play;
};

struct DlgModule {
    std::vector<uint8_t> idDefs;
    std::vector<DlgDialog> dialogs;
    DlgSlot slots[DLG_SLOTS] = {};
    int32_t slotCount = 0;
    char started[DLG_STARTED][DLG_NAME_BYTES] = {};
    int32_t startedCount = 0;
    DlgVoice voices[DLG_VOICES] = {};
    int32_t voiceCount = 0;
    DlgCurrent current = {};
    int32_t speechRate = 62;
    DlgPlayFilter playHook = nullptr;
    DlgSubtitleHook subtitleHook = nullptr;
    int32_t capture = 0;
    SndTrigBank bank = {};
};
DlgModule g_dlg;

void dlgCopyName(char (&out)[DLG_NAME_BYTES], const uint8_t* field) {
    std::memcpy(out, field, DLG_NAME_BYTES - 1);
    out[DLG_NAME_BYTES - 1] = '\0';
}

bool dlgFits(uint64_t offset, uint64_t bytes, uint64_t size) { return offset <= size && bytes <= size - offset; }

// Reads every dialog of the image; false (with the reason) when a count or offset leaves the file.
bool dlgParse(const uint8_t* file, uint32_t size, const char** why) {
    if (size < kDlgHeaderBytes || std::memcmp(file, "DLG0", 4) != 0) return *why = "not a dialog file", false;
    const uint32_t idCount = get_u32le(file + 12), idAt = get_u32le(file + 16);
    const uint32_t dialogCount = get_u32le(file + 20);
    uint64_t at = get_u32le(file + 24);
    if (!dlgFits(idAt, uint64_t(idCount) * kDlgIdDefBytes, size))
        return *why = "ID definitions outside the file", false;
    g_dlg.idDefs.assign(file + idAt, file + idAt + size_t(idCount) * kDlgIdDefBytes);
    for (uint32_t d = 0; d < dialogCount; ++d) {
        if (!dlgFits(at, kDlgDialogHead, size)) return *why = "dialog header outside the file", false;
        const uint8_t* head = file + at;
        const uint32_t lines = get_u32le(head + 28);
        if (!dlgFits(at + kDlgDialogHead, uint64_t(lines) * kDlgLineBytes, size))
            return *why = "dialog lines outside the file", false;
        DlgDialog dialog;
        dlgCopyName(dialog.name, head + 4);
        dialog.lines.resize(lines);
        for (uint32_t i = 0; i < lines; ++i) {
            const uint8_t* l = head + kDlgDialogHead + size_t(i) * kDlgLineBytes;
            DlgLine& line = dialog.lines[i];
            dlgCopyName(line.sample, l + 4);
            dlgCopyName(line.subtitle, l + 28);
            line.value = l[52];
            line.pause = l[53];
            for (int k = 0; k < 3; ++k) line.values[k] = get_i32le(l + 56 + 4 * k);
        }
        g_dlg.dialogs.push_back(std::move(dialog));
        at += kDlgDialogHead + uint64_t(lines) * kDlgLineBytes;
    }
    return true;
}

// The sound bank beside the dialog file: its stem plus ".lwf", or ".pwf" when that is missing.
void dlgLoadBank(const char* path) {
    std::string stem(path);
    const size_t dot = stem.find('.');
    if (dot != std::string::npos) stem.resize(dot);
    const std::string lwf = stem + ".lwf";
    sndtrig_Load(file_Exists(lwf.c_str()) ? lwf.c_str() : (stem + ".pwf").c_str(), &g_dlg.bank);
}

const DlgDialog* dlgFind(const char* name) {
    if (!name) return nullptr;
    for (const DlgDialog& d : g_dlg.dialogs)
        if (std::strcmp(d.name, name) == 0) return &d;
    return nullptr;
}

void dlgNumberName(int32_t number, char (&out)[DLG_NAME_BYTES]) { str_Format(out, sizeof out, "dlg%.3d", number); }

bool dlgActive(const char* name) {
    for (int32_t i = 0; i < g_dlg.slotCount; ++i)
        if (std::strcmp(g_dlg.slots[i].dialog->name, name) == 0) return true;
    return false;
}

// The subtitle: the mission bank's "Mission Dialog" text keyed by the sample name, else the text
// whose number follows the subtitle name's last "_".
const char* dlgSubtitle(const DlgLine& line) {
    const TextBank* bank = text_State.missionBank;
    if (!bank) return nullptr;
    if (const TextEntry* e = text_Find(bank, "Mission Dialog", line.sample)) return e->text;
    const char* under = std::strrchr(line.subtitle, '_');
    if (!under || under[1] < '0' || under[1] > '9') return nullptr;
    uint32_t n = 0;
    for (const char* p = under + 1; *p >= '0' && *p <= '9' && n < 100000000u; ++p) n = n * 10 + uint32_t(*p - '0');
    const TextEntry* e = text_GetEntry(bank, n);
    return e ? e->text : nullptr;
}

// Frames a sample lasts at the speech rate: 2 x ((r + n x rate) / r) with r from the rate word.
int32_t dlgDuration(const Aud1Sound* sample) {
    const uint8_t* s = reinterpret_cast<const uint8_t*>(sample);
    const uint64_t r = ((uint64_t(get_u32le(s + 8)) >> 14) * 44100u) >> 14;
    if (r == 0) return DLG_DEFAULT_FRAMES;
    const uint64_t n = get_u32le(s + 4);
    const uint64_t frames = 2 * ((r + n * uint64_t(std::max(g_dlg.speechRate, 0))) / r);
    return int32_t(std::min<uint64_t>(frames, 0x7FFFFFFFu));
}

int32_t dlgPlay(const DlgDialog* dialog, int32_t index, const char* voicedName, int32_t* frames) {
    if (frames) *frames = 0;
    if (!dialog || index < 0 || size_t(index) >= dialog->lines.size()) return 0;
    const DlgLine& line = dialog->lines[size_t(index)];
    Aud1Sound* sample = nullptr;
    const char* sampleName = line.sample;
    if (voicedName && (sample = sndtrig_FindSoundData(voicedName, &g_dlg.bank))) sampleName = voicedName;
    if (!sample) sample = sndtrig_FindSoundData(line.sample, &g_dlg.bank);
    DlgCurrent& cur = g_dlg.current;
    cur = DlgCurrent{};
    cur.value = line.value;
    std::copy(std::begin(line.values), std::end(line.values), cur.values);
    cur.sample = sample;
    cur.soundId = sample ? sndtrig_FindSoundId(sampleName, &g_dlg.bank) : 0;
    cur.play = DlgLinePlay{0, line.value, 0x10000};
    int32_t duration = DLG_DEFAULT_FRAMES;
    if (sample) {
        duration = dlgDuration(sample);
    } else {
        char text[64];
        str_Format(text, sizeof text, "EX Cannot load audio: %.23s", line.sample);
        console_AddMessage(text, kDlgMissingColour, kDlgMessageTicks);
    }
    if (frames) *frames = duration;
    cur.subtitle = dlgSubtitle(line);
    if (!g_dlg.playHook || !g_dlg.playHook(&cur.play)) return 1;
    // A full voice list plays the line unvoiced rather than losing track of a playing voice.
    if (sample && !g_dlg.capture && g_dlg.voiceCount < DLG_VOICES) {
        const int volume = cur.play.volume ? std::clamp(cur.play.volume, 0, 255) : 255;
        cur.voice = audio_Play(kDlgVoiceChannel, sample, cur.play.pan, volume, 0, cur.play.rate);
        DlgVoice& v = g_dlg.voices[g_dlg.voiceCount++];
        v.voice = cur.voice;
        str_Copy(v.sample, sizeof v.sample, sampleName);
    }
    if (cur.subtitle && g_dlg.subtitleHook) g_dlg.subtitleHook(cur.subtitle);
    return 1;
}

bool dlgLastVoicePlaying() {
    return g_dlg.voiceCount > 0 && audio_IsPlaying(g_dlg.voices[g_dlg.voiceCount - 1].voice) != 0;
}

// One slot's frame; false when the slot was removed (the next slot moved into its place).
bool dlgStepSlot(DlgSlot& s, int32_t drawn) {
    if (s.countdown & ~kDlgPauseBit) {
        if (s.counting) --s.countdown;
        else if (drawn || g_dlg.capture) s.counting = 1;
        return true;
    }
    const bool pausing = (s.countdown & kDlgPauseBit) != 0;
    const size_t lines = s.dialog->lines.size();
    if (!pausing && dlgLastVoicePlaying()) return true;
    if (s.counting && !pausing && s.next < lines) {
        const uint32_t pause = uint32_t(s.dialog->lines[s.next].pause) * uint32_t(std::max(g_dlg.speechRate, 0)) / 10;
        s.countdown = (pause & ~kDlgPauseBit) | kDlgPauseBit;
        if (pause) return true;
    }
    if (s.next < lines) {
        int32_t frames = 0;
        dlgPlay(s.dialog, int32_t(s.next), nullptr, &frames);
        ++s.next;
        s.countdown = uint32_t(frames) & ~kDlgPauseBit;
        s.counting = 0;
        return true;
    }
    if ((s.countdown & ~kDlgPauseBit) == 0) {
        dlg_Stop(s.dialog->name);
        return false;
    }
    return true;
}

}  // namespace

int32_t dlg_Load(const char* path) {
    dlg_Unload();
    if (!path || !path[0]) return 0;
    const int32_t size = file_FileSizeEx(path);
    uint8_t* file = size >= 0 ? static_cast<uint8_t*>(file_LoadFileEx(path)) : nullptr;
    if (!file) return 0;
    const char* why = "";
    const bool ok = dlgParse(file, uint32_t(size), &why);
    mem_Free(file);
    if (!ok) {
        std::fprintf(stderr, "Dialog file %s refused: %s\n", path, why);
        dlg_Unload();
        return 0;
    }
    dlgLoadBank(path);
    return 1;
}

void dlg_Unload() {
    sndtrig_Free(&g_dlg.bank);
    const DlgPlayFilter play = g_dlg.playHook;
    const DlgSubtitleHook subtitle = g_dlg.subtitleHook;
    const int32_t rate = g_dlg.speechRate, capture = g_dlg.capture;
    g_dlg = DlgModule{};
    // The hooks and the rate are world sound's settings, installed once and kept across loads.
    g_dlg.playHook = play;
    g_dlg.subtitleHook = subtitle;
    g_dlg.speechRate = rate;
    g_dlg.capture = capture;
}

int32_t dlg_Start(const char* name) {
    const DlgDialog* dialog = dlgFind(name);
    if (!dialog || g_dlg.slotCount >= DLG_SLOTS) return 0;
    const int32_t at = std::min(g_dlg.startedCount, DLG_STARTED - 1);
    str_Copy(g_dlg.started[at], DLG_NAME_BYTES, dialog->name);
    g_dlg.startedCount = at + 1;
    g_dlg.slots[g_dlg.slotCount++] = DlgSlot{dialog, 0, 0, 0};
    return 1;
}

int32_t dlg_Start(int32_t number, int32_t) {
    char name[DLG_NAME_BYTES];
    dlgNumberName(number, name);
    return dlg_Start(name);
}

int32_t dlg_Stop(const char* name) {
    if (!name) return 0;
    for (int32_t i = 0; i < g_dlg.slotCount; ++i)
        if (std::strcmp(g_dlg.slots[i].dialog->name, name) == 0) {
            std::copy(g_dlg.slots + i + 1, g_dlg.slots + g_dlg.slotCount, g_dlg.slots + i);
            g_dlg.slots[--g_dlg.slotCount] = DlgSlot{};
            return 1;
        }
    return 0;
}

void dlg_Reset() {
    std::fill(std::begin(g_dlg.slots), std::end(g_dlg.slots), DlgSlot{});
    g_dlg.slotCount = 0;
    g_dlg.startedCount = 0;
}

void dlg_SetSpeechRate(int32_t factor) { g_dlg.speechRate = factor; }
void dlg_SetPlayFilter(DlgPlayFilter hook) { g_dlg.playHook = hook; }
void dlg_SetSubtitleCallback(DlgSubtitleHook hook) { g_dlg.subtitleHook = hook; }
void dlg_SetCaptureMode(int32_t on) { g_dlg.capture = on ? 1 : 0; }

int32_t dlg_IsPlaying(const char* name) { return name && dlgActive(name) ? 1 : 0; }

int32_t dlg_IsDone(const char* name) {
    if (!name || dlgActive(name)) return 0;
    for (int32_t i = 0; i < g_dlg.startedCount; ++i)
        if (std::strcmp(g_dlg.started[i], name) == 0) return 1;
    return 0;
}

int32_t dlg_IsPlaying(int32_t number) {
    char name[DLG_NAME_BYTES];
    dlgNumberName(number, name);
    return dlg_IsPlaying(name);
}

int32_t dlg_IsDone(int32_t number) {
    char name[DLG_NAME_BYTES];
    dlgNumberName(number, name);
    return dlg_IsDone(name);
}

int32_t dlg_PlayLine(const char* dialog, int32_t index, int32_t* frames) {
    return dlgPlay(dlgFind(dialog), index, nullptr, frames);
}

int32_t dlg_PlayLineVoiced(int32_t voiceSet, const char* dialog, int32_t index, int32_t* frames) {
    const DlgDialog* d = dlgFind(dialog);
    if (!d || index < 0 || size_t(index) >= d->lines.size()) return dlgPlay(nullptr, 0, nullptr, frames);
    char voiced[48];
    str_Format(voiced, sizeof voiced, "%d%s", voiceSet, d->lines[size_t(index)].sample);
    return dlgPlay(d, index, voiced, frames);
}

int32_t dlg_PlayByName(int32_t voiceSet, const char* name, int32_t index, int32_t* frames) {
    return dlg_PlayLineVoiced(voiceSet, name, index, frames);
}

void dlg_StepCaptureVoice(int32_t step) {
    DlgCurrent& cur = g_dlg.current;
    if (cur.soundId > 0 && step) {
        audio_SetChannel(cur.voice, cur.play.pan, cur.play.volume, 0, cur.play.rate);
        --cur.soundId;
    } else {
        audio_StopChannel(cur.voice);
        cur.voice = 0;
    }
}

void dlg_Update(int32_t drawnSinceLastFrame) {
    if (!g_dlg.playHook) return;
    if (g_dlg.capture) dlg_StepCaptureVoice(1);
    for (int32_t i = 0; i < g_dlg.slotCount;)
        if (dlgStepSlot(g_dlg.slots[i], drawnSinceLastFrame)) ++i;
    dlg_PurgeFinished();
}

void dlg_PurgeFinished() {
    for (int32_t i = 0; i < g_dlg.voiceCount;) {
        DlgVoice& v = g_dlg.voices[i];
        if (audio_IsPlaying(v.voice)) {
            ++i;
            continue;
        }
        bool shared = false;
        for (int32_t j = 0; j < g_dlg.voiceCount; ++j)
            if (j != i && std::strcmp(g_dlg.voices[j].sample, v.sample) == 0) shared = true;
        SndTrigSound* sound = shared ? nullptr : sndtrig_FindSound(v.sample, &g_dlg.bank);
        if (sound && sound->loaded && sound->sample) {
            const Aud1Sound* gone = sound->sample;
            audio_ForgetSounds(&gone, 1);
            if (g_dlg.current.sample == sound->sample) g_dlg.current.sample = nullptr;
            mem_Free(sound->sample);
            sound->sample = nullptr;
            sound->loaded = 0;
        }
        g_dlg.voices[i] = g_dlg.voices[--g_dlg.voiceCount];
        g_dlg.voices[g_dlg.voiceCount] = DlgVoice{};
    }
}

DlgSummary dlg_Summary() {
    DlgSummary s{int32_t(g_dlg.dialogs.size()), 0, g_dlg.slotCount, g_dlg.voiceCount};
    for (const DlgDialog& d : g_dlg.dialogs) s.lines += int32_t(d.lines.size());
    return s;
}

namespace {
void dlgShowSubtitle(const char* text) {
    if (text && text[0]) console_AddMessage(text, 0xFFFFFFFFu, kDlgMessageTicks);
}
}  // namespace

int32_t dlg_LoadMissionDialogs(const char* missionFile) {
    char path[64];
    str_Copy(path, sizeof path, missionFile && missionFile[0] ? missionFile : "default");
    if (char* dot = std::strchr(path, '.')) *dot = '\0';
    str_Append(path, sizeof path, ".dlg");
    if (!file_Exists(path) || !dlg_Load(path)) return 0;
    dlg_SetSpeechRate(62);
    dlg_SetPlayFilter(wsnd_DialogFilter);
    dlg_SetSubtitleCallback(dlgShowSubtitle);
    return 1;
}
