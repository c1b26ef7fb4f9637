#!/usr/bin/env bash
# The settings check: a field of a module's record (`xxx_State.a.b`) that the program reads, or that
# a test sets, must be written by some code of the program; otherwise the feature it drives is dead
# in the program while its test passes. It fails on each such field unless tools/check_settings.allow
# lists it with its reason: a test seam (a switch only tests and tools turn), or a value the program
# keeps at its start value on purpose (zero, or the initialiser, as the game specifies).
#
# What counts, by what the source spells:
# - A field is "used" when code/ names it through the record (`srvkill_State.killNotices`) or through a
#   reference or pointer bound to the record or a member of it in the same file (`auto& s =
#   srvkill_State; ... s.killNotices`), and when a test in tests/ assigns it through the record.
# - A field is "written" when any file of code/ writes a member of that name: an assignment or
#   compound assignment, ++ or --, a copy or fill into it (memcpy, memset, memmove, strcpy, strncpy,
#   snprintf, str_Copy and the other copy helpers), its address taken (also as a member pointer,
#   &Record::field, in a table of keys or switches), or its passing as a call's first argument (a
#   function that fills it). The name is matched without its record, so the check only
#   misses a field whose name some other record's code writes; it never reports a written field.
# - Putting the record back to its start (`xxx_State = XxxState{}`) writes no field.
#
# Usage: tools/check_settings.sh [source root]   (default: the tree this script lives in)
# Each line of the allow list: "record.field.path  # reason". A listed field that is written by code
# or no longer used fails too, so the list only shrinks.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
[ -d "$root/code" ] || { echo "check_settings: no code/ under $root" >&2; exit 2; }
cd "$root"
allow=tools/check_settings.allow
[ -f "$allow" ] || allow=/dev/null

