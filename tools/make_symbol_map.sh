#!/bin/sh
# Writes the symbol map of a program in the form the crash report's stack walk reads:
#   the module name on a line of its own, an "Address" heading, then one line per code symbol
#   " 0001:<address> "<name>" <address> f <module>"
# Addresses are the symbols' offsets in the program image (hexadecimal).
# Usage: make_symbol_map.sh <program> <output map>
set -eu
program=$1
out=$2
module=$(basename "$program")
tmp="$out.tmp.$$"
{
  printf ' %s\n\n' "$module"
  printf '  Address         Publics by Value              Rva+Base     Lib:Object\n\n'
  nm -C --defined-only -n "$program" | awk -v module="$module" '
    $2 ~ /^[tTwW]$/ {
      addr = $1; name = $0
      sub(/^[0-9a-fA-F]+ [a-zA-Z] /, "", name)
      gsub(/"/, "", name)
      printf " 0001:%s       \"%s\"       %s f   %s\n", addr, name, addr, module
    }'
} > "$tmp"
mv "$tmp" "$out"
