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
#   < ai < multiplayer, mission < hud < frontend              the game
#   < program                                                 on top (the game may use only its
#                                                             loop runner, program/loop.h, to name
#                                                             the next loop state)
#
# The game's order is the one its includes mostly follow already: terrain data and queries serve
# everything; particles need only the world's records; weapons act on the world's objects; people
# hold weapons; drawing reads them all. The subsystems built last (AI, multiplayer, mission flow,
# HUD, menus) sit above what they drive. A lower folder reaches a higher one through a hook record
# the higher one installs, as the foundation reaches the game.
#
# A header named *_local.h is private to its folder: no other folder includes it.
#
# Inside code/multiplayer/ the client (client*) and the server (server*) stay apart: a client file
# includes no server header and a server file no client header. Both use the shared headers below
# them (wire formats, shared records, the host's link to its own client); this rule has no list.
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
# Usage: tools/check_layers.sh [source root]   (default: the tree this script lives in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root/code" ] || { echo "check_layers: no code/ under $root" >&2; exit 2; }
allow=$root/tools/check_layers.allow
fixed=$root/tools/check_layers.fixed

files=$(find "$root/code" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.inc' \) | sort)
bad=0
# shellcheck disable=SC2086  # file names under code/ hold no blanks
[ -z "$files" ] || awk -v root="$root/" -v allow="$allow" -v fixed="$fixed" '
BEGIN {
  n = split("platform engine gfx,net terrain particles world weapons character render ai multiplayer,mission hud frontend program", ranks, " ")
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
  if (sub_ == "multiplayer" && dep == "multiplayer") {
    base = part[n]; hdr = inc; sub(/^multiplayer\//, "", hdr)
    if (base ~ /^client/ && hdr ~ /^server/) report("a client file may not include the server header \"" inc "\"")
    if (base ~ /^server/ && hdr ~ /^client/) report("a server file may not include the client header \"" inc "\"")
  }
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

# The same step checks that a module's record is written only by its own folder.
"$(dirname "$0")/check_records.sh" "$root" || bad=1
exit $bad
