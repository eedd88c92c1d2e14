#!/usr/bin/env bash
# The running program measured from outside on X11: Xvfb, a private session
# bus with the accessibility bus, trayer as the tray, the test application
# and a throw-away home. Prints
#   - cold start to the tray icon: the first start on a fresh home, then the
#     median of five more starts;
#   - resident memory after sitting idle;
#   - click-to-bubble latency over 50 clicks on the test application's "Save"
#     (button release to the map of the bubble window), median and p90;
#   - resident memory after 1000 more clicks and the same idle time, twice.
# Needs the build's tipwell, tipwell-test-app and desktop_probe.
#   bench/desktop.sh [build folder] [seconds idle]
set -euo pipefail

if [ "${TIPWELL_BENCH_INNER:-}" != 1 ]; then
  build=$(cd "${1:-build}" && pwd)
  idle=${2:-15}
  for tool in tipwell tipwell-test-app desktop_probe; do
    [ -x "$build/$tool" ] || { echo "missing $build/$tool: build first" >&2; exit 2; }
  done
  work=$(mktemp -d)
  mkdir -p "$work/run" && chmod 700 "$work/run"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  echo "machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
  DISPLAY=":$(cat "$work/display")" XDG_RUNTIME_DIR="$work/run" TIPWELL_BENCH_INNER=1 \
    dbus-run-session -- "$0" "$build" "$idle" "$work"
  exit 0
fi

build=$1
idle=$2
work=$3
launcher=$(command -v at-spi-bus-launcher || echo /usr/libexec/at-spi-bus-launcher)
"$launcher" --launch-immediately >/dev/null 2>&1 &
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 && break
  sleep 0.05
done
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
sleep 0.5

QT_QPA_PLATFORM=xcb "$build/tipwell-test-app" >"$work/app" 2>/dev/null &
for _ in $(seq 200); do grep -q '^READY' "$work/app" && break; sleep 0.05; done
centre() { # x,y of the middle of "name=x,y,w,h" in the READY line
  sed -n "s/.* $1=\([0-9-]*\),\([0-9-]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3 \4/p" "$work/app" |
    awk '{ printf "%d,%d", $1 + $3 / 2, $2 + $4 / 2 }'
}
save=$(centre save)
field=$(centre name)
open=$(centre toolbar)

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
  XDG_CACHE_HOME=$work/home/cache QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_DATA_HOME/Tipwell"
# Strict: every click is shown; the shortest bubble, so that the next click
# maps it anew.
echo '{"onboarded": true, "mode": "strict", "bubbleSeconds": 0.5}' >"$XDG_DATA_HOME/Tipwell/settings.json"

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }
p90() { sort -n | awk '{ v[NR] = $1 } END { i = int(NR * 0.9 + 0.999); if (i < 1) i = 1; if (NR) print v[i] }'; }

first=$("$build/desktop_probe" start-to-icon "$build/tipwell")
starts=$(for _ in 1 2 3 4 5; do "$build/desktop_probe" start-to-icon "$build/tipwell"; done)
echo "start to tray icon: first on a fresh home ${first} ms; then median $(echo "$starts" | median) ms (runs: $(echo $starts))"

"$build/tipwell" >/dev/null 2>&1 &
tipwell=$!
sleep "$idle"
rss() { awk '/VmRSS|VmHWM/ { printf "%s %.1f MB  ", $1, $2 / 1024 }' "/proc/$tipwell/status"; echo; }
echo "idle ${idle} s after start: $(rss)"

# A few clicks first: the tap starts a moment after the window does.
"$build/desktop_probe" click-to-bubble "$tipwell" ${save/,/ } 3 >/dev/null
latencies=$("$build/desktop_probe" click-to-bubble "$tipwell" ${save/,/ } 50)
shown=$(echo "$latencies" | grep -v missed || true)
echo "click to bubble over 50 clicks: median $(echo "$shown" | median) ms, p90 $(echo "$shown" | p90) ms," \
  "missed $(echo "$latencies" | grep -c missed || true)"

for batch in 1000 2000; do
  "$build/desktop_probe" clicks 1000 "$save" "$field" "$open"
  sleep "$idle"
  echo "idle ${idle} s after ${batch} more clicks: $(rss)"
done
kill -TERM "$tipwell"
wait "$tipwell" || true
