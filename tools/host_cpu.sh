#!/usr/bin/env bash
# The dedicated host's CPU share by the number of clients in its game, outside CI: for each count
# (default 4, 8 and 16) the program started with "/autorestart" hosts the sample mission headless,
# that many scripted clients (build/tools/mp_node client) join it and play a recording, and once
# every one of them is admitted the host's CPU time over MEASURE seconds (default 20) gives its
# share of one core (goal at 16 clients: under 5 %), and its threads' wake-ups (voluntary context
# switches) per second over the same time. The host stays the only process measured; the clients
# run beside it on the same machine, so on a loaded machine the share says less than the wake-ups.
#
#   tools/host_cpu.sh [BUILD_DIR] [MEASURE] [COUNT...]
#
# Prints one line per count: "clients N: host CPU X % of a core, W wake-ups/s over S s (admitted A)".
set -u
build=$(cd "${1:-build}" && pwd)
measure=${2:-20}
shift 2 2> /dev/null || shift $#
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(4 8 16)
ticks=$(getconf CLK_TCK)
# The voluntary context switches of every thread of a process, summed.
wakeups() { cat /proc/"$1"/task/*/status 2> /dev/null | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'; }
work=$(mktemp -d "${TMPDIR:-/tmp}/brannoch-hostcpu-XXXXXX")
trap 'kill $(jobs -p) 2> /dev/null; rm -rf "$work"' EXIT
"$build/tools/make_sample_data" "$work" > /dev/null || exit 1

for clients in "${counts[@]}"; do
    port=$((20000 + RANDOM % 30000))
    rm -f "$work"/client*.log
    "$build/tools/mp_node" autores "$work/autores.bin" sample.bms --port "$port" --max $((clients + 2)) || exit 1
    (cd "$work" && exec env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/brannoch" /autorestart) \
        > "$work/host.log" 2>&1 &
    host=$!
    sleep 3
    play=$((measure + 90))
    for i in $(seq 0 $((clients - 1))); do
        "$build/tools/mp_node" client "$work" "127.0.0.1:$port" --name "cpu$i" --seconds "$play" --seed $((i + 1)) \
            --play kqvrc000.rcf > "$work/client$i.log" 2>&1 &
        sleep 0.5
    done
    # Every client admitted (bounded: a loaded machine takes its time), then a moment to settle.
    for _ in $(seq 1 120); do
        admitted=$(grep -l '^admission 1$' "$work"/client*.log 2> /dev/null | wc -l)
        [ "$admitted" -ge "$clients" ] && break
        sleep 1
    done
    sleep 5
    before=$(awk '{print $14 + $15}' "/proc/$host/stat" 2> /dev/null)
    woke=$(wakeups "$host")
    t0=$(date +%s.%N)
    sleep "$measure"
    after=$(awk '{print $14 + $15}' "/proc/$host/stat" 2> /dev/null)
    woken=$(wakeups "$host")
    t1=$(date +%s.%N)
    share=$(awk -v c=$((${after:-0} - ${before:-0})) -v t="$ticks" -v a="$t0" -v b="$t1" \
        'BEGIN { printf "%.2f", 100 * c / t / (b - a) }')
    rate=$(awk -v w=$((woken - woke)) -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", w / (b - a) }')
    echo "clients $clients: host CPU $share % of a core, $rate wake-ups/s over $measure s (admitted $admitted)"
    kill $(jobs -p) 2> /dev/null
    wait 2> /dev/null
done
