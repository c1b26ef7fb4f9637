#!/usr/bin/env bash
# The record check: a module's record (`xxx_State`) is written only by the folder that defines it;
# another folder asks the owner through a function named for what it means (mission_SetPaused).
# Prints each offending file:line with the record and its folder and exits 1 when there is one; 0
# when the tree is clean.
#
# A record's folder is the one whose .cpp defines it at file scope ("MissionState mission_State;").
# A write is what the source spells as one: an assignment or compound assignment to the record or
# any member, element or pointee of it (`mission_State.cinematic = 1`, `hud_State.marks[i].x += d`),
# ++ or -- on one, a copy or fill into one (memcpy, memset, memmove, strcpy, strncpy, snprintf,
# str_Copy), and a non-const reference or pointer bound to one (`CmdActState& a = cmdact_State;`,
# `Canvas2D* s = &draw2d_State.screen;`, `for (auto& m : hud_State.marks)`), through which it would
# be written. Lines that start as comments are skipped. There are no exceptions.
#
# Usage: tools/check_records.sh [source root]   (default: the tree this script lives in)
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root/code" ] || { echo "check_records: no code/ under $root" >&2; exit 2; }
cd "$root"

# "record folder" for every record a folder's .cpp defines.
owners=$(for dir in code/*/; do
  sub=$(basename "$dir")
  find "$dir" -maxdepth 1 -name '*.cpp' -print0 | xargs -0r grep -hoP \
    '^(?!static |extern |namespace |using |return )[A-Za-z_][\w:<>, ]*[\w>]\s+\K[a-z][a-z0-9]*_State(?=\s*(\{[^;]*\}|=[^;]*)?;)' |
    sed "s/\$/ $sub/" || true
done | sort -u)

# Each write to another folder's record as "file:line: record folder". The program's folder fills
# the records' hook tables at start-up (`mission_State.hooks.renderFrame = ...`): those are not
# counted.
writes=$(find code -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.inc' \) -print0 | sort -z |
  xargs -0r perl -e '
    my %owner = map { my ($r, $s) = split; ($r => $s) } split /\n/, shift @ARGV;
    exit 0 unless %owner;
    my $rec = join "|", map { quotemeta } sort keys %owner;
    my $member = qr/(?:(?:\.|->)\s*\w+|\[[^\]]*\])*/;
    my $op = qr/(?:=(?!=)|[-+*\/%&|^]=|<<=|>>=|\+\+|--)/;
    my @forms = (
      qr/(?<![\w.>])($rec)($member)\s*$op/,
      qr/(?:\+\+|--)\s*($rec)\b()/,
      qr/\b(?:memset|memcpy|memmove|strcpy|strncpy|snprintf|str_Copy)\s*\(\s*&?\s*($rec)\b()/,
      qr/(?<!const )\b(?!const\b)[A-Za-z_][\w:]*(?:<[^;=]*>)?\s*&\s*\w+\s*=\s*($rec)\b($member)/,
      qr/(?<!const )\b(?!const\b)[A-Za-z_][\w:]*(?:<[^;=]*>)?\s*\*\s*\w+\s*=\s*&\s*($rec)\b($member)/,
      qr/\bfor\s*\(\s*(?!const\b)[A-Za-z_][\w:]*(?:<[^;:]*>)?\s*&&?\s*(?:\w+|\[[^\]]*\])\s*:\s*($rec)\b($member)/,
    );
    for my $file (@ARGV) {
      my ($sub) = $file =~ m{^code/([^/]+)/} or next;
      open my $in, "<", $file or die "$file: $!";
      while (my $line = <$in>) {
        next if $line =~ m{^\s*(?://|\*|/\*)};
        for my $form (@forms) {
          while ($line =~ /$form/g) {
            my ($r, $path) = ($1, $2);
            next if $owner{$r} eq $sub;
            next if $sub eq "program" && $path =~ /^\.\s*hooks\b/;
            print "$file:$.: $r $owner{$r}\n";
          }
        }
      }
      close $in;
    }' "$owners" | sort -u | sort -t: -k1,1 -k2,2n)

bad=0
while IFS= read -r w; do
  [ -n "$w" ] || continue
  rest=${w#*: }; rec=${rest%% *}; owner=${rest#* }
  echo "${w%%: *}: writes $rec, the record of code/$owner/ (call a function of code/$owner/ instead)"
  bad=1
done <<<"$writes"
exit $bad
