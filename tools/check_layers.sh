#!/usr/bin/env bash
# The include check: every `#include "x/..."` under code/ obeys the layers, and no file outside
# code/platform/ includes the system libraries only the platform layer may use. Prints each
# offending file:line and exits 1 when there is one; 0 when the tree is clean.
#
# A folder may include only itself and the folders ranked below it; folders on one rank do not
# include each other.
#
#   platform < engine < gfx, net                              the foundation
#   < terrain < particles < world < weapons < character < render
#   < ai < wire < server < client, mission < hud < frontend   the game
#   < program                                                 on top (the game may use only its
#                                                             program/loop.h, to name the running
#                                                             mission, mission_GameLoop, as the
#                                                             next loop state)
#
# The game's order is the one its includes mostly follow already: terrain data and queries serve
# everything; particles need only the world's records; weapons act on the world's objects; people
# hold weapons; drawing reads them all. The subsystems built last (AI, the networked game, mission
# flow, HUD, menus) sit above what they drive. A lower folder reaches a higher one through a hook
# record the higher one installs, as the foundation reaches the game.
#
# A header named *_local.h is private to its folder: no other folder includes it.
#
# The networked game is three folders: the wire (the message lists and layouts, and what both ends
# read of them) beneath the server (the hosting end) beneath the client (the player's end). On a
# host the client hands its shots to, and reads the player records of, the server of its own
# process; the server includes no client header and reaches its own client only through the record
# the client fills (server/host_link.h).
# The pairs of these folders that still include each other, and why:
#   world <-> server      the spawn places, the host's door and the class table's state codecs (the
#                         flags, the crush and the scenery's notices go as world events instead)
#   world <-> client      a pure client's door reports its state; the class table names the
#                         gunship's state codec (client/gunship_net.h)
#   weapons <-> server    reloads on the host's player records (the hits, medics and pickups go as
#                         world events)
#   weapons <-> client    a shot and a reload go out through the client (client_FireRound)
#   character <-> server  a dropped weapon reads the host's player record (server_PlayerBlock)
#   character <-> client  the player's jump, object events and weapon drops (client/playernet.h)
#
# The other game folders that still include each other, and why (each call is listed with its
# reason in tools/check_layers.uses):
#   terrain <-> particles  the rotor downwash's dust is a particle effect it moves in its tick
#   terrain <-> world      the environment's quake shakes the world's free items between noise steps
#   terrain <-> character  a recording's capture raises the terrain detail
#   terrain <-> render     the terrain's cull and queries call the terrain drawing (tiles, scorches)
#   particles <-> world    effects follow their owner objects (world/dcb.h) and the buildings' volumes
#   particles <-> render   effects are culled by the scene's visibility cells
#   world <-> weapons      the world's objects fire, trace, blast and man guns with the weapons' steps
#   world <-> character    the world's objects pose and draw people with the person's own code
#   world <-> render       an object's deletion clears its drawn shadow and scars; the object drawing reads the pass
#   world <-> ai           objects carry AI brains, vehicle blocks and seats, freed with them
#   world <-> mission      the mission image's events and the cinematic camera
#   world <-> hud          an object's deletion clears the HUD's pointer to it
#   weapons <-> character  the weapons act on the player's record, keys and view
#   weapons <-> render     impacts scar objects and break windows
#   weapons <-> ai         emplaced guns take seats through the AI's seat rules; a hellfire knows its gunship
#   weapons <-> mission    an emplaced gun yields to a cinematic camera
#   weapons <-> hud        hits, missiles and weapon pictures show on the HUD
#   character <-> render   the player's weapon and body are drawn and shadowed in its steps
#   character <-> ai       a person's think calls the AI person's decide and path in its place
#   character <-> mission  the system commands pause, exit and switch the map through the mission
#   character <-> hud      the player's damage flash shows its direction on the HUD
#   character <-> frontend the escape command opens the in-game menu; the console writes the key map
#   render <-> mission     the map's finish and clear steps load and unload the mission script
#   mission <-> frontend   the mission's end names the after-mission menu as the next loop state
#
# The includes against the order that predate it are listed in tools/check_layers.allow, one
# "file: include" a line. That list may only shrink: a line that no longer names an include against
# the order fails the check until it goes too.
#
# tools/check_layers.fixed lists apart the upward calls that the game's fixed order itself makes: a
# step of a lower folder's module that calls, by name and in its place, a step of a higher one (the
# world tick calling the HUD's step, a person's think calling its AI). Each line is "file: include",
# then "  # " and the call it makes. It obeys the same rules: only shrinks, no stale line.
#
# Then it runs tools/check_records.sh on the same tree: a module's record is written only by the
# folder that defines it, with no exceptions. Its sibling tools/check_settings.sh (run by CI beside
# it) checks that a record field that code reads or a test sets is written by some code.
#
# Given a build folder as well, it then checks the names beneath the includes, which the include
# check cannot see: a header declares only what its own folder or a folder below it defines. It
# reads the built libraries' symbol tables (functions and data, not the weak copies of inline code)
# and fails on a header that names something defined only in a higher-ranked folder's library: such
# a name links only because the program links everything, and the layers say the opposite of what
# the code does. The cases that predate the step are listed in tools/check_layers.names, one
# "header: name" a line, then "  # " and why it stays; that list too may only shrink. It also counts
# the names each library uses that only a higher-ranked library defines: each such use is listed in
# tools/check_layers.uses, one "library: name" a line, then "  # " and why it stays (most are a step
# of a lower folder that calls a step of a higher one in its fixed place). A use not listed fails, and
# so does a line whose use is gone: that list too may only shrink.
#
# Usage: tools/check_layers.sh [source root] [build folder]   (default: the tree this script lives
# in; no name step without a build folder)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
build=${2:-}
ranks="platform engine gfx,net terrain particles world weapons character render ai wire server client,mission hud frontend program"
[ -d "$root/code" ] || { echo "check_layers: no code/ under $root" >&2; exit 2; }
allow=$root/tools/check_layers.allow
fixed=$root/tools/check_layers.fixed

