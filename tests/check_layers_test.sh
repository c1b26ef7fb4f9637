#!/usr/bin/env bash
# The include check fails, naming file and line, on each kind of planted violation, and passes on
# a tree that obeys the layers.
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

# A clean tree: each layer including only what is below it, the game using the loop runner.
mk() { mkdir -p "$(dirname "$tmp/$1")"; printf '%s\n' "${@:2}" > "$tmp/$1"; }
mk code/platform/a.cpp '#include <SDL.h>' '#include <sys/socket.h>' '#include "platform/a.h"'
mk code/engine/b.cpp '#include "platform/a.h"' '#include "engine/b.h"' '#include <vector>'
mk code/gfx/c.cpp '#include "engine/b.h"' '#include "platform/a.h"'
mk code/net/d.cpp '#include "engine/b.h"'
mk code/world/e.cpp '#include "terrain/x.h"' '#include "gfx/c.h"' '#include "program/loop.h"'
mk code/terrain/g.cpp '#include "engine/b.h"' '#include "render/old.h"'
mk tools/check_layers.allow '# grandfathered' 'code/terrain/g.cpp: render/old.h'
# An upward call the game's order fixes is listed apart, with the call it makes after "  # ".
mk code/world/tick.cpp '#include "hud/step.h"'
mk tools/check_layers.fixed '# fixed order' 'code/world/tick.cpp: hud/step.h  # the world tick calls the HUD step'
mk code/program/f.cpp '#include "world/e.h"' '#include "net/d.h"'
# Inside multiplayer/ the client's and the server's files share the headers that are neither's.
mk code/multiplayer/client_a.cpp '#include "multiplayer/client.h"' '#include "multiplayer/mpwire.h"' '#include "world/e.h"'
mk code/multiplayer/server_b.cpp '#include "multiplayer/server_player.h"' '#include "multiplayer/host_link.h"'
mk code/multiplayer/score.cpp '#include "multiplayer/client.h"' '#include "multiplayer/server.h"'
out=$("$check" "$tmp") || { echo "clean tree refused:"; echo "$out"; fail=1; }

# Each planted violation (file, line, include) must be reported as file:line.
while IFS='|' read -r file line text; do
  mk "$file" '// planted' "$text"
  out=$("$check" "$tmp"); rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "^$file:$line: " <<<"$out"; then
    echo "not reported: $file:$line: $text (rc=$rc)"; echo "$out"; fail=1
  fi
  rm "$tmp/$file"
done <<'CASES'
code/platform/p.cpp|2|#include "engine/b.h"
code/engine/q.h|2|#include "gfx/c.h"
code/engine/r.cpp|2|#include "character/x.h"
code/gfx/s.cpp|2|#include "net/d.h"
code/net/t.cpp|2|  #  include "gfx/c.h"
code/net/u.cpp|2|#include "multiplayer/server.h"
code/world/v.cpp|2|#include "program/main.h"
code/world/w.cpp|2|#include <GL/gl.h>
code/hud/x.cpp|2|#include <ft2build.h>
code/engine/y.cpp|2|#include <arpa/inet.h>
code/gfx/z.cpp|2|#include <png.h>
code/newthing/n.cpp|1|#include "engine/b.h"
code/world/h.cpp|2|#include "character/x.h"
code/ai/i.cpp|2|#include "hud/h.h"
code/multiplayer/j.cpp|2|#include "mission/m.h"
code/terrain/k.cpp|2|#include "render/old.h"
code/program/l.cpp|2|#include "engine/b_local.h"
code/multiplayer/client_m.cpp|2|#include "multiplayer/server.h"
code/multiplayer/client.h|2|#include "multiplayer/server_player.h"
code/multiplayer/server_n.h|2|#include "multiplayer/client_text.h"
code/multiplayer/server.cpp|2|#include "multiplayer/client.h"
CASES

# An allow-list line that no longer names an include against the order fails the check.
mk code/terrain/g.cpp '#include "engine/b.h"'
out=$("$check" "$tmp"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q 'code/terrain/g.cpp: render/old.h' <<<"$out"; then
  echo "stale allow-list line not reported (rc=$rc)"; echo "$out"; fail=1
fi

# So does a line of the fixed list, named with its own file.
mk code/world/tick.cpp '// the call went'
out=$("$check" "$tmp"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q '^tools/check_layers.fixed: "code/world/tick.cpp: hud/step.h"' <<<"$out"; then
  echo "stale fixed-list line not reported (rc=$rc)"; echo "$out"; fail=1
fi

# An include is listed in one list only.
mk code/world/tick.cpp '#include "hud/step.h"'
mk tools/check_layers.allow '# grandfathered' 'code/world/tick.cpp: hud/step.h'
out=$("$check" "$tmp"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q 'in tools/check_layers.allow too' <<<"$out"; then
  echo "an include in both lists not reported (rc=$rc)"; echo "$out"; fail=1
fi

# The name step, given a build folder: a header that declares what only a higher-ranked folder's
# library defines fails, named by file and line; the same name listed with its reason passes, and a
# listed name that no header declares any more fails until its line goes.
mk tools/check_layers.allow '# none'
b=$tmp/build
mkdir -p "$b"
printf 'int render_Thing() { return 1; }\n' > "$tmp/r.cpp"
printf 'int terrain_Own() { return 2; }\n' > "$tmp/t.cpp"
c++ -c -o "$tmp/r.o" "$tmp/r.cpp" && ar rcs "$b/librender.a" "$tmp/r.o" &&
  c++ -c -o "$tmp/t.o" "$tmp/t.cpp" && ar rcs "$b/libterrain.a" "$tmp/t.o" || { echo "no compiler"; exit 1; }
mk code/render/r.h 'int render_Thing();'
mk code/terrain/t.h 'int terrain_Own();  // beside render_Thing, named only in a comment'
out=$("$check" "$tmp" "$b") || { echo "clean tree refused by the name step:"; echo "$out"; fail=1; }
mk code/terrain/u.h '// planted' 'int render_Thing();'
out=$("$check" "$tmp" "$b"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q '^code/terrain/u.h:2: declares render_Thing, defined only in code/render/' <<<"$out"; then
  echo "a lower header declaring a higher folder's name not reported (rc=$rc)"; echo "$out"; fail=1
fi
mk tools/check_layers.names 'code/terrain/u.h: render_Thing  # the terrain calls it'
out=$("$check" "$tmp" "$b") || { echo "a listed name refused:"; echo "$out"; fail=1; }
rm "$tmp/code/terrain/u.h"
out=$("$check" "$tmp" "$b"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q '^tools/check_layers.names: "code/terrain/u.h: render_Thing"' <<<"$out"; then
  echo "stale names-list line not reported (rc=$rc)"; echo "$out"; fail=1
fi
exit $fail
