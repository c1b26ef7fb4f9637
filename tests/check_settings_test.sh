#!/usr/bin/env bash
# The settings check fails, naming the field, on a record field that code reads or a test sets while
# no code writes it; passes when code writes it (directly, through a reference to the record, by a
# copy into it, by a fill through a call, by ++ or -- in front of it, through a member pointer) or
# when the allow list gives its reason; and fails on a listed field that code now writes.
set -uo pipefail
check=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0

mk() { mkdir -p "$(dirname "$tmp/$1")"; printf '%s\n' "${@:2}" > "$tmp/$1"; }
mk code/mission/mission.cpp 'MissionState mission_State;' \
   'void mission_SetType(int32_t t) { MissionState& s = mission_State; s.gameType = t; }' \
   'void f() { str_Copy(mission_State.file, 8, "x"); mission_State.list.push_back(1); }' \
   'int32_t g() { return mission_State.gameType + mission_State.file[0] + int(mission_State.list.size()); }'
mk tests/mission/m_test.cpp 'TEST(M, T) { mission_State.gameType = 2; }'
# A count raised in front of a nested member (with an index of its own) is written too.
mk code/mission/count.cpp 'void k(DCB* p) { ++mission_State.tally.kills[p->def->kind]; }' \
   'void n(int32_t v) { auto& s = mission_State.notes; s.seen[s.count++] = v; }' \
   'int32_t r() { return mission_State.tally.kills[0] + mission_State.notes.count; }'
# A field a table of keys names by its member pointer is written through it.
mk code/mission/keys.cpp 'const Key kKeys[] = {{"speed", &MissionTuning::speed}};' \
   'int32_t v() { return mission_State.tuning.speed; }'
out=$("$check" "$tmp") || { echo "clean tree refused:"; echo "$out"; fail=1; }

expect_fail() {  # what, the text the report must hold
  out=$("$check" "$tmp"); rc=$?
  if [ "$rc" -eq 0 ] || ! grep -q "$2" <<<"$out"; then echo "not reported: $1 (rc=$rc)"; echo "$out"; fail=1; fi
}
mk code/hud/read.cpp 'uint32_t c() { return mission_State.hudColour; }'
expect_fail "a field code reads and nothing writes" "code/hud/read.cpp:1: mission_State.hudColour"
mk tools/check_settings.allow 'mission_State.hudColour  # zero as specified'
out=$("$check" "$tmp") || { echo "listed field refused:"; echo "$out"; fail=1; }
rm "$tmp/code/hud/read.cpp"
expect_fail "a listed field nothing uses" "mission_State.hudColour is no longer used"
rm "$tmp/tools/check_settings.allow"
mk tests/hud/h_test.cpp 'TEST(H, T) { mission_State.deadSwitch = 1; }'
expect_fail "a field only a test sets" "tests/hud/h_test.cpp:1: mission_State.deadSwitch"
mk tools/check_settings.allow 'mission_State.deadSwitch  # test seam' 'mission_State.gameType  # stale'
expect_fail "a listed field code writes" "mission_State.gameType is written by code now"
exit $fail
