/*
 * Keeps the roster in one zeroed block: the header, then the entry array, then the text of every
 * entry, so a single free releases it all. Adding or releasing an entry flips its in-use byte and
 * rebuilds both linked lists, and the searches walk the in-use list afterwards. Text setters first
 * find the owning list, because the field sizes live in its header, while the other setters write
 * straight into the entry. The mute helpers at the end work on the bytes in client_State and need
 * no roster.
 */
#include "client/client_roster.h"

#include "client/client.h"
#include "client/client_send.h"
#include "platform/bytes.h"
#include "world/dcb.h"

#include <cstdlib>
#include <cstring>
#include <new>

ClrosterState clroster_State{};

void clroster_Reset() { client_RosterFree(); }

namespace {

// Overwrites the entry's links without unlinking it from an earlier list, so it fits only after
// both lists were emptied, as client_RosterRebuild does.
void clroster_Append(RosterList* list, RosterEntry* e) {
    e->owner = list;
    e->previous = list->last;
    e->next = nullptr;
    if (list->last) list->last->next = e;
    else list->first = e;
    list->last = e;
    ++list->count;
}

void clroster_SetText(char* field, int32_t size, const char* text) {
    if (!field || size < 1) return;
    str_Copy(field, size_t(size), text ? text : "");
}

// Leaves the slot, the in-use byte and the links alone; the caller sets the in-use byte and
// rebuilds the lists.
void clroster_Clear(Roster* list, RosterEntry* e) {
    e->side = e->timer = e->timerFlag = e->extra = 0;
    e->personIndex = 0;
    e->person = nullptr;
    e->ping = 0;
    clroster_SetText(e->name, list->nameSize, nullptr);
    clroster_SetText(e->second, list->secondSize, nullptr);
    clroster_SetText(e->id, list->thirdSize, nullptr);
}

// The list an entry belongs to (its header sits at the start of the block).
Roster* clroster_Of(RosterEntry* e) {
    // Only entries of the process-wide list are recognised. A null entry, or one of another list
    // from client_RosterCreate, gives null, and then release and the text setters do nothing.
    Roster* list = clroster_State.list;
    if (list && e >= list->entries && e < list->entries + list->count) return list;
    return nullptr;
}

}  // namespace

Roster* client_RosterCreate(int32_t n, int32_t nameSize, int32_t secondSize, int32_t thirdSize) {
    // 60 becomes 51 and -3 becomes 0; a list of 0 entries is still created.
    n = n < 0 ? 0 : n > kRosterMax ? kRosterMax : n;
    nameSize = nameSize < 1 ? 1 : nameSize;
    secondSize = secondSize < 1 ? 1 : secondSize;
    thirdSize = thirdSize < 1 ? 1 : thirdSize;
    const size_t strings = size_t(nameSize) + size_t(secondSize) + size_t(thirdSize);
    // The text comes last because characters need no alignment. With 51 entries and three 16-byte
    // fields it takes 48 * 51 = 2448 bytes.
    const size_t bytes = sizeof(Roster) + sizeof(RosterEntry) * size_t(n) + strings * size_t(n);
    auto* block = static_cast<uint8_t*>(std::calloc(1, bytes));
    if (!block) return nullptr;
    auto* list = reinterpret_cast<Roster*>(block);
    list->count = n;
    list->nameSize = nameSize, list->secondSize = secondSize, list->thirdSize = thirdSize;
    list->entries = reinterpret_cast<RosterEntry*>(block + sizeof(Roster));
    char* text = reinterpret_cast<char*>(block + sizeof(Roster) + sizeof(RosterEntry) * size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        RosterEntry& e = list->entries[i];
        // The slot number is written only here, so it must survive every later clear.
        e.slot = i;
        e.name = text, text += nameSize;
        e.second = text, text += secondSize;
        e.id = text, text += thirdSize;
    }
    client_RosterRebuild(list);
    return list;
}

int32_t client_RosterReset() {
    // Frees first, so every entry pointer taken from the old list is dead after this call, even
    // when the new allocation fails.
    client_RosterFree();
    clroster_State.list =
        client_RosterCreate(client_State.rosterSize, kRosterStringSize, kRosterStringSize, kRosterStringSize);
    return clroster_State.list ? 0 : -1;
}

void client_RosterFree() {
    std::free(clroster_State.list);
    clroster_State.list = nullptr;
}

Roster* client_Roster() { return clroster_State.list; }

RosterEntry* client_RosterGet(Roster* list, int32_t slot) {
    if (!list || slot < 0 || slot >= list->count) return nullptr;
    RosterEntry* e = &list->entries[slot];
    return e->inUse ? e : nullptr;
}

