#!/usr/bin/env bash
# Builds the raffle and starts it.
#  - On the current display when $DISPLAY is set and reachable: in the foreground
#    (Escape or the exit button ends it).
#  - Otherwise on a virtual screen: starts Xvfb (1024x768x24) on a free display, starts
#    the raffle there in the background, saves a screenshot to build/screenshot.png and
#    leaves both running; the X server stops when the raffle ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/deps.sh run
# The program alone: the tests and benchmarks need packages of their own (scripts/test.sh
# turns the tests on again in the same folder).
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRAFFLE_BUILD_TESTS=OFF -DRAFFLE_BUILD_BENCH=OFF
cmake --build build -j"$(nproc)" --target raffle
raffle="$root/build/src/app/raffle"

# The first screen offers nothing to do: the start button stays grey until the operator
# applies the settings through a hidden spot, so say how to get to a first draw.
first_draw() {
    echo "run: to draw: double-click the top-right corner just below the × (the settings panel opens),"
    echo "run:   click \"确定设置\" (the start button turns orange), then rest the mouse on the start"
    echo "run:   button while the power bar runs and click; Escape ends the raffle"
}

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
    echo "run: starting the raffle on display $DISPLAY"
    first_draw
    exec "$raffle"
fi

state=$(mktemp -d /tmp/raffle-run.XXXXXX)
export XDG_RUNTIME_DIR="$state/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

# Xvfb picks a free display number itself and writes it once it accepts connections.
setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$state/display" >"$state/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$state/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "run: Xvfb failed:" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    sleep 0.1
done
[ -s "$state/display" ] || { echo "run: Xvfb did not start" >&2; kill "$xvfb_pid"; exit 1; }
export DISPLAY=":$(head -n1 "$state/display")"

# A detached watcher runs the raffle and stops the X server once the raffle has ended.
setsid bash -c '
    cd "$1"
    "$2" >"$3/raffle.log" 2>&1 &
    echo $! >"$3/raffle.pid"
    wait $!
    kill "$4" 2>/dev/null
' run-raffle "$state" "$raffle" "$state" "$xvfb_pid" </dev/null >/dev/null 2>&1 &
for _ in $(seq 50); do
    [ -s "$state/raffle.pid" ] && break
    sleep 0.1
done
[ -s "$state/raffle.pid" ] || { echo "run: the raffle did not start" >&2; kill "$xvfb_pid"; exit 1; }
raffle_pid=$(cat "$state/raffle.pid")

# Wait for the main window to be mapped (its class is the executable's name).
mapped=""
for _ in $(seq 150); do
    if ! kill -0 "$raffle_pid" 2>/dev/null; then
        echo "run: the raffle ended at start:" >&2
        cat "$state/raffle.log" >&2
        exit 1  # the watcher has stopped the X server
    fi
    if [ -n "$(xdotool search --onlyvisible --class '^raffle$' 2>/dev/null)" ]; then
        mapped=yes
        break
    fi
    sleep 0.1
done
if [ -z "$mapped" ]; then
    echo "run: no raffle window appeared within 15 s (log: $state/raffle.log)" >&2
    kill "$raffle_pid"
    exit 1
fi

sleep 2
import -window root "$root/build/screenshot.png"
echo "run: screenshot saved to $root/build/screenshot.png"
echo "run: the raffle is running on display $DISPLAY (PID $raffle_pid; Xvfb PID $xvfb_pid)"
echo "run: look with: DISPLAY=$DISPLAY import -window root shot.png"
echo "run: a first draw, with xdotool on that display:"
echo "    export DISPLAY=$DISPLAY"
echo "    xdotool mousemove 1005 41 click --repeat 2 1      # the settings spot: the panel opens"
echo "    xdotool mousemove 869 616 click 1                 # \"确定设置\": the start button turns orange"
echo "    xdotool mousemove 300 650 sleep 0.2 mousemove 597 483 sleep 0.6 click 1   # rest on start, click"
echo "run: stop it with: kill $raffle_pid   (the X server then stops too; output in $state/raffle.log)"