files=$(find "$root/code" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.inc' \) | sort)
bad=0
# shellcheck disable=SC2086  # file names under code/ hold no blanks
[ -z "$files" ] || awk -v root="$root/" -v allow="$allow" -v fixed="$fixed" -v ranklist="$ranks" '
BEGIN {
  n = split(ranklist, ranks, " ")
  for (i = 1; i <= n; ++i) { m = split(ranks[i], names, ","); for (j = 1; j <= m; ++j) rank_[names[j]] = i }
  game = rank_["terrain"]
  while ((getline line < allow) > 0) {
    if (line ~ /^[ \t]*(#|$)/) continue
    allowed[line] = 1; listed[line] = "tools/check_layers.allow"
  }
  while ((getline line < fixed) > 0) {
    if (line ~ /^[ \t]*(#|$)/) continue
    sub(/[ \t]+#.*$/, "", line)
    if (line in allowed) { printf "tools/check_layers.fixed: \"%s\" is in tools/check_layers.allow too: keep one\n", line; twice = 1 }
    allowed[line] = 1; listed[line] = "tools/check_layers.fixed"
  }
}
function rank(s) { return (s in rank_) ? rank_[s] : -1 }
function report(msg) { printf "%s:%d: %s\n", rel, FNR, msg; bad = 1 }
FNR == 1 {
  rel = substr(FILENAME, length(root) + 1)
  n = split(rel, part, "/")
  sub_ = (n >= 3) ? part[2] : ""
  if (sub_ != "" && rank(sub_) < 0) report("code/" sub_ "/ belongs to no layer (add it to tools/check_layers.sh)")
}
/^[ \t]*#[ \t]*include[ \t]*"[a-z_0-9]+\// {
  inc = $0; sub(/^[^"]*"/, "", inc); sub(/".*$/, "", inc)
  dep = inc; sub(/\/.*$/, "", dep)
  if (dep == sub_ || sub_ == "") next
  # The *_local.h headers of a folder are its own: another folder uses what the folder makes public.
  if (inc ~ /_local\.h$/) { report("code/" sub_ "/ may not include \"" inc "\", which is private to code/" dep "/"); next }
  r = rank(sub_); d = rank(dep)
  if (d < 0 || r < 0) next  # not one of ours (a header beside the file, tools/lib)
  if (d < r) next
  if (r >= game && inc == "program/loop.h") next
  key = rel ": " inc
  if (r >= game && d >= game && (key in allowed)) { used[key] = 1; next }
  report("code/" sub_ "/ may not include \"" inc "\"")
  next
}
/^[ \t]*#[ \t]*include[ \t]*[<"](SDL|GL\/|EGL\/|KHR\/|sys\/socket\.h|netinet\/|arpa\/|netdb\.h|ft2build\.h|freetype\/|fontconfig\/|png\.h|jpeglib\.h)/ {
  if (sub_ != "platform") report("only code/platform/ may include " $0)
}
END {
  for (key in allowed) if (!(key in used)) {
    printf "%s: \"%s\" is no longer an include against the order: remove the line\n", listed[key], key
    bad = 1
  }
  exit bad || twice
}
' $files || bad=1

# The name step: "folder name" for what each code/ library defines (T text, D data, B zeroed data,
# R read-only data; demangled, parameters cut off, only plain names) and for what it uses (U).
if [ -n "$build" ]; then
  [ -d "$build" ] || { echo "check_layers: no build folder $build" >&2; exit 2; }
  names=$root/tools/check_layers.names
  uses=$root/tools/check_layers.uses
  symbols() {  # kinds
    local lib sub
    for lib in "$build"/lib*.a; do
      sub=$(basename "$lib" .a); sub=${sub#lib}
      [ -d "$root/code/$sub" ] || continue
      nm -C "$lib" 2>/dev/null | awk -v s="$sub" -v kinds="$1" '
        NF >= 2 { k = (NF == 2 || length($1) == 1) ? $1 : $2
                  if (index(kinds, k) == 0) next
                  line = $0; sub(/^[0-9a-f]* *[A-Za-z] /, "", line); sub(/^ *[A-Za-z] /, "", line)
                  sub(/\[abi:[a-z0-9]+\]/, "", line); sub(/\(.*$/, "", line)
                  if (line ~ /^[A-Za-z_][A-Za-z0-9_]*$/) print s, line }'
    done | sort -u
  }
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  symbols TDBR > "$tmp/defined"
  symbols U > "$tmp/used"
  [ -s "$tmp/defined" ] || { echo "check_layers: no code/ library in $build (build first)" >&2; exit 2; }
  headers=$(find "$root/code" -type f -name '*.h' | sort)
  # shellcheck disable=SC2086  # file names under code/ hold no blanks
  awk -v root="$root/" -v names="$names" -v usesList="$uses" -v ranklist="$ranks" -v defs="$tmp/defined" -v uses="$tmp/used" '
  BEGIN {
    n = split(ranklist, ranks, " ")
    for (i = 1; i <= n; ++i) { m = split(ranks[i], f, ","); for (j = 1; j <= m; ++j) rank_[f[j]] = i }
    while ((getline line < defs) > 0) {
      split(line, p, " "); if (!(p[2] in definer) || rank_[p[1]] < rank_[definer[p[2]]]) definer[p[2]] = p[1]
    }
    while ((getline line < usesList) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      if (line !~ /^[a-z]+: [A-Za-z_][A-Za-z0-9_]*  # ./) {
        printf "tools/check_layers.uses: \"%s\" is not \"library: name  # reason\"\n", line; bad = 1; continue
      }
      sub(/  #.*$/, "", line); upListed[line] = 1
    }
    while ((getline line < uses) > 0) {
      split(line, p, " ")
      if ((p[2] in definer) && rank_[definer[p[2]]] > rank_[p[1]]) {
        ++upward[p[1]]; ++upwardAll
        key = p[1] ": " p[2]
        if (key in upListed) { upUsed[key] = 1; continue }
        printf "code/%s/ uses %s, defined only in code/%s/ above it (call it from above, or list it with its reason in tools/check_layers.uses)\n", p[1], p[2], definer[p[2]]
        bad = 1
      }
    }
    for (key in upListed) if (!(key in upUsed)) {
      printf "tools/check_layers.uses: \"%s\" is no longer a use below its definition: remove the line\n", key
      bad = 1
    }
    while ((getline line < names) > 0) {
      if (line ~ /^[ \t]*(#|$)/) continue
      sub(/[ \t]+#.*$/, "", line); listed[line] = 1
    }
  }
  FNR == 1 { rel = substr(FILENAME, length(root) + 1); split(rel, part, "/"); here = rank_[part[2]]; delete seen }
  {
    line = $0; sub(/\/\/.*$/, "", line)
    while (match(line, /[A-Za-z_][A-Za-z0-9_]*/)) {
      w = substr(line, RSTART, RLENGTH); line = substr(line, RSTART + RLENGTH)
      if (!(w in definer) || (w in seen) || w !~ /_/) continue
      seen[w] = 1
      if (rank_[definer[w]] <= here) continue
      key = rel ": " w
      if (key in listed) { usedLine[key] = 1; continue }
      printf "%s:%d: declares %s, defined only in code/%s/ above it (declare it there)\n", rel, FNR, w, definer[w]
      bad = 1
    }
  }
  END {
    for (key in listed) if (!(key in usedLine)) {
      printf "tools/check_layers.names: \"%s\" no longer names a header above its definition: remove the line\n", key
      bad = 1
    }
    out = ""
    for (s in upward) out = out " " s " " upward[s]
    printf "check_layers: %d names used below the library that defines them:%s\n", upwardAll, out
    exit bad
  }' $headers || bad=1
fi

# The same step checks that a module's record is written only by its own folder.
"$(dirname "$0")/check_records.sh" "$root" || bad=1
exit $bad
