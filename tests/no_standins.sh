#!/usr/bin/env bash
# No file under the named code folders stands in for another subsystem: no file name holds
# "standin" or "placeholder", and no source calls itself a stand-in or a placeholder kept until
# something exists. Prints each offender and exits 1; 0 when the folders are clean.
# With --pending first, comments that put work off are offenders too: "until ... exist(s)",
# "for now", "later work", "not built yet".
# Usage: tests/no_standins.sh [--pending] <source root> <folder under code/>...
set -uo pipefail
pending=0
if [ "${1:-}" = "--pending" ]; then
  pending=1
  shift
fi
root=$1
shift
fail=0
for sub in "$@"; do
  dir=$root/code/$sub
  [ -d "$dir" ] || { echo "no_standins: no folder $dir"; fail=1; continue; }
  names=$(find "$dir" -type f \( -iname '*standin*' -o -iname '*placeholder*' \))
  [ -z "$names" ] || { echo "stand-in files:"; echo "$names"; fail=1; }
  words=$(grep -rnE '[Ss]tand-ins?\b|_standin\b|\((Placeholder|Stand-in) until' "$dir")
  [ -z "$words" ] || { echo "stand-in wording:"; echo "$words"; fail=1; }
  if [ $pending = 1 ]; then
    later=$(grep -rnE '(//|/\*).*(\buntil\b[^.;]*\bexists?\b|\b[Ff]or now\b|\b[Ll]ater work\b|\bnot built yet\b)' "$dir")
    [ -z "$later" ] || { echo "work put off:"; echo "$later"; fail=1; }
  fi
done
exit $fail
