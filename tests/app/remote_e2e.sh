#!/usr/bin/env bash
# Another machine, as a user sees it, against Debian's real node exporter on a loopback port:
# trovimo-sample --machine prints its figures; under Xvfb and openbox a second panel for it
# opens beside this machine's own, keeps a position of its own and is one per machine; the
# exporter stopped makes it "接続できません" without freezing the panel, and started again
# brings the figures back.
# Usage: remote_e2e.sh <trovimo> <trovimo-sample>. Exit 77 only without an X server.
set -u
program=$1
sample=$2
source "$(dirname "$0")/../support/x11-session.sh"
exporter_program=/usr/bin/prometheus-node-exporter
[ -x "$exporter_program" ] || fail "prometheus-node-exporter is not installed (scripts/deps test)"

interval=1
# A port free a moment ago; the exporter is started on it again after it was stopped.
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0));
print(s.getsockname()[1])')
url="http://127.0.0.1:$port/metrics"
exporter=""
start_exporter() {
    "$exporter_program" --web.listen-address="127.0.0.1:$port" --web.disable-exporter-metrics \
        --collector.disable-defaults --collector.cpu --collector.meminfo --collector.pressure \
        --collector.netdev --collector.netclass --collector.filesystem --collector.time \
        --collector.stat >>"$work/exporter.log" 2>&1 &
    exporter=$!
    pids+=("$exporter")
    wait_for 30 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" 2>/dev/null ||
        fail "the node exporter does not listen on $port"
}
start_exporter

# --- trovimo-sample --machine: the same JSON lines, this machine read through its exporter.
"$sample" --machine "$url" --interval 0.5 --count 3 >"$work/sample.out" 2>"$work/sample.err" ||
    fail "trovimo-sample --machine failed"
/usr/bin/python3 - "$work/sample.out" <<'PY' || fail "trovimo-sample --machine: $(cat "$work/sample.out")"
import json, sys
lines = [json.loads(line) for line in open(sys.argv[1])]
assert len(lines) == 3, len(lines)
last = lines[-1]
total = int(open("/proc/meminfo").read().split("MemTotal:")[1].split()[0]) * 1024
assert last["memory"]["total"] == total, (last["memory"]["total"], total)
assert 0.0 <= last["cpu"]["total"] <= 1.0 and last["cpu"]["perCore"], last["cpu"]
assert last["gpu"] is None
assert last["disk"]["total"] > 0 and last["disk"]["purgeable"] is None, last["disk"]
assert last["selfStats"]["memory"] > 0
PY
for refused in "http://user:secret@127.0.0.1:$port/metrics" "file:///proc/meminfo"; do
    "$sample" --machine "$refused" --count 1 >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 2 ] && [ ! -s "$work/out" ] || fail "trovimo-sample --machine $refused: $status"
done
pass "trovimo-sample --machine: the exporter's figures as JSON lines, refused URLs exit 2"

# --- Two panels under Xvfb and openbox.
start_x_server
start_window_manager
use_scratch_home
mkdir -p "$work/config/Trovimo" "$work/cache"
export XDG_CACHE_HOME="$work/cache" QT_QPA_PLATFORM=xcb
export QT_LOGGING_RULES="trovimo.remote.info=true"
settings="$work/config/Trovimo/Trovimo.conf"
cat >"$settings" <<CONF
[General]
updateFeedURL=http://127.0.0.1:9/trovimo/version.json
updateInterval=$interval

[machines]
1\\name=NAS
1\\url=$url
size=1
CONF

"$program" --machine "Nowhere" >"$work/out" 2>&1
[ $? -eq 2 ] && grep -q Nowhere "$work/out" || fail "an unknown machine was not refused"

started=()
start_panel() { # LOG [ARGUMENT...]
    local log=$1
    shift
    "$program" "$@" >>"$work/$log" 2>&1 &
    started+=($!)
    pids+=($!)
}
windows() { # the mapped windows titled exactly $1
    local id
    for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
        xprop -id "$id" _NET_WM_NAME 2>/dev/null | grep -qF "= \"$1\"" && echo "$id"
    done
}
count() { windows "$1" | wc -l; }
geometry() { # ID -> x y width height
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}'
}
remote_title="Trovimo — NAS"

start_panel local.log
start_panel remote.log --machine NAS
wait_for 30 sh -c "[ \$(xdotool search --onlyvisible --name '^Trovimo' | wc -l) -ge 2 ]" ||
    fail "not two panels"
