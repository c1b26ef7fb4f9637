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
bad=$(printf '%s\0' "${files[@]}" |
  xargs -0 -P"$(nproc)" -n 16 sh -c 'for f; do clang-format --style=file "$f" | cmp -s - "$f" || echo "$f"; done' sh |
  sort)
[ -z "$bad" ] && exit 0
echo "Not as clang-format leaves them (run clang-format -i on each):"
sed 's/^/  /' <<<"$bad"
if [ "${1:-}" = "--diff" ]; then
  while read -r f; do clang-format --style=file "$f" | diff -u "$f" - || true; done <<<"$bad"
fi
exit 1
