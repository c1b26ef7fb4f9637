/*
 * Builds the table of missions that the menus list, and answers questions about a pilot's progress
 * through the campaigns. One builder takes loose files from the working folder and then the
 * missions of "MisList.txt" that an archive holds; the other scans archives and folder for
 * missions of given types. Both free the old text banks, clear the table, take entries in order
 * until it is full and store the count last. An entry's texts come from its ".bin" text bank when
 * there is one, otherwise from the mission header or the file name.
 */
#include "frontend/mtable.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/bytes.h"
#include "engine/file.h"
#include "engine/mem.h"
#include "engine/pff.h"
#include "engine/scramble.h"
#include "engine/text.h"
#include "engine/util.h"
#include "frontend/fe.h"
#include "frontend/menu.h"
#include "frontend/profile.h"
#include "weapons/loadout.h"
#include "world/mission_load.h"

// The table owns the text banks its entries point to, so whatever overwrites the missions must
// call spmenu_ReleaseBanks first.
MissionTableState mtable_State;

namespace {

// Byte positions in the raw mission header: the title covers 4 to 67, the type word 136 to 139 and
// the briefing 296 to 550.
constexpr int32_t kMtableTitleAt = 4;
constexpr int32_t kMtableTitleBytes = 64;
constexpr int32_t kMtableTypeAt = 136;
constexpr int32_t kMtableBriefingAt = 296;
constexpr int32_t kMtableBriefingBytes = 255;
// Both the size of the callers' second block buffer and the limit for its stated length; the two
// must stay equal.
constexpr int32_t kMtableInfo2Bytes = 1024;

// Ties a word of a FLAGS line to the bits it sets; words are compared without regard to case.
struct MtableFlagWord {
    const char* word;
    uint32_t bits;
};
constexpr MtableFlagWord kMtableFlagWords[] = {
    {"INSTANT_ACTION", MIS_INSTANT_ACTION},     {"FINAL_MIS", MIS_FINAL_MISSION}, {"FINAL_CAMP", MIS_FINAL_CAMPAIGN},
    {"ALWAYS_AVAILABLE", MIS_ALWAYS_AVAILABLE}, {"CHECKPOINT", MIS_CHECKPOINT},   {"PLAY_BINK", MIS_PLAY_BINK},
};

// A header text field copied within its own bytes (it need not hold its terminator).
void mtableHeaderText(char* out, size_t capacity, const uint8_t* header, int32_t at, int32_t bytes) {
    const char* src = reinterpret_cast<const char*>(header + at);
    // Two limits apply: the field's width on reading and the output's capacity on writing. A title
    // that fills all 64 bytes gives n = 64, which is then cut to capacity - 1 to leave room for
    // the zero.
    size_t n = strnlen(src, static_cast<size_t>(bytes));
    n = std::min(n, capacity - 1);
    std::memcpy(out, src, n);
    out[n] = '\0';
}

// A word of bits, which the builders test against their mask.
uint32_t mtableMissionType(const uint8_t* header) { return get_u32le(header + kMtableTypeAt); }

// The file name cut at its last '.'.
void mtableCutExtension(char* name) {
    // "a.b.bms" becomes "a.b"; a name without a dot stays as it is.
    if (char* dot = std::strrchr(name, '.')) *dot = '\0';
}

// Gives the menu text of that key, or the key itself, so the result is not null. The entry does
// not own it, and spmenu_ReleaseBanks just forgets it.
const char* mtableNoBriefing() {
    const MenuString* s = menu_GetStringRecord("NO_BRIEFING");
    return s && s->text ? s->text : "NO_BRIEFING";
}

// The bank texts, or the header texts when there is no bank ("NO_BRIEFING" when neither has one).
void mtableFillTexts(MissionEntry& e, const uint8_t* header, bool bankFound) {
    // The fallback name first serves as the bank's file name, "x.bms" turned into "x.bin". A bank
    // that was found but does not load leaves e.bank null and falls through to the header texts.
    str_Copy(e.fallbackName, sizeof e.fallbackName, e.fileName);
    util_SetExtension(e.fallbackName, sizeof e.fallbackName, "bin");
    e.bank = bankFound ? text_LoadBank(e.fallbackName, 8192) : nullptr;
    if (e.bank) {
        const TextEntry* title = text_Find(e.bank, "Info", "TITLE");
        if (title && title->text) {
            str_Copy(e.title, sizeof e.title, title->text);
        } else {
            // Without a title in the bank, "x.bin" is cut to "x" and e.title stays empty, which
            // makes spmenu_DisplayName show the fallback name.
            mtableCutExtension(e.fallbackName);
        }
        const TextEntry* brief = text_Find(e.bank, "Info", "BRIEFING");
        // Points into the bank's memory, so it is valid until the banks are released.
        e.briefing = brief && brief->text ? brief->text : mtableNoBriefing();
        return;
    }
    if (header) {
        mtableHeaderText(e.fallbackName, sizeof e.fallbackName, header, kMtableTitleAt, kMtableTitleBytes);
        // A header with an empty title shows the file name without its extension.
        if (!e.fallbackName[0]) {
            str_Copy(e.fallbackName, sizeof e.fallbackName, e.fileName);
            mtableCutExtension(e.fallbackName);
        }
        mtableHeaderText(e.headerBriefing, sizeof e.headerBriefing, header, kMtableBriefingAt, kMtableBriefingBytes);
    } else {
        str_Copy(e.fallbackName, sizeof e.fallbackName, e.fileName);
        mtableCutExtension(e.fallbackName);
    }
    // spmenu_Briefing prefers the header briefing, so the pointer is needed just when that one is
    // empty. This relies on the entry having been cleared beforehand.
    if (!e.headerBriefing[0]) e.briefing = mtableNoBriefing();
}

// The header's information blocks: the default loadout (bounded to its field, ended by an empty
// name) and the weapon limits from the second block.
void mtableFillLoadout(MissionEntry& e, const uint8_t* header, const uint8_t* block1, const uint8_t* block2) {
    MissionHeader parsed{};
    world_ParseMissionHeader(header, &parsed);
    // Leaves room for the two zeros that follow: one ends the last name, the other is the empty
    // name that ends the list. A negative length becomes 0 and gives an empty loadout. The
    // caller's first block must hold as many bytes as this limit allows.
    int32_t len = std::clamp<int32_t>(parsed.info1Length, 0, static_cast<int32_t>(sizeof e.defaultLoadout) - 2);
    std::memcpy(e.defaultLoadout, block1, static_cast<size_t>(len));
    e.defaultLoadout[len] = e.defaultLoadout[len + 1] = '\0';
    e.defaultLoadoutLength = len;
    const int32_t len2 = std::clamp<int32_t>(parsed.info2Length, 0, kMtableInfo2Bytes);
    // A second block of length 0 is passed as null, so the limits are set without one.
    loadout_SetLimits(e.limits, nullptr, len2 > 0 ? block2 : nullptr, static_cast<size_t>(len2));
    e.headerByte554 = header[554];
    e.maxSaves = header[555];
}

// The working folder's files with the extension, sorted by name so that builds are repeatable.
std::vector<std::string> mtableFolderFiles(const char* extension) {
    // The error codes keep the directory calls from throwing: a folder that cannot be read ends
    // the loop, and the names found so far are returned.
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(".", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fe;
        if (!it->is_regular_file(fe)) continue;
        const std::string name = it->path().filename().string();
        const size_t n = std::strlen(extension);
        // The name must be longer than the extension, so a file called just ".bms" is left out,
        // while "M1.BMS" matches because case is ignored.
        if (name.size() > n && strcasecmp(name.c_str() + name.size() - n, extension) == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Hands out the next slot and raises the caller's count, or returns null with a trace when the
// table is full. The slot is not cleared here; the builders clear the whole table before they
// start.
MissionEntry* mtableNextEntry(int32_t* count) {
    if (*count >= kMissionEntries) {
        menu_Trace("mission table full: missions beyond %d are not listed", kMissionEntries);
        return nullptr;
    }
    return &mtable_State.missions[(*count)++];
}

// Compares the current pilot's name, ignoring case, with a text of the menu bank. It is false
// without a pilot, so a true result also proves that profile_State.current is set.
bool mtableCheatProfile() {
    const PilotRecord* p = profile_State.current;
    if (!p) return false;
    char name[sizeof p->name + 1];
    str_Copy(name, sizeof name, p->name);
    return strcasecmp(name, fe_TextOrMissing(menu_State.stringBank, "Menu", "KM_ZIZXDWEYCP")) == 0;
}

bool mtableCompleted(int32_t campaign, int32_t mission) {
    return spmenu_MissionCompleted(profile_State.current, campaign, mission);
}

// The lock rule of a campaign mission not yet completed.
bool mtableUnlocked(int32_t index, int32_t maxCampaign) {
    const MisListEntry& m = mtable_State.misList[index];
    // The first mission of a campaign is open from the start. A checkpoint opens when all missions
    // back to the previous checkpoint are completed: with checkpoints at 4 and 7, mission 7 needs
    // 6 and 5, and the walk stops at 4 without testing it. Other missions need the one numbered
    // just before them.
    if (m.mission == 1 || (m.flags & MIS_ALWAYS_AVAILABLE)) return true;
    if (m.flags & MIS_CHECKPOINT) {
        for (int32_t k = index - 1; k >= 0; --k) {
            const MisListEntry& prev = mtable_State.misList[k];
            // maxCampaign is the highest campaign met so far in the list, so the walk also ends
            // where an earlier campaign begins.
            if (prev.campaign != maxCampaign || (prev.flags & MIS_CHECKPOINT)) break;
            if (!mtableCompleted(prev.campaign, prev.mission)) return false;
        }
        return true;
    }
    return mtableCompleted(m.campaign, m.mission - 1);
}

void mtableLoose(uint32_t mask, int32_t* count) {
    for (const std::string& name : mtableFolderFiles(".bms")) {
        uint8_t header[kMissionHeaderSize];
        uint8_t block1[256] = {};
        uint8_t block2[kMtableInfo2Bytes] = {};
        world_ReadMissionInfoFile(name.c_str(), header, block1, sizeof block1, block2, sizeof block2);
        // Here the mask excludes: a mission that has one of its type bits is skipped. In
        // spmenu_ScanMissions the same test selects.
        if (mtableMissionType(header) & mask) continue;
        MissionEntry* e = mtableNextEntry(count);
        if (!e) return;
        str_Copy(e->fileName, sizeof e->fileName, name.c_str());
        mtableFillLoadout(*e, header, block1, block2);
        // A loose mission belongs to no campaign, so it can be played at once and gets no lock.
        e->listBits |= MIS_LIST_INSTANT;
        e->loose = 1;
        char bankName[sizeof e->fileName];
        str_Copy(bankName, sizeof bankName, e->fileName);
        util_SetExtension(bankName, sizeof bankName, "bin");
        mtableFillTexts(*e, header, file_ExistsOnDisk(bankName) != 0);
    }
}

// Adds one mission of the list that this archive holds. A completed mission, or any mission for
// the cheat name, becomes instantly playable; the others are listed for the campaign and locked
// while mtableUnlocked says no.
void mtableCampaignEntry(const MisListEntry& m, int32_t index, int32_t maxCampaign, PffArchive* archive, bool cheat,
                         int32_t* count) {
    uint8_t header[kMissionHeaderSize];
    uint8_t block1[256] = {};
    uint8_t block2[kMtableInfo2Bytes] = {};
    world_ReadMissionInfo(m.fileName, header, block1, sizeof block1, block2, sizeof block2);
    MissionEntry* e = mtableNextEntry(count);
    if (!e) return;
    str_Copy(e->fileName, sizeof m.fileName, m.fileName);
    mtableFillLoadout(*e, header, block1, block2);
    e->campaign = m.campaign;
    e->mission = m.mission;
    e->listBits = m.flags;
    str_Copy(e->param, sizeof e->param, m.param);
    e->loose = 0;
    if (cheat || mtableCompleted(m.campaign, m.mission)) e->listBits |= MIS_LIST_INSTANT;
    // Tests the bits and not the condition above, so an instant bit that came with m.flags counts
    // as well.
    if (!(e->listBits & MIS_LIST_INSTANT)) {
        e->listBits |= MIS_LIST_CAMPAIGN;
        if (!mtableUnlocked(index, maxCampaign)) e->listBits |= MIS_LIST_LOCKED;
    }
    char bankName[sizeof e->fileName];
    str_Copy(bankName, sizeof bankName, e->fileName);
    util_SetExtension(bankName, sizeof bankName, "bin");
    // The bank is looked for in the mission's own archive. No header is passed on, so without a
    // bank the entry shows its file name and the NO_BRIEFING text.
    if (pff_Exists(bankName, archive)) {
        mtableFillTexts(*e, nullptr, true);
    } else {
        str_Copy(e->fallbackName, sizeof e->fallbackName, e->fileName);
        mtableCutExtension(e->fallbackName);
        e->briefing = mtableNoBriefing();
    }
}

}  // namespace

void mtable_Reset() {
    // Must come before the assignment, which would drop the bank pointers unfreed.
    spmenu_ReleaseBanks();
    mtable_State = MissionTableState{};
}

bool spmenu_MissionCompleted(const PilotRecord* pilot, int32_t campaign, int32_t mission) {
    if (!pilot) return false;
    // Completed means at least one attempt that did not fail: 3 attempts with 2 failed count, 3
    // with 3 failed do not.
    for (const PilotMission& r : pilot->missions)
        if (r.campaign == campaign && r.mission == mission && r.attempts > r.failed) return true;
    return false;
}

// Called for each line of the list file. misListOpen carries the state between calls: -1 outside a
// block, otherwise the index of the entry being filled. Outside a block everything but BEGIN
// MISSION is ignored.
int32_t spmenu_ParseMisList(const TokenLine* line, int32_t) {
    MissionTableState& s = mtable_State;
    if (!line || line->count < 1) return 0;
    const char* key = line->word[0];
    const char* value = line->word[1];
    if (s.misListOpen < 0) {
        if (strcasecmp(key, "BEGIN") != 0 || strcasecmp(value, "MISSION") != 0) return 0;
        // The last entry stays empty: it ends the list.
        if (s.misListCount >= kMisListEntries - 1) {
            ++s.misListDropped;
            // Further blocks are parsed into the last slot as scratch, so their lines are consumed
            // without touching a stored entry.
            s.misListOpen = kMisListEntries - 1;
        } else {
            s.misListOpen = s.misListCount;
        }
        s.misList[s.misListOpen] = MisListEntry{};
        return 0;
    }
    MisListEntry& m = s.misList[s.misListOpen];
    if (strcasecmp(key, "END") == 0) {
        // misListCount rises at END and not at BEGIN; a block in the scratch slot does not count
        // and is emptied again, which restores the end mark.
        if (s.misListOpen < kMisListEntries - 1) ++s.misListCount;
        m = s.misListOpen == kMisListEntries - 1 ? MisListEntry{} : m;
        s.misListOpen = -1;
    } else if (strcasecmp(key, "FILENAME") == 0) {
        str_Copy(m.fileName, sizeof m.fileName, value);
    } else if (strcasecmp(key, "CAMPAIGN") == 0) {
        m.campaign = util_ReadInt(value).value;
    } else if (strcasecmp(key, "MISSION") == 0) {
        m.mission = util_ReadInt(value).value;
    } else if (strcasecmp(key, "FLAGS") == 0) {
        // One line can carry several words, as in "FLAGS CHECKPOINT PLAY_BINK"; their bits add up
        // and unknown words are ignored.
        for (int32_t w = 1; w < line->count; ++w)
            for (const MtableFlagWord& f : kMtableFlagWords)
                if (strcasecmp(line->word[w], f.word) == 0) m.flags |= f.bits;
    } else if (strcasecmp(key, "PARAM1") == 0) {
        str_Copy(m.param, sizeof m.param, value);
    }
    return 0;
}

int32_t spmenu_ReadMisList(const char* path) {
    MissionTableState& s = mtable_State;
    std::memset(s.misList, 0, sizeof s.misList);
    s.misListCount = 0;
    s.misListDropped = 0;
    // The parser must start outside a block; any other value would make the first lines fill an
    // old entry.
    s.misListOpen = -1;
    util_ReadTextFile(path, spmenu_ParseMisList, kScrambleDefinitionSeed);
    s.misListOpen = -1;
    // A block without its file name ends the list where it stands.
    for (int32_t i = 0; i < s.misListCount; ++i) {
        if (!s.misList[i].fileName[0]) {
            // If the third of five blocks has no file name, the count becomes 2, the same place
            // where the loops over misList stop.
            s.misListCount = i;
            break;
        }
    }
    if (s.misListDropped)
        menu_Trace("%s: %d mission blocks beyond %d are dropped", path, s.misListDropped, kMisListEntries - 1);
    return s.misListCount;
}

// Loose missions go in first and so have first claim on the slots. The list is then walked once
// for each archive, so a mission held by two archives gets two entries.
int32_t spmenu_LoadMisList(uint32_t mask) {
    spmenu_ReleaseBanks();
    std::memset(mtable_State.missions, 0, sizeof mtable_State.missions);
    int32_t count = 0;
    mtableLoose(mask, &count);
    if (spmenu_ReadMisList("MisList.txt") == 0) return mtable_State.count = count;
    const bool cheat = mtableCheatProfile();
    for (int32_t slot = 0; slot < kFileArchiveSlots; ++slot) {
        PffArchive* archive = file_GetArchive(slot);
        if (!archive) continue;
        int32_t maxCampaign = -1;
        for (int32_t i = 0; i < kMisListEntries && mtable_State.misList[i].fileName[0]; ++i) {
            const MisListEntry& m = mtable_State.misList[i];
            // Raised before the archive is asked, so that the lock rule sees the same campaign
            // number whichever archive holds the mission.
            maxCampaign = std::max(maxCampaign, m.campaign);
            if (pff_Exists(m.fileName, archive)) mtableCampaignEntry(m, i, maxCampaign, archive, cheat, &count);
        }
    }
    return mtable_State.count = count;
}

int32_t spmenu_ScanMissions(uint32_t mask) {
    spmenu_ReleaseBanks();
    std::memset(mtable_State.missions, 0, sizeof mtable_State.missions);
    int32_t count = 0;
    // Shared by both scans: keeps a mission whose type has a bit of the mask and fills its name,
    // origin and texts. Loadout and limits stay zero here.
    auto take = [&](const char* name, const uint8_t* header, int32_t loose, bool bank) {
        if (!(mtableMissionType(header) & mask)) return;
        MissionEntry* e = mtableNextEntry(&count);
        if (!e) return;
        str_Copy(e->fileName, sizeof e->fileName, name);
        e->loose = loose;
        mtableFillTexts(*e, header, bank);
    };
    for (int32_t slot = 0; slot < kFileArchiveSlots; ++slot) {
        PffArchive* archive = file_GetArchive(slot);
        if (!archive || !archive->entries) continue;
        for (uint32_t i = 0; i < archive->header[2]; ++i) {
            char name[kPffNameSize + 1];
            str_Copy(name, sizeof name, archive->entries[i].name);
            const char* dot = std::strchr(name, '.');
            if (!dot || strcasecmp(dot, ".bms") != 0) continue;
            uint8_t header[kMissionHeaderSize];
            world_ReadMissionHeader(name, header);
            char bankName[sizeof name];
            str_Copy(bankName, sizeof bankName, name);
            util_SetExtension(bankName, sizeof bankName, "bin");
            take(name, header, 0, pff_Exists(bankName, archive) != 0);
        }
    }
    for (const std::string& name : mtableFolderFiles(".bms")) {
        uint8_t header[kMissionHeaderSize];
        world_ReadMissionHeaderFile(name.c_str(), header);
        char bankName[260];
        str_Copy(bankName, sizeof bankName, name.c_str());
        util_SetExtension(bankName, sizeof bankName, "bin");
        take(name.c_str(), header, 1, file_ExistsOnDisk(bankName) != 0);
    }
    return mtable_State.count = count;
}

// Checks the final mission of each campaign as the list reaches it. A list without a final mission
// passes, an empty list or no pilot gives 0.
int32_t spmenu_AllCampaignsDone() {
    PilotRecord* p = profile_State.current;
    if (mtableCheatProfile()) {
        p->campaignCompleted = 1;
        return 1;
    }
    if (mtable_State.misListCount == 0 || !p) return 0;
    int32_t maxCampaign = 1;
    for (int32_t i = 0; i < kMisListEntries && mtable_State.misList[i].fileName[0]; ++i) {
        const MisListEntry& m = mtable_State.misList[i];
        maxCampaign = std::max(maxCampaign, m.campaign);
        if (m.campaign != maxCampaign || !(m.flags & MIS_FINAL_MISSION)) continue;
        // Campaign 1 uses index 0, and campaigns outside 1 to 32 count as -1. With mission 8 as
        // the final one of campaign 2, highestMission[1] must be at least 8.
        const int32_t highest =
            m.campaign >= 1 && m.campaign <= 32 ? static_cast<int8_t>(p->highestMission[m.campaign - 1]) : -1;
        if (highest < m.mission) return 0;
    }
    return 1;
}

// Goes over every slot and not just the counted ones, and clears the pointers, so a second call
// does nothing. The briefing is cleared too because it may point into the freed bank.
void spmenu_ReleaseBanks() {
    for (MissionEntry& e : mtable_State.missions) {
        if (e.bank) mem_Free(e.bank);
        e.bank = nullptr;
        e.briefing = nullptr;
    }
}

// The title is set when a bank supplied one; otherwise the fallback name holds the header title or
// the bare file name. The text lives in the entry and changes when the table is rebuilt.
const char* spmenu_DisplayName(const MissionEntry* e) {
    if (!e) return "";
    return e->title[0] ? e->title : e->fallbackName;
}

const char* spmenu_Briefing(const MissionEntry* e) {
    if (!e) return "";
    // The header's own briefing comes first; the pointer, from the bank or the NO_BRIEFING text,
    // is used when that is empty. The result is not null.
    if (e->headerBriefing[0]) return e->headerBriefing;
    return e->briefing ? e->briefing : "";
}