dirs=(code)
[ -d tests ] && dirs+=(tests)
find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.inc' \) -print0 | sort -z |
  xargs -0r perl -e '
    my $allowFile = shift @ARGV;
    my (%used, %written, %listed);
    my $op = qr/(?:=(?!=)|[-+*\/%&|^]=|<<=|>>=|\+\+|--)/;
    my $idx = qr/(?:\[[^\]]*\])*/;
    # A call through a path is a hook when the path runs through a hook table; any other call is a
    # method of a member object, not a field.
    # The methods through which a container or object member is filled.
    my $fill = qr/(?:push_back|emplace_back|emplace|assign|insert|resize|append|push_front|swap|reset|Write|Load\w*|Add\w*|Set\w*|Init\w*|Read\w*)/;
    my $hookPath = qr/\.(?:hooks|outputs|calls|inputs|game|callbacks)\./;
    my $copy = qr/(?:memset|memcpy|memmove|strcpy|strncpy|snprintf|str_Copy|str_Append|str_Format|fe_CopyNameList|premenuCopyText|cfgCopyText|std::memcpy|std::memset|std::snprintf|std::strcpy|std::strncpy)/;
    for my $file (@ARGV) {
      my $code = $file =~ m{^code/};
      open my $in, "<", $file or die "$file: $!";
      my %alias;  # name -> record path it is bound to
      while (my $line = <$in>) {
        next if $line =~ m{^\s*(?://|\*|/\*)};
        $line =~ s/"(?:[^"\\]|\\.)*"/""/g;
        $line =~ s/\x27(?:[^\x27\\]|\\.)*\x27/0/g;
        $line =~ s{//.*$}{};
        if ($code) {
          # Writes by member name, wherever they are.
          while ($line =~ /(?:\.|->)\s*(\w+)$idx\s*$op/g) { $written{$1} = 1 }
          while ($line =~ /(?:\.|->)\s*(\w+)$idx\s*(?:\+\+|--)/g) { $written{$1} = 1 }
          while ($line =~ /(?:\+\+|--)\s*\w+$idx(?:(?:\.|->)\w+$idx)*?(?:\.|->)(\w+)$idx(?![\w.\[]|->)/g) { $written{$1} = 1 }
          while ($line =~ /\b$copy\s*\(\s*&?\s*[\w.>\-\[\]]*?(?:\.|->)(\w+)$idx\s*[,)]/g) { $written{$1} = 1 }
          while ($line =~ /(?<![&\w)\]])&(?!&)\s*[\w\[\]]+(?:(?:\.|->)\w+$idx)*(?:\.|->)(\w+)$idx(?!\s*[\w(])/g) { $written{$1} = 1 }
          while ($line =~ /\b\w+\s*\(\s*[\w\[\]]+(?:(?:\.|->)\w+$idx)*(?:\.|->)(\w+)$idx\s*[,)]/g) { $written{$1} = 1 }
          while ($line =~ /(?:\.|->)(\w+)$idx\s*(?:\.|->)\s*$fill\s*\(/g) { $written{$1} = 1 }
          # A member pointer (&Record::field) in a table of keys or switches: written through it.
          while ($line =~ /&\s*[A-Z]\w*::(\w+)\b(?!\s*\()/g) { $written{$1} = 1 }
          # Bindings: "Type& s = xxx_State.a;" or "Type* s = &xxx_State.a;".
          while ($line =~ /[&*]\s*(\w+)\s*=\s*&?\s*([a-z][a-z0-9]*_State(?:\.\w+$idx)*)\s*[;,)]/g) {
            (my $path = $2) =~ s/\[[^\]]*\]//g;
            $alias{$1} = $path;
          }
          while ($line =~ /\bfor\s*\([^:;]*[&*]\s*(\w+)\s*:\s*([a-z][a-z0-9]*_State(?:\.\w+)*)/g) { $alias{$1} = $2 }
        }
        # Uses through the record.
        while ($line =~ /(?<![\w.>])([a-z][a-z0-9]*_State(?:\.\w+$idx)+)(\s*$op)?(\s*\()?/g) {
          my ($path, $w, $call) = ($1, $2, $3);
          $path =~ s/\[[^\]]*\]//g;
          next unless $code || $w;
          next if $call && $path !~ $hookPath;
          $used{$path} //= $file . ":" . $.;
        }
        next unless $code;
        for my $name (keys %alias) {
          while ($line =~ /(?<![\w.>])\Q$name\E((?:(?:\.|->)\w+$idx)+)(\s*\()?/g) {
            my ($rest, $call) = ($1, $2);
            $rest =~ s/\[[^\]]*\]//g;
            $rest =~ s/->/./g;
            next if $call && "$alias{$name}$rest" !~ $hookPath;
            $rest =~ s/->/./g;
            $used{$alias{$name} . $rest} //= $file . ":" . $.;
          }
        }
      }
      close $in;
    }
    if (open my $a, "<", $allowFile) {
      while (my $l = <$a>) {
        next if $l =~ /^\s*(#|$)/;
        my ($path) = $l =~ /^\s*(\S+)/;
        $listed{$path} = $.;
      }
    }
    my $bad = 0;
    for my $path (sort keys %used) {
      my ($leaf) = $path =~ /(\w+)$/;
      # A path whose leaf is a function of the record (hooks.x(...)) or a nested record that is
      # itself used member by member is judged by its members.
      next if grep { index($_, "$path.") == 0 } keys %used;
      next if $written{$leaf};
      next if $listed{$path};
      print "$used{$path}: $path is used here, but no code of the program writes it\n";
      $bad = 1;
    }
    for my $path (sort keys %listed) {
      my ($leaf) = $path =~ /(\w+)$/;
      if (!$used{$path}) { print "$allowFile:$listed{$path}: $path is no longer used: remove the line\n"; $bad = 1 }
      elsif ($written{$leaf}) { print "$allowFile:$listed{$path}: $path is written by code now: remove the line\n"; $bad = 1 }
    }
    exit $bad;
  ' "$allow"
