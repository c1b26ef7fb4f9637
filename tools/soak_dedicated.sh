#!/usr/bin/env bash
# A dedicated host under load, outside CI: the program started with "/autorestart" hosts the sample
# mission headless for SECONDS (default 600) while 16 scripted clients (build/tools/mp_node client)
# join, play a recording and leave in turn, a hostile peer sends malformed messages and a storm of
# malformed datagrams from an unjoined socket hits the game port every 30 s.
#
#   tools/soak_dedicated.sh [BUILD_DIR] [SECONDS]
#
# Prints the host's resident memory every 10 s and at the end: whether the host survived (and ended
# cleanly on SIGTERM), the well-behaved client runs that were not admitted or lost their host, the
# memory growth after the first minute (goal: under 8 MB), the host's CPU share of one core (the
# dedicated host's frame cost; goal under 5 %) and the bytes each client received per second
# (goal under 25,000). Exits 1 when the host did not survive or end cleanly, a well-behaved client
# run was dropped or the memory grew past its goal; the CPU and byte figures are reported only (the
# host's share includes the whole mission frame, the world's people among it, on a shared machine).
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-600}
clients=16
work=$(mktemp -d "${TMPDIR:-/tmp}/brannoch-soak-XXXXXX")
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
port=$((20000 + RANDOM % 30000))
"$build/tools/make_sample_data" "$work" > /dev/null || exit 1
"$build/tools/mp_node" autores "$work/autores.bin" sample.bms --port "$port" --max $((clients + 2)) || exit 1
printf 'garbage 300\nresend 100\njump 100\nbadlen 100\nhostile 2\nstay 2\n' > "$work/hostile.txt"

cd "$work"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/brannoch" /autorestart > host.log 2>&1 &
host=$!
sleep 3
start=$(date +%s)
clock() { echo $(($(date +%s) - start)); }
rss() { awk '/VmRSS/ {print $2}' "/proc/$host/status" 2> /dev/null; }
cpu() { awk '{print $14 + $15}' "/proc/$host/stat" 2> /dev/null; }

# One client slot: joins, plays for 20-40 s, leaves, waits a moment and joins again.
client_loop() {
    local i=$1 run=0
    sleep $((i * 2))
    while [ "$(clock)" -lt $((seconds - 45)) ]; do
        local play=$((20 + (i * 7 + run * 3) % 21))
        "$build/tools/mp_node" client "$work" "127.0.0.1:$port" --name "soak$i" --seconds "$play" --seed $((i + 1)) \
            --play kqvrc000.rcf > "client$i.$run.log" 2>&1
        run=$((run + 1))
        sleep 2
    done
}
for i in $(seq 0 $((clients - 1))); do client_loop "$i" & done
# The hostile peer and the storm, every 30 s.
(
    n=0
    while [ "$(clock)" -lt $((seconds - 45)) ]; do
        "$build/tools/mp_node" peer "127.0.0.1:$port" --name bad --script hostile.txt > "hostile.$n.log" 2>&1
        "$build/tools/mp_node" storm "127.0.0.1:$port" --count 20000 --seed $n > /dev/null 2>&1
        n=$((n + 1))
        sleep 20
    done
) &

rss_minute=""
cpu_minute=""
while [ "$(clock)" -lt "$seconds" ] && kill -0 "$host" 2> /dev/null; do
    sleep 10
    now=$(clock)
    echo "t=${now}s rss=$(rss) kB"
    if [ -z "$rss_minute" ] && [ "$now" -ge 60 ]; then
        rss_minute=$(rss)
        cpu_minute=$(cpu)
        minute_at=$now
    fi
done
alive=0
kill -0 "$host" 2> /dev/null && alive=1
rss_end=$(rss)
cpu_end=$(cpu)
end_at=$(clock)
kill -TERM "$host" 2> /dev/null
wait "$host"
code=$?
wait

runs=$(ls client*.log 2> /dev/null | wc -l)
bad=0
for f in client*.log; do
    grep -q '^admission 1$' "$f" && grep -q 'lost=0' "$f" || { bad=$((bad + 1)); echo "dropped: $f: $(tail -1 "$f")"; }
done
growth=$(((${rss_end:-0} - ${rss_minute:-0})))
ticks=$(getconf CLK_TCK)
share=$(awk -v c=$((${cpu_end:-0} - ${cpu_minute:-0})) -v t="$ticks" -v s=$((end_at - ${minute_at:-0})) \
    'BEGIN { if (s > 0) printf "%.2f", 100 * c / t / s; else print "n/a" }')
bytes=$(cat client*.log | awk '/^frame [0-9]+ mission/ && $6 > 0 { sum += $8; n++ } END { if (n) printf "%d", sum / n; else print "n/a" }')
echo "host alive=$alive exit=$code (0 after SIGTERM)"
echo "client runs=$runs dropped=$bad"
echo "memory after the first minute: ${rss_minute:-?} kB -> ${rss_end:-?} kB, growth ${growth} kB (goal < 8192)"
echo "host CPU after the first minute: ${share} % of a core (goal < 5)"
echo "bytes received per client per second: ${bytes} (goal < 25000)"
[ "$alive" = 1 ] && [ "$code" = 0 ] && [ "$bad" = 0 ] && [ "$growth" -lt 8192 ] || exit 1