RosterEntry* client_RosterAdd(Roster* list, int32_t slot) {
    if (!list || slot < 0 || slot >= list->count) return nullptr;
    RosterEntry* e = &list->entries[slot];
    if (e->inUse) return e;
    clroster_Clear(list, e);
    e->inUse = 1;
    // Rebuilding instead of appending keeps slot order: with 2 and 5 in use, adding 3 gives 2, 3,
    // 5.
    client_RosterRebuild(list);
    return e;
}

void client_RosterRelease(RosterEntry* entry) {
    Roster* list = entry ? clroster_Of(entry) : nullptr;
    if (!list) return;
    clroster_Clear(list, entry);
    entry->inUse = 0;
    client_RosterRebuild(list);
}

RosterEntry* client_RosterFindByPerson(Roster* list, const DCB* person) {
    if (!list || !person) return nullptr;
    for (RosterEntry* e = list->inUse.first; e; e = e->next)
        if (e->person == person) return e;
    return nullptr;
}

RosterEntry* client_RosterFindByIndex(Roster* list, int32_t personIndex) {
    if (!list) return nullptr;
    // The lowest slot wins when two entries hold the same index.
    for (RosterEntry* e = list->inUse.first; e; e = e->next)
        if (e->personIndex == personIndex) return e;
    return nullptr;
}

void client_RosterSetName(RosterEntry* entry, const char* text) {
    if (Roster* list = clroster_Of(entry)) clroster_SetText(entry->name, list->nameSize, text);
}

void client_RosterSetSecond(RosterEntry* entry, const char* text) {
    if (Roster* list = clroster_Of(entry)) clroster_SetText(entry->second, list->secondSize, text);
}

void client_RosterSetId(RosterEntry* entry, const char* text) {
    if (Roster* list = clroster_Of(entry)) clroster_SetText(entry->id, list->thirdSize, text);
}

void client_RosterSetPerson(RosterEntry* entry, DCB* person) {
    if (entry) entry->person = person;
}

void client_RosterSetPersonIndex(RosterEntry* entry, int32_t index) {
    // Keeps the low eight bits, so -1 is stored as 255, the value for none.
    if (entry) entry->personIndex = static_cast<uint8_t>(index);
}

void client_RosterSetSide(RosterEntry* entry, int32_t side) {
    if (entry) entry->side = static_cast<uint8_t>(side);
}

void client_RosterSetTimer(RosterEntry* entry, int32_t timer, int32_t flag) {
    if (!entry) return;
    // 130 is stored as 2, since only seven bits are kept.
    entry->timer = static_cast<uint8_t>(timer & 0x7F);
    entry->timerFlag = static_cast<uint8_t>(flag);
}

void client_RosterSetPing(RosterEntry* entry, int32_t ping) {
    if (entry) entry->ping = ping;
}

void client_RosterSetExtra(RosterEntry* entry, int32_t extra) {
    if (entry) entry->extra = static_cast<uint8_t>(extra);
}

void client_RosterRebuild(Roster* list) {
    if (!list) return;
    list->inUse = RosterList{};
    list->free = RosterList{};
    for (int32_t i = 0; i < list->count; ++i) {
        RosterEntry* e = &list->entries[i];
        clroster_Append(e->inUse ? &list->inUse : &list->free, e);
    }
}

void client_RosterPersonArrived(DCB* person, int32_t personIndex) {
    // 255 is refused because it marks an entry without a person.
    if (!person || personIndex < 0 || personIndex >= 255) return;
    RosterEntry* e = client_RosterFindByIndex(clroster_State.list, personIndex);
    if (!e) return;
    e->person = person;
    if (e->name && e->name[0]) str_Copy(person->name, sizeof person->name, e->name);
}

// ---- Mute bytes ----------------------------------------------------------------------------

namespace {

int32_t clroster_MuteByte(const DCB* person) {
    if (!person || !(person->flags & DCB_PLAYER_SLOT) || person->owner_slot >= kClientMuteSlots) return 0;
    return client_State.mute[person->owner_slot];
}

}  // namespace

int32_t client_IsChatMuted(const DCB* person) { return clroster_MuteByte(person) & 1; }

// A byte of 2 mutes only the markers, 3 mutes both; client_SendMuteToggle flips the same bits.
int32_t client_IsMarkerMuted(const DCB* person) { return (clroster_MuteByte(person) >> 1) & 1; }

void client_ClearMute(const DCB* person) {
    if (person && (person->flags & DCB_PLAYER_SLOT) && person->owner_slot < kClientMuteSlots)
        client_State.mute[person->owner_slot] = 0;
}
