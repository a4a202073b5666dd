#!/usr/bin/env bash
# What the application costs a person's machine while it sits there: CPU time from /proc of the
# real program on Xvfb under a window manager, shown and then minimised, with no devices
# (--no-io) or on a private JACK dummy server with no note playing.
#
#   bench/app/app_cpu.sh [--app build/mirelume] [--io none|jack] [--midi virtual|off] [--seconds 30]
#                        [--settle 10] [--skin NAME] [--threads] [--fps]
#
# On JACK the MIDI input and output are the virtual ports, or with --midi off both routes are off
# (the application's own default).
#
# Prints one line per state: the share of one core the process took (user + system time over
# wall time); with --fps also the visualizer's frames per second (QV_VIZ_DIAG's counter, whose
# overlay costs a little itself); with --threads the eight busiest threads (JACK's process threads marked real-time). Needs Xvfb, openbox, xdotool and, for --io jack, jackd.
set -euo pipefail

app=build/mirelume
io=none
midi=virtual
seconds=30
settle=10
skin=""
threads=0
fps=0
while [ $# -gt 0 ]; do
    case "$1" in
        --app) app=$2; shift 2 ;;
        --io) io=$2; shift 2 ;;
        --midi) midi=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --settle) settle=$2; shift 2 ;;
        --skin) skin=$2; shift 2 ;;
        --threads) threads=1; shift ;;
        --fps) fps=1; shift ;;
        *) echo "unknown option $1" >&2; exit 2 ;;
    esac
done
case "$midi" in virtual | off) ;; *) echo "--midi takes virtual or off" >&2; exit 2 ;; esac

work=$(mktemp -d /tmp/app-cpu.XXXXXX)
pids=()
# Each process is stopped and waited for before the one it needs (the program before its X
# server), and killed if it has not ended within ten seconds.
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || continue
        for _ in $(seq 100); do kill -0 "${pids[i]}" 2>/dev/null || break; sleep 0.1; done
        kill -9 "${pids[i]}" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A display number nobody holds.
display=$((200 + RANDOM % 500))
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=":$display"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
openbox >"$work/wm.log" 2>&1 &
pids+=($!)

mkdir -p "$work/config/Mirelume" "$work/data" "$work/cache"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
args=()
if [ "$io" = jack ]; then
    export JACK_DEFAULT_SERVER="app-cpu-$$"
    jackd -t 10000 -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$work/jack.log" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do grep -q "dummy" "$work/jack.log" 2>/dev/null && break; sleep 0.1; done
    sleep 1
    if [ "$midi" = off ]; then midiin=off midiout=off; else midiin="virtual input" midiout="virtual output"; fi
    printf '[audio]\ndriver=2\nindev=system\noutdev=system\nbuffer=256\nsr=48000\n\n[midi]\nindev=%s\noutdev=%s\ninchan=0\n' \
        "$midiin" "$midiout" >"$work/config/Mirelume/settings.ini"
else
    args+=(--no-io)
fi
[ -n "$skin" ] && export QV_VIZ_SKIN="$skin"

[ "$fps" = 1 ] && export QV_VIZ_DIAG=1
LP_NUM_THREADS=${LP_NUM_THREADS:-2} "$app" "${args[@]}" >"$work/app.log" 2>&1 &
apppid=$!
pids+=($apppid)

window=""
for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --pid "$apppid" 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "no window appeared" >&2; cat "$work/app.log" >&2; exit 1; }

ticks=$(getconf CLK_TCK)
# utime + stime of a process or thread directory; the name in field 2 may hold spaces.
cpu_ticks() { sed 's/^.*) //' "$1/stat" | awk '{print $12 + $13}'; }
# Without the counter's lines (no --fps) grep finds nothing, which must not end the script.
frames() { { grep '^QVVIZDIAG' "$work/app.log" || true; } | grep -o ' frame=[0-9]*' | tail -1 | cut -d= -f2 || true; }

measure() {
    local state=$1
    sleep "$settle"
    local t0 c0 f0 t1 c1 f1
    declare -A before
    if [ "$threads" = 1 ]; then
        for task in /proc/"$apppid"/task/*; do before[$task]=$(cpu_ticks "$task" 2>/dev/null || echo 0); done
    fi
    t0=$(date +%s.%N); c0=$(cpu_ticks "/proc/$apppid"); f0=$(frames); f0=${f0:-0}
    sleep "$seconds"
    t1=$(date +%s.%N); c1=$(cpu_ticks "/proc/$apppid"); f1=$(frames); f1=${f1:-0}
    awk -v s="$state" -v io="$io" -v c="$((c1 - c0))" -v f="$((f1 - f0))" -v t0="$t0" -v t1="$t1" -v hz="$ticks" \
        'BEGIN { w = t1 - t0; printf "%-10s io=%-5s cpu=%6.2f %% of a core  fps=%5.1f  over %.1f s\n", s, io, 100 * c / hz / w, f / w, w }'
    if [ "$threads" = 1 ]; then
        for task in /proc/"$apppid"/task/*; do
            local now
            now=$(cpu_ticks "$task" 2>/dev/null || echo 0)
            # JACK's process threads carry the program's name; their real-time policy tells them apart.
            local policy
            policy=$(sed 's/^.*) //' "$task/stat" 2>/dev/null | awk '{print $39}')
            echo "$((now - ${before[$task]:-0})) $(cat "$task/comm" 2>/dev/null)$([ "${policy:-0}" != 0 ] && echo ' (real-time)')"
        done | sort -rn | head -8 |
            awk -v hz="$ticks" -v w="$seconds" '{ n = $1; $1 = ""; printf "    %6.2f %%%s\n", 100 * n / hz / w, $0 }'
    fi
}

measure shown
xdotool windowminimize "$window"
measure minimised
