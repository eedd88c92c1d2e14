#!/usr/bin/env bash
# Idle resident memory of the running program on X11 with its tray icon:
# Xvfb, a private session bus, trayer as the tray, a throw-away home. Prints
# the program's VmRSS after it has sat idle for a while.
#   bench/idle_rss.sh [build folder] [seconds idle]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
idle=${2:-20}
work=$(mktemp -d)
display=":$((200 + RANDOM % 400))"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1

mkdir -p "$work/data/Tipwell" "$work/run"
chmod 700 "$work/run"
echo '{"onboarded": true}' >"$work/data/Tipwell/settings.json"

DISPLAY=$display HOME=$work XDG_DATA_HOME=$work/data XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run \
dbus-run-session -- bash -c '
  trayer --edge top --align right --widthtype request --height 24 >/dev/null 2>&1 &
  tray=$!
  sleep 1
  "$0/tipwell" >/dev/null 2>&1 &
  tipwell=$!
  sleep "$1"
  windows=$(xdotool search --pid "$tipwell" 2>/dev/null | wc -l)
  echo "tray icon windows: $windows"
  grep -E "VmRSS|VmHWM" /proc/$tipwell/status
  kill -TERM "$tipwell"; wait "$tipwell" || true
  kill "$tray" 2>/dev/null || true
' "$build" "$idle"
