// The game types a hosted game runs, numbered as the session, the score rules and the game-type
// words ("DM", "TDM", "COOP", "TKOTH", "KOTH", "SD", "AD", "CTF", "FB", "FM") number them, and the
// sets of them the rules tell apart. Game types travel as plain int32_t values (settings, session
// words, messages); the predicates take any value and answer false or true for unknown ones as
// their comparisons say.
#pragma once

#include <cstdint>

enum : int32_t {
    GAMETYPE_DEATHMATCH = 0,
    GAMETYPE_TEAM_DEATHMATCH = 1,
    GAMETYPE_COOP = 2,
    GAMETYPE_TEAM_KING_OF_THE_HILL = 3,
    GAMETYPE_KING_OF_THE_HILL = 4,
    GAMETYPE_SEARCH_AND_DESTROY = 5,
    GAMETYPE_ATTACK_AND_DEFEND = 6,
    GAMETYPE_CAPTURE_THE_FLAG = 7,
    GAMETYPE_FLAGBALL = 8,
    GAMETYPE_FLAGMATCH = 9,
};

// Every player for himself: deathmatch, king of the hill and flagmatch.
constexpr bool gametype_IsFreeForAll(int32_t type) {
    return type == GAMETYPE_DEATHMATCH || type == GAMETYPE_KING_OF_THE_HILL || type == GAMETYPE_FLAGMATCH;
}

// Players are grouped by side: every type but the free-for-all ones (co-operative included).
constexpr bool gametype_HasTeams(int32_t type) { return !gametype_IsFreeForAll(type); }

// Teams play against each other: team deathmatch, team king of the hill, search and destroy,
// attack and defend, capture the flag and flagball (co-operative is not one).
constexpr bool gametype_IsTeamVersus(int32_t type) {
    return type == GAMETYPE_TEAM_DEATHMATCH || type == GAMETYPE_TEAM_KING_OF_THE_HILL ||
           type == GAMETYPE_SEARCH_AND_DESTROY || type == GAMETYPE_ATTACK_AND_DEFEND ||
           type == GAMETYPE_CAPTURE_THE_FLAG || type == GAMETYPE_FLAGBALL;
}

// The flag games whose people carry a flag or ball to a base: capture the flag and flagball.
constexpr bool gametype_HasFlagBases(int32_t type) {
    return type == GAMETYPE_CAPTURE_THE_FLAG || type == GAMETYPE_FLAGBALL;
}
