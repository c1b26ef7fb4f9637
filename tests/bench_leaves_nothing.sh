#!/usr/bin/env bash
# One bench program run once through (each benchmark for a moment, to its fixed iteration count
# where it has one, in one repetition at its smallest size: BRANNOCH_BENCH_SMOKE, bench/smoke.h)
# with the temporary folder and the working folder pointed at empty folders of its own: it must end
# well and leave both empty, as every bench works in a scratch folder of its own (the program's logs
# land there too) and removes it. Further arguments go to the bench (say
# --benchmark_repetitions=2: a bench must survive running its benchmarks again in one process).
#
# Usage: tests/bench_leaves_nothing.sh BENCH_PROGRAM [BENCH_ARGUMENT...]
set -uo pipefail
bench=$1
shift
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/tmp" "$root/work"
cd "$root/work" || exit 1
if ! BRANNOCH_BENCH_SMOKE=1 TMPDIR=$root/tmp SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$bench" \
    --benchmark_min_time=0.001 "$@" > "$root/out.txt" 2>&1; then
  echo "$(basename "$bench") failed:"
  tail -n 30 "$root/out.txt"
  exit 1
fi
if [ -n "$(ls -A "$root/tmp")" ]; then
  echo "$(basename "$bench") left in the temporary folder:"
  (cd "$root/tmp" && find . -mindepth 1 | sort)
  exit 1
fi
if [ -n "$(ls -A "$root/work")" ]; then
  echo "$(basename "$bench") left in the working folder:"
  (cd "$root/work" && find . -mindepth 1 | sort)
  exit 1
fi
