// The two lobby keys: 21 letters "a".."j" each, with which the lobby pages write the server address,
// port and join key of a lobby game as letters (a letter minus its key letter is the digit). They
// scramble, they do not protect: anyone holding a page can read the values back. They are the
// starting values of the browser's settings and must match the lobby pages the program is used with.
#pragma once

constexpr char kLobbyKeyAddress[] = "cfbjaideghbjcfadhegib";
constexpr char kLobbyKeyJoin[] = "hdajbgcfeiajdhbgcefja";
static_assert(sizeof kLobbyKeyAddress == 22 && sizeof kLobbyKeyJoin == 22);
