#!/usr/bin/env bash
# The record check fails, naming file and line, on each kind of write to another folder's record,
# passes on reads, on the owner's own writes and on the program's hook installs, and takes no list
# of exceptions.
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

mk() { mkdir -p "$(dirname "$tmp/$1")"; printf '%s\n' "${@:2}" > "$tmp/$1"; }
# code/mission/ owns mission_State; code/hud/ owns hud_State (defined with an initialiser).
mk code/mission/mission.cpp 'MissionState mission_State;' 'void mission_SetPaused(int32_t p) { mission_State.paused = p; }' \
   'void f() { ++mission_State.frames; MissionState& s = mission_State; s.mapOpen = 1; }' \
   'void g() { for (auto& m : mission_State.marks) m.x = 0; }'
mk code/hud/hud.cpp 'HudState hud_State{};' 'void g() { if (mission_State.paused == 1) hud_State.shown = 1; }'
mk code/world/reads.cpp '#include "mission/mission.h"' \
   'int32_t a = mission_State.exitCode; bool b = mission_State.exitCode != 4 && mission_State.x <= 2;' \
   'const MissionState& s = mission_State; DCB* o = mission_State.object; mission_SetPaused(0);' \
   '// mission_State.cinematic = 1 in a comment' 'std::memcpy(out, mission_State.missionFile, 4);' \
   'for (const auto& m : mission_State.marks) n += m.x; for (const Mark& m : mission_State.marks) n += m.y;' \
   'for (int32_t i : mission_State.order) n += i; for (auto& m : marks) m.x = 0;'
mk code/program/hooks.cpp 'void install() { mission_State.hooks.renderFrame = draw; MissionHooks& h = mission_State.hooks; }'
out=$("$check" "$tmp") || { echo "clean tree refused:"; echo "$out"; fail=1; }

# Each planted write (file, line, text) must be reported as file:line.
while IFS='|' read -r file line text; do
  mk "$file" '// planted' "$text"
  out=$("$check" "$tmp"); rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "^$file:$line: writes mission_State" <<<"$out"; then
    echo "not reported: $file:$line: $text (rc=$rc)"; echo "$out"; fail=1
  fi
  rm "$tmp/$file"
done <<'CASES'
code/hud/p.cpp|2|    mission_State.cinematic = 1;
code/hud/q.cpp|2|mission_State.share[i].x += d;
code/hud/r.cpp|2|if (x) mission_State.mapMode = cmap_Mode() == 1 ? 2 : 0;
code/world/s.cpp|2|++mission_State.frameCounter;
code/world/t.cpp|2|mission_State.frameCounter--;
code/frontend/u.cpp|2|std::snprintf(mission_State.missionFile, sizeof mission_State.missionFile, "%s", n);
code/frontend/v.cpp|2|MissionState& s = mission_State;
code/frontend/w.cpp|2|int32_t* code = &mission_State.exitCode;
code/program/x.cpp|2|void main_OnDestroy() { mission_State.exitCode = 2; }
code/character/y.h|2|inline void f() { mission_State = MissionState{}; }
code/hud/z.cpp|2|    for (auto& m : mission_State.marks) m.x = 0;
code/hud/za.cpp|2|for (Mark &m : mission_State.share[1].marks) clear(m);
code/hud/zb.cpp|2|for (auto&& [k, v] : mission_State.table) v = k;
CASES

# No list of exceptions: a write named in a list beside the check still fails.
mk code/hud/p.cpp '// planted' 'mission_State.cinematic = 1;'
mk tools/check_records.allow 'code/hud/p.cpp: mission_State'
out=$("$check" "$tmp"); rc=$?
if [ "$rc" -eq 0 ] || ! grep -q '^code/hud/p.cpp:2: writes mission_State' <<<"$out"; then
  echo "a listed write passed (rc=$rc)"; echo "$out"; fail=1
fi
exit $fail
