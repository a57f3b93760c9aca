#!/usr/bin/env bash
# A windowed story run under Xvfb with every frame logged: prints the longest and the median
# frame's main-thread work, the longest wait of a frame for the pictures it shows (the last frame
# stays up meanwhile), the pictures decoded, the peak resident
# memory and the CPU time of the run.
#   bench/window/run_story.sh [BUILD_DIR]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
command -v Xvfb >/dev/null || { echo "run_story: needs Xvfb (apt-get install xvfb)"; exit 2; }
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
DISPLAY=$display /usr/bin/time -v -o "$work/time.txt" "$build/app/picturebook" --documents "$work/docs" \
  --script bench/window/story.txt --frame-log "$work/frames.txt" --trace "$work/trace.txt" 2>"$work/stderr.txt"
sort -k2 -n "$work/frames.txt" | awk '{ w[NR] = $2 } END {
  printf "frames %d, median %.2f ms, longest %.2f ms, ratio %.2f\n", NR, w[int((NR + 1) / 2)], w[NR], w[NR] / w[int((NR + 1) / 2)] }'
awk '$3 > held { held = $3; at = $1 } $3 > 0 { n++ }
     END { printf "frames that waited for their pictures %d, longest wait %d ms (at %d ms)\n", n, held, at }' "$work/frames.txt"
grep -h "^picturebook: decoded" "$work/stderr.txt" || true
awk '/Maximum resident/ { printf "peak resident memory %.0f MiB\n", $6 / 1024 }
     /User time/ { u = $4 } /System time/ { s = $4 } /Elapsed/ { e = $8 }
     END { printf "CPU %.1f s (user %.1f, system %.1f) in %s\n", u + s, u, s, e }' "$work/time.txt"
sort -k2 -n -r "$work/frames.txt" | head -5 | awk '{ printf "  slow frame at %d ms: %.2f ms\n", $1, $2 }'
