#!/bin/sh
# SPDX-License-Identifier: MIT
# What the animation costs in a window: tesmora in a 1920x1080 window under
# its own Xvfb, on llvmpipe, for 540 frames (12 s at 45 frames a second).
# Over the 10 s after a 2 s warm-up, the CPU time of the program and of the
# X server, from /proc/PID/stat, as shares of one core; and the frame rate
# the whole run kept. One line a run.
#
# usage: window-share.sh TESMORA fading|erased [RUNS]
set -eu
program=$1
case $2 in
fading) trail=1 ;;
erased) trail=0 ;;
*) echo "window-share.sh: the trail is fading or erased, not '$2'" >&2; exit 2 ;;
esac
runs=${3:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[General]\nversion=Beta 1\ntrailType=%s\ntrailLength=20\npathType=0\nk=2\n' "$trail" >"$work/Tesmora.ini"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)

Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
while [ ! -s "$work/display" ]; do sleep 0.1; done
display=:$(cat "$work/display")

run=0
while [ $run -lt "$runs" ]; do
    run=$((run + 1))
    start=$(date +%s.%N)
    DISPLAY=$display XDG_CONFIG_HOME=$work LIBGL_ALWAYS_SOFTWARE=1 QT_QPA_PLATFORM=xcb \
        "$program" --size 1920x1080 --seed 3 --frames 540 >/dev/null 2>&1 &
    animation=$!
    sleep 2
    p0=$(ticks $animation); x0=$(ticks $server); t0=$(date +%s.%N)
    sleep 10
    p1=$(ticks $animation); x1=$(ticks $server); t1=$(date +%s.%N)
    wait $animation
    end=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v s="$start" -v e="$end" \
        -v trail="$2" 'BEGIN {
            w = t1 - t0
            printf "%s: program %.1f%% of a core, X server %.1f%%; 540 frames in %.1f s (%.1f fps)\n",
                trail, 100 * p / hz / w, 100 * x / hz / w, e - s, 540 / (e - s)
        }'
done
