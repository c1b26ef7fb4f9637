#!/usr/bin/env bash
# No file under the named code folders stands in for another subsystem: no file name holds
# "standin" or "placeholder", and no source calls itself a stand-in or a placeholder kept until
# something exists. Prints each offender and exits 1; 0 when the folders are clean.
# Usage: tests/no_standins.sh <source root> <folder under code/>...
set -uo pipefail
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
done
exit $fail
