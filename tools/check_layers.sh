#!/usr/bin/env bash
# The include check: every `#include "x/..."` under code/ obeys the layers, and no file outside
# code/platform/ includes the system libraries only the platform layer may use. Prints each
# offending file:line and exits 1 when there is one; 0 when the tree is clean.
#
#   platform < engine < gfx, net                (gfx and net do not include each other)
#   < render particles world character weapons multiplayer mission ai hud frontend  (mutual)
#   < program                                   (on top; the game may use only its loop runner,
#                                                program/loop.h, to name the next loop state)
#
# Usage: tools/check_layers.sh [source root]   (default: the tree this script lives in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root/code" ] || { echo "check_layers: no code/ under $root" >&2; exit 2; }

files=$(find "$root/code" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' \) | sort)
[ -n "$files" ] || exit 0
# shellcheck disable=SC2086  # file names under code/ hold no blanks
awk -v root="$root/" '
function rank(s) {
  if (s == "platform") return 0
  if (s == "engine") return 1
  if (s == "gfx" || s == "net") return 2
  if (s ~ /^(terrain|render|particles|world|character|weapons|multiplayer|mission|ai|hud|frontend)$/) return 3
  if (s == "program") return 4
  return -1
}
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
  r = rank(sub_); d = rank(dep)
  if (d < 0) next  # not one of ours (a header beside the file, tools/lib)
  if (r == 3 && inc == "program/loop.h") next
  if (r == 3 && d == 3) next
  if (d < r && !(r == 2 && d == 2)) next
  report("code/" sub_ "/ may not include \"" inc "\"")
  next
}
/^[ \t]*#[ \t]*include[ \t]*[<"](SDL|GL\/|EGL\/|KHR\/|sys\/socket\.h|netinet\/|arpa\/|netdb\.h|ft2build\.h|freetype\/|fontconfig\/|png\.h|jpeglib\.h)/ {
  if (sub_ != "platform") report("only code/platform/ may include " $0)
}
END { exit bad }
' $files
