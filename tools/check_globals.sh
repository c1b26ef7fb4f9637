#!/usr/bin/env bash
# The globals check: a module's mutable state is one record (`file_State`, `env_State`) with a reset,
# so no library under code/ may define another writable variable with external linkage. It reads the
# built libraries' symbol tables, which see exactly what the linker sees: a const table is read-only
# data and does not count, nor does anything `static` or in an anonymous namespace. It first brings
# those libraries up to date, so a build folder older than the tree cannot pass or fail in its place.
#
# Allowed are the module records (a variable whose name ends in `_State`) and what
# tools/check_globals.allow lists, one "library symbol" a line: the variables that predate the rule.
# That list may only shrink: a line whose variable is gone fails the check until the line goes too.
# Prints each offending variable and exits 1; prints the counts and exits 0 on a clean build.
#
# Usage: tools/check_globals.sh [build folder]   (default: build beside this script's tree)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
allow=$root/tools/check_globals.allow
[ -d "$build" ] || { echo "check_globals: no build folder $build" >&2; exit 2; }
libraries=()
for dir in "$root"/code/*/; do libraries+=("$(basename "$dir")"); done
if ! log=$(cmake --build "$build" --target "${libraries[@]}" 2>&1); then
  echo "$log" >&2
  echo "check_globals: the code/ libraries in $build do not build" >&2
  exit 2
fi

# Every writable variable with external linkage that a code/ library defines, as "library symbol".
# nm's kinds: B/D/G/S initialised or zeroed data, V a weak object, u a unique global (an inline
# variable). Left out: what the compiler makes (vtables, type names and infos, guard variables,
# function-local statics of inline functions), the personality routine's reference and what the
# standard library's headers define (clang emits `std::piecewise_construct` as a weak object).
# Also left out is what sits in a .data.rel.ro section: const data that holds addresses (a const
# table of function pointers, a const reference), which nm calls D because the loader writes the
# addresses in before it makes the section read-only.
exported() {
  local lib sub
  for lib in "$build"/lib*.a; do
    sub=$(basename "$lib" .a); sub=${sub#lib}
    [ -d "$root/code/$sub" ] || continue
    nm --defined-only "$lib" 2>/dev/null |
      awk -v sub_="$sub" '$2 ~ /^[BDGSVu]$/ && $3 !~ /^(_ZTV|_ZTI|_ZTS|_ZTT|_ZGV|_ZZ|_ZTH|_ZTW|DW\.ref\.|__)/ { print sub_, $3 }' |
      grep -vxFf <(objdump -t "$lib" 2>/dev/null | awk -v sub_="$sub" 'NF >= 4 && $(NF-2) ~ /^\.data\.rel\.ro/ { print sub_, $NF }') || true
  done | c++filt | awk '$2 !~ /^(std|__gnu_cxx|__cxxabiv1)::/' | sort -u
}

found=$(exported)
[ -n "$found" ] || { echo "check_globals: no code/ library in $build (build first)" >&2; exit 2; }
records=$(awk '$2 ~ /^[a-z][a-z0-9]*_State$/' <<<"$found")
others=$(awk '$2 !~ /^[a-z][a-z0-9]*_State$/' <<<"$found")
listed=$( [ -f "$allow" ] && grep -v '^[[:space:]]*\(#\|$\)' "$allow" | awk '{ print $1, $2 }' | sort -u || true)

bad=0
new=$(comm -23 <(printf '%s\n' "$others" | sed '/^$/d') <(printf '%s\n' "$listed" | sed '/^$/d'))
stale=$(comm -13 <(printf '%s\n' "$others" | sed '/^$/d') <(printf '%s\n' "$listed" | sed '/^$/d'))
if [ -n "$new" ]; then
  echo "Writable variables with external linkage outside a module record (put them in the module's"
  echo "record, make them const, or give them internal linkage):"
  sed 's/^/  /' <<<"$new"
  bad=1
fi
if [ -n "$stale" ]; then
  echo "tools/check_globals.allow lists variables that are gone; remove these lines:"
  sed 's/^/  /' <<<"$stale"
  bad=1
fi
count() { sed '/^$/d' <<<"$1" | wc -l; }
echo "check_globals: $(count "$records") module records, $(count "$others") other exported variables" \
     "($(count "$listed") on the allow-list)"
exit $bad
