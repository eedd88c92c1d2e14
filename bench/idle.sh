#!/usr/bin/env bash
# The program at rest beside a bare Qt 6 tray application (bench/desktop/
# bare_tray.cpp), on the same desktop: Xvfb, a private session bus with the
# accessibility bus switched on, trayer as the tray, a throw-away home.
# For each program, taken in turn so that the load falls on all alike:
#   - start to tray icon (process start until its icon is embedded and
#     viewable) and to the icon drawn in it, medians of N starts;
#   - resident memory (VmRSS, and Pss split into file-backed and anonymous)
#     after sitting idle.
#   bench/idle.sh [build folder] [starts] [seconds idle] [another tipwell…]
# Another tipwell (the landed build's, say) is measured beside this build's.
set -euo pipefail

if [ "${TIPWELL_BENCH_INNER:-}" != 1 ]; then
  build=$(cd "${1:-build}" && pwd)
  starts=${2:-9}
  idle=${3:-15}
  shift $(( $# < 3 ? $# : 3 ))
  for tool in tipwell bare_tray desktop_probe; do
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
    dbus-run-session -- "$0" "$build" "$starts" "$idle" "$work" "$@"
  echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  exit 0
fi

build=$1 starts=$2 idle=$3 work=$4
shift 4
launcher=$(command -v at-spi-bus-launcher || echo /usr/libexec/at-spi-bus-launcher)
"$launcher" --launch-immediately >/dev/null 2>&1 &
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null 2>&1 && break
  sleep 0.05
done
trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
sleep 0.5

export HOME=$work/home XDG_DATA_HOME=$work/home/data XDG_CONFIG_HOME=$work/home/config \
  XDG_CACHE_HOME=$work/home/cache QT_QPA_PLATFORM=xcb
mkdir -p "$XDG_DATA_HOME/Tipwell"
echo '{"onboarded": true}' >"$XDG_DATA_HOME/Tipwell/settings.json"

programs=("$build/bare_tray" "$build/tipwell" "$@")
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)] }'; }

# One start of each program in turn, N times (the first start of each is a
# cold one for its files, and left out).
declare -A times drawn
for i in $(seq 0 "$starts"); do
  for p in "${programs[@]}"; do
    read -r ms painted < <("$build/desktop_probe" start-to-icon "$p")
    [ "$i" -gt 0 ] && times[$p]+="$ms " && drawn[$p]+="$painted "
  done
done
for p in "${programs[@]}"; do
  echo "$p: start to tray icon median $(echo ${times[$p]} | tr ' ' '\n' | median) ms (runs: ${times[$p]})"
  echo "$p: start to icon drawn median $(echo ${drawn[$p]} | tr ' ' '\n' | median) ms (runs: ${drawn[$p]})"
done

for p in "${programs[@]}"; do
  "$p" >/dev/null 2>&1 &
  pid=$!
  sleep "$idle"
  rss=$(awk '/VmRSS/ { printf "%.1f", $2 / 1024 }' "/proc/$pid/status")
  pss=$(awk '/^Pss:/ { printf "%.1f", $2 / 1024 } /^Pss_Anon/ { a = $2 } /^Pss_File/ { f = $2 }
             END { printf " (file %.1f, anonymous %.1f)", f / 1024, a / 1024 }' "/proc/$pid/smaps_rollup")
  threads=$(ls "/proc/$pid/task" | wc -l)
  echo "$p: idle ${idle} s: resident ${rss} MB, Pss ${pss} MB, ${threads} threads"
  if [ -n "${TIPWELL_IDLE_MAPS:-}" ]; then
    # The largest mappings by resident size, for finding where it goes.
    awk '/^[0-9a-f]+-[0-9a-f]+ / { name = $6 ? $6 : "[anon]" } /^Rss:/ { r[name] += $2 }
         END { for (n in r) printf "%8.1f MB  %s\n", r[n] / 1024, n }' "/proc/$pid/smaps" | sort -rn | head -25
    echo "threads: $(cat /proc/$pid/task/*/comm | sort | tr '\n' ' ')"
  fi
  kill -TERM "$pid"
  wait "$pid" || true
done
