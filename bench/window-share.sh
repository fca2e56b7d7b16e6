#!/bin/sh
# SPDX-License-Identifier: MIT
# What the animation costs on a display: tesmora on a 1920x1080 screen, on
# llvmpipe, for 540 frames (12 s at 45 frames a second).
#   x11:     a 1920x1080 window under its own Xvfb;
#   wayland: --fullscreen under its own headless sway (pixman renderer),
#            run as the user nobody when this runs as root (sway will not
#            run as root).
# Over the 10 s after a 2 s warm-up, the CPU time of the program and of the
# display server, from /proc/PID/stat, as shares of one core, and as
# milliseconds per frame at the frame rate the whole run kept. One line a
# run.
#
# usage: window-share.sh TESMORA fading|erased [RUNS] [x11|wayland]
set -eu
program=$(realpath "$1")
case $2 in
fading) trail=1 ;;
erased) trail=0 ;;
*) echo "window-share.sh: the trail is fading or erased, not '$2'" >&2; exit 2 ;;
esac
runs=${3:-3}
host=${4:-x11}
work=$(mktemp -d)
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
printf '[General]\nversion=Beta 1\ntrailType=%s\ntrailLength=20\npathType=0\nk=2\n' "$trail" >"$work/Tesmora.ini"
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
# As the user the compositor runs as; only ever started with &, in a
# subshell that exec leaves with the program's own process id.
as_user() { exec "$@"; }

case $host in
x11)
    # -noreset: a server that resets as the last client leaves now and then
    # left the next run's connection waiting for minutes, measured as 0%.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" >/dev/null 2>&1 &
    server=$!
    trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
    while [ ! -s "$work/display" ]; do sleep 0.1; done
    display="DISPLAY=:$(cat "$work/display") QT_QPA_PLATFORM=xcb"
    mode="--size 1920x1080"
    server_pid() { echo $server; }
    ;;
wayland)
    if [ "$(id -u)" -eq 0 ]; then
        chown -R nobody "$work"
        as_user() { exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
    fi
    mkdir -m 700 "$work/run"
    [ "$(id -u)" -ne 0 ] || chown nobody "$work/run"
    printf 'output HEADLESS-1 resolution 1920x1080\n' >"$work/sway.conf"
    as_user env -i HOME="$work" XDG_RUNTIME_DIR="$work/run" WLR_BACKENDS=headless WLR_RENDERER=pixman \
        WLR_LIBINPUT_NO_DEVICES=1 PATH="$PATH" sway -c "$work/sway.conf" >"$work/sway.log" 2>&1 &
    server=$!
    trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
    while [ -z "$(ls "$work/run" | grep '^wayland-[0-9]*$' || true)" ]; do sleep 0.1; done
    display="WAYLAND_DISPLAY=$(ls "$work/run" | grep '^wayland-[0-9]*$') XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=wayland"
    mode="--fullscreen"
    server_pid() { echo $server; }
    ;;
*) echo "window-share.sh: the display is x11 or wayland, not '$host'" >&2; exit 2 ;;
esac

run=0
while [ $run -lt "$runs" ]; do
    run=$((run + 1))
    start=$(date +%s.%N)
    # shellcheck disable=SC2086
    as_user env -i HOME="$work" PATH="$PATH" $display XDG_CONFIG_HOME="$work" LIBGL_ALWAYS_SOFTWARE=1 \
        "$program" $mode --seed 3 --frames 540 >/dev/null 2>&1 &
    animation=$!
    sleep 2
    p0=$(ticks $animation); x0=$(ticks "$(server_pid)"); t0=$(date +%s.%N)
    sleep 10
    p1=$(ticks $animation); x1=$(ticks "$(server_pid)"); t1=$(date +%s.%N)
    wait $animation
    end=$(date +%s.%N)
    awk -v p=$((p1 - p0)) -v x=$((x1 - x0)) -v hz="$hz" -v t0="$t0" -v t1="$t1" -v s="$start" -v e="$end" \
        -v trail="$2" -v host="$host" 'BEGIN {
            w = t1 - t0; fps = 540 / (e - s)
            if (p == 0) {
                printf "%s %s: the program used no time while measured (it was not drawing); run %.1f s\n", host, trail, e - s
                exit
            }
            printf "%s %s: program %.1f%% of a core, display server %.1f%%; 540 frames in %.1f s (%.1f fps); a frame: program %.2f ms, server %.2f ms\n",
                host, trail, 100 * p / hz / w, 100 * x / hz / w, e - s, fps,
                1000 * p / hz / w / fps, 1000 * x / hz / w / fps
        }'
done
