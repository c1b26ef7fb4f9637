#!/usr/bin/env bash
# Every command the README and the pages under docs/ show is run here as written, or skipped for a
# reason given below: the lines of their shell blocks (```sh) and the commands written inline in backquotes (a command split
# over two lines of text is one command). They run from a scratch folder that stands in for the
# checkout: its build/ holds this build's programs and sample data of its own, made as the first
# block makes it (build/tools/make_sample_data build/sample), so every path reads as in the
# README; headless, as the README says the program runs.
#
# Run: each command of a tool on the sample data (build/tools/... build/sample ...); it must end
# with status 0.
# Skipped:
#   ./setup ..., cmake ...      installing packages and building the tree, which this test runs
#                               inside; the ThreadSanitizer line is one too (a build of its own)
#   .ci/run ...                 CI, and with FUZZ_BUDGET=3600 the hour-long fuzz run
#   ctest ..., build/tests/...  the test suite, which this test is part of
#   ... build/bench/...         a benchmark: minutes pinned to one core (each bench program has a
#                               quick run of its own among the tests, bench.*)
#   build/tools/corrupt_sweep   the full corruption sweep: many minutes (its quick subset is the
#                               test reliability.corruptSweep)
#   tools/*.sh                  the include and globals checks, tests of their own
#   build/tools/NAME alone      a program named in the text, not a command
# Any other command fails the test, so that a command added to the README or a page is run or
# skipped on purpose.
#
# Usage: tests/readme_commands.sh README.md BUILD_DIR
set -uo pipefail
readme=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
pages=("$readme" "$(dirname "$readme")"/docs/*.md)
build=$(cd "$2" && pwd)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir "$root/build"
for entry in tools tests bench brannoch brannoch.map; do
  [ -e "$build/$entry" ] && ln -s "$build/$entry" "$root/build/$entry"
done
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
cd "$root" || exit 1
if ! build/tools/make_sample_data build/sample > make_sample_data.txt 2>&1; then
  echo "build/tools/make_sample_data build/sample failed:"; tail -n 20 make_sample_data.txt; exit 1
fi

# The commands of the README and the pages, one a line: shell-block lines, then inline spans whose first word (after
# any VAR=value) is a program path, ctest, cmake or taskset.
mapfile -t commands < <(perl -0777 -ne '
  my $text = $_;
  while ($text =~ /^```sh\n(.*?)^```/msg) { print "$_\n" for grep { /\S/ } split /\n/, $1; }
  $text =~ s/^```[^\n]*\n.*?^```//msg;
  while ($text =~ /`([^`]+)`/sg) {
    (my $c = $1) =~ s/\s*\n\s*/ /g;
    (my $rest = $c) =~ s/^(?:[A-Z_][A-Z0-9_]*=\S*\s+)*//;
    print "$c\n" if $rest =~ m{^(?:build/(?:tools|tests|bench)/|\./|\.ci/run\b|tools/\S+\.sh|ctest\s|cmake\s|taskset\s)};
  }' "${pages[@]}")

ran=0 skipped=0 failed=0
for c in "${commands[@]}"; do
  rest=$c
  while [[ $rest =~ ^[A-Z_][A-Z0-9_]*=[^[:space:]]*[[:space:]]+(.*)$ ]]; do rest=${BASH_REMATCH[1]}; done
  case $rest in
    build/tools/*" "*build/sample*)
      ran=$((ran + 1))
      echo "run: $c"
      if ! bash -c "$c" > out.txt 2>&1; then
        failed=$((failed + 1))
        echo "FAILED: $c"; tail -n 20 out.txt
      fi ;;
    ./setup*|cmake" "*|.ci/run*|ctest" "*|build/tests/*|*build/bench/*|tools/*.sh|build/tools/corrupt_sweep" "*) skipped=$((skipped + 1)); echo "skipped: $c" ;;
    build/tools/*)
      if [[ $rest == *" "* ]]; then failed=$((failed + 1)); echo "neither run nor skipped: $c"; else skipped=$((skipped + 1)); echo "skipped: $c"; fi ;;
    *) failed=$((failed + 1)); echo "neither run nor skipped: $c" ;;
  esac
done
echo "README and docs commands: $ran run, $skipped skipped, $failed failed"
[ "$ran" -gt 0 ] && [ "$failed" -eq 0 ]