local_panel=$(windows Trovimo)
remote_panel=$(windows "$remote_title")
[ -n "$local_panel" ] && [ -n "$remote_panel" ] || fail "no panel titled \"$remote_title\""
beside() {
    read -r lx ly _ _ < <(geometry "$local_panel")
    read -r rx ry rw _ < <(geometry "$remote_panel")
    [ $((rx + rw)) -le "$lx" ] && [ $((ry - ly)) -le 8 ] && [ $((ly - ry)) -le 8 ]
}
wait_for 10 beside ||
    fail "remote panel at $(geometry "$remote_panel"), local at $(geometry "$local_panel")"
pass "trovimo --machine NAS opens a second panel to the left of this machine's"

wait_for 30 grep -q "NAS .* を読めるようになりました" "$work/remote.log" ||
    fail "the remote panel never read the exporter"

# One panel per machine and display: a second start hands over and ends.
timeout 20 "$program" --machine NAS >"$work/second.log" 2>&1 || fail "second start: exit $?"
sleep 1
[ "$(count "$remote_title")" -eq 1 ] && [ "$(count Trovimo)" -eq 1 ] ||
    fail "$(count "$remote_title") remote panels, $(count Trovimo) local after a second start"
pass "a second trovimo --machine NAS brings the panel forward instead of opening another"

# Its own position: moved, saved under its own name, and restored at its next start.
xdotool windowmove "$remote_panel" 300 300
moved() {
    read -r x y _ _ < <(geometry "$remote_panel")
    [ "$x" -eq 300 ] && [ "$y" -eq 300 ]
}
wait_for 10 moved || fail "the remote panel did not move: $(geometry "$remote_panel")"
kill -TERM "${started[1]}"
wait "${started[1]}" || fail "the remote panel did not quit normally"
grep -q '^TrovimoMachine-NAS=300 300 ' "$settings" ||
    fail "the remote panel's position was not saved: $(grep -A3 windowFrames "$settings")"
grep -q 'TrovimoMain=' "$settings" && fail "moving the remote panel saved the local one's frame"
start_panel remote.log --machine NAS
wait_for 30 sh -c "[ -n \"\$(xdotool search --onlyvisible --name '^$remote_title\$')\" ]" ||
    fail "the remote panel did not come back"
remote_panel=$(windows "$remote_title")
at_saved() {
    read -r x y _ _ < <(geometry "$remote_panel")
    [ "$x" -ge 290 ] && [ "$x" -le 310 ] && [ "$y" -ge 290 ] && [ "$y" -le 310 ]
}
wait_for 10 at_saved || fail "remote panel at $(geometry "$remote_panel") after its restart"
pass "the remote panel keeps a position of its own"
wait_for 30 sh -c "[ \$(grep -c 'NAS .* を読めるようになりました' '$work/remote.log') -ge 2 ]" ||
    fail "the restarted remote panel never read the exporter"

# The machine goes away: "接続できません" within two intervals, the panel still answering.
kill "$exporter"
wait "$exporter" 2>/dev/null
gone=$SECONDS
wait_for 20 grep -q "NAS .* に接続できません" "$work/remote.log" ||
    fail "no 接続できません 20 s after the exporter stopped"
echo "  接続できません after $((SECONDS - gone)) s (interval $interval s; whole seconds)"
before=$SECONDS
timeout 20 "$program" --machine NAS >"$work/second.log" 2>&1 ||
    fail "the remote panel did not answer a start while its machine was gone"
echo "  a start was handed over in $((SECONDS - before)) s while the machine was gone"
# Back after longer than the 30 s in which a failing exporter is asked every interval: a
# machine that does not answer at all is still tried every interval.
while [ $((SECONDS - gone)) -lt 35 ]; do
    sleep 1
done
start_exporter
back=$SECONDS
wait_for 20 sh -c "[ \$(grep -c 'NAS .* を読めるようになりました' '$work/remote.log') -ge 3 ]" ||
    fail "no figures 20 s after the exporter came back"
echo "  figures again after $((SECONDS - back)) s"
pass "exporter stopped: 接続できません, the panel answering; started again: figures again"

kill -TERM "${started[0]}" "${started[2]}"
for pid in "${started[0]}" "${started[2]}"; do
    wait "$pid" || fail "a panel did not quit normally"
done
exit 0
