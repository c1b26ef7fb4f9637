#!/usr/bin/env bash
# The format check: every C++ file the project tracks is as clang-format leaves it under the tree's
# .clang-format, so a change keeps the style on every line it touches. Prints the files that differ
# (and how, with --diff) and exits 1; exits 0 on a clean tree.
#
# Usage: tools/check_format.sh [--diff]    (format a file in place: clang-format -i FILE)
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed (./setup)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- 'code/*' 'tests/*' 'tools/*' 'bench/*' 'fuzz/*' | grep -E '\.(cpp|h|c)$')
# One clang-format process checks many files (its start-up costs more than most files); each
# difference is a "file:line:col: ..." warning on standard error.
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P"$(nproc)" -n 64 clang-format --style=file --dry-run 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*clang-format-violations.*/\1/p' | sort -u)
[ -z "$bad" ] && exit 0
echo "Not as clang-format leaves them (run clang-format -i on each):"
sed 's/^/  /' <<<"$bad"
if [ "${1:-}" = "--diff" ]; then
  while read -r f; do clang-format --style=file "$f" | diff -u "$f" - || true; done <<<"$bad"
fi
exit 1
