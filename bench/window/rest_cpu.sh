#!/usr/bin/env bash
# The CPU of the windowed program over 60 s on a page at rest (the parents' gate), under Xvfb, as a
# share of one core.
#   bench/window/rest_cpu.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
command -v Xvfb >/dev/null || { echo "rest_cpu: needs Xvfb (apt-get install xvfb)"; exit 2; }
work=$(mktemp -d)
app=
trap 'kill "$xvfb" 2>/dev/null || true; [ -n "$app" ] && kill "$app" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display "$build/app/picturebook" --documents "$work/docs" --script bench/window/rest.txt \
  --trace "$work/trace.txt" 2>"$work/stderr.txt" &
app=$!
for _ in $(seq 1 600); do
  grep -q "scene show passcode" "$work/trace.txt" 2>/dev/null && break
  sleep 0.1
done
sleep 3  # the gate's entrance is over
ticks() { awk '{ print $14 + $15 }' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
t0=$(ticks)
sleep 60
t1=$(ticks)
awk -v a="$t0" -v b="$t1" -v hz="$hz" 'BEGIN { printf "CPU at rest: %.2f s in 60 s, %.1f%% of one core\n", (b - a) / hz, (b - a) / hz / 60 * 100 }'
