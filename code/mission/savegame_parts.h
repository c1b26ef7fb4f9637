// The saved game's player sections: the local player's record (entry 3), its weapon block (entry
// 35) and the rounds with a think function (entry 6), each built into bytes, checked against the
// running mission before anything is restored, and restored. Objects are 1-based indices in the
// whole object block, weapon slots slot numbers (category x 25 + rank), definitions statistic ids.
#pragma once

#include <cstdint>
#include <vector>

// Player record, SAVE_PLAYER_BYTES, with the local gunship's words and slots when the player flies it.
void savePlayerRecordBytes(uint8_t* out);
bool saveCheckPlayerRecord(const uint8_t* in, const char** why);
void saveRestorePlayerRecord(const uint8_t* in);

// Weapon block: 250 slots of SAVE_SLOT_BYTES.
void saveWeaponBlockBytes(uint8_t* out);
bool saveCheckWeaponBlock(const uint8_t* in, const char** why);
// Restores the slots, then the player's weapon in hand: the slot of the weapon with `statId` (the
// header's), none when the block holds no such weapon or `statId` is 0; a player flying the local
// gunship whose saved record (`playerRecord`) keeps the gunship's part holds the gunship's weapon
// slot, restored with that record, when the record says it was in hand.
void saveRestoreWeaponBlock(const uint8_t* in, uint32_t statId, const uint8_t* playerRecord);

// Rounds: one SAVE_ROUND_BYTES record for each round in flight that flies itself; the count.
uint32_t saveRoundRecords(std::vector<uint8_t>* out);
bool saveCheckRoundRecords(const uint8_t* in, uint32_t count, const char** why);
// Fires each record's round again (a shooter that no longer exists fires nothing); the number fired.
int32_t saveRestoreRoundRecords(const uint8_t* in, uint32_t count);
