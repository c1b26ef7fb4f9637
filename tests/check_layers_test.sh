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
# The networked game: the client includes the server and the wire, the server the wire.
mk code/client/client_a.cpp '#include "client/client.h"' '#include "server/server.h"' '#include "wire/mpwire.h"' '#include "world/e.h"'
mk code/server/server_b.cpp '#include "server/server_player.h"' '#include "wire/mpwire.h"'
