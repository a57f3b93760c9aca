#!/usr/bin/env bash
# A windowed run of a script under Xvfb, in real time, with its loop turns logged (--frame-log:
# every turn that presents a frame, and each other one that takes a tap or works over 2 ms), and
# its summary: the longest turn outside the first two seconds, the median presented frame and
# their ratio, the longest wait of a frame for its pictures, the most texture making in a turn,
# each save tap's main-thread work, each scene switch from the tap to its first frame, the
# pictures decoded, the peak resident memory and the CPU time.
#   bench/window/run_window.sh SCRIPT [BUILD_DIR]      (default: build)
# With KEEP=DIR the frame log, trace and time report are kept in DIR.
set -euo pipefail
script=$(realpath "$1")
cd "$(dirname "$0")/../.."
build=${2:-build}
command -v Xvfb >/dev/null || { echo "run_window: needs Xvfb (apt-get install xvfb)"; exit 2; }
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
echo "$(basename "$script"), load: $(uptime | sed 's/.*load average: //')"
DISPLAY=$display /usr/bin/time -v -o "$work/time.txt" "$build/app/picturebook" --documents "$work/docs" \
  --script "$script" --frame-log "$work/frames.txt" --trace "$work/trace.txt" 2>"$work/stderr.txt" ||
  { cat "$work/stderr.txt"; exit 1; }
frames=$work/frames.txt trace=$work/trace.txt
if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP" && cp "$frames" "$trace" "$work/time.txt" "$work/stderr.txt" "$KEEP/"; fi
# Frame log: TIME WORK HELD INPUT CLOCK DRAW MAKING frame|turn [tap] [show NAME TAP_MS|- SHOW_MS]...
median=$(awk '$8 == "frame" { print $2 }' "$frames" | sort -n | awk '{ w[NR] = $1 } END { print w[int((NR + 1) / 2)] + 0 }')
awk -v median="$median" '$8 == "frame" { n++ }
     $1 >= 2000 && $2 > longest { longest = $2; at = $1 }
     $8 == "frame" && $3 > held { held = $3; heldAt = $1 }
     $8 == "frame" && $3 > 0 { waited++ }
     $7 > making { making = $7; makingAt = $1 }
     $7 > 8 { overBudget++ }
     $8 == "turn" { turns++ }
     END {
       printf "presented frames %d, median %.2f ms; turns that presented nothing and worked over 2 ms: %d\n", n, median, turns
       printf "longest turn (after 2 s) %.2f ms at %d ms; longest / median %.2f\n", longest, at, (median > 0 ? longest / median : 0)
       printf "frames that waited for their pictures %d, longest wait %d ms (at %d ms)\n", waited, held, heldAt
       printf "most texture making in a turn %.2f ms (at %d ms); turns over 8 ms of it: %d\n", making, makingAt, overBudget + 0
     }' "$frames"
# A save: the trace line "capture ... library"; its tap is the first tap-marked turn after it.
awk 'FNR == NR { if ($2 == "capture" && $NF == "library") save[++n] = $1; next }
     $9 == "tap" && k < n && $1 >= save[k + 1] { k++; printf "save tap at %d ms: %.2f ms of input work in its turn (%.2f ms in all)\n", $1, $4, $2 }
     END { if (!n) print "no save tap" }' "$trace" "$frames"
# Scene switches: the designed delay is the trace'\''s, from the last tap since the scene before
# was shown to the scene'\''s show; the first frame'\''s line says how long after the tap it came.
awk 'FNR == NR {
       if ($2 == "tap") tap = $1
       if ($2 == "scene" && $3 == "show") { name[++n] = $4; designed[n] = tap >= 0 ? $1 - tap : -1; tap = -1 }
       next
     }
     FNR == 1 { tap = -1 }
     { for (i = 9; i <= NF; i++) if ($i == "show") {
         k++; from = k > 1 ? name[k - 1] : "start"
         if ($(i + 2) == "-")
           printf "switch %s -> %s: no tap; first frame %d ms after the show\n", from, $(i + 1), $(i + 3)
         else
           printf "switch %s -> %s: tap to first frame %d ms, designed %d ms, added %d ms (waited %d ms for pictures)\n",
                  from, $(i + 1), $(i + 2), designed[k], $(i + 2) - designed[k], $3
       } }' tap=-1 "$trace" "$frames"
grep -h "^picturebook: decoded" "$work/stderr.txt" || true
awk '/Maximum resident/ { printf "peak resident memory %.0f MiB\n", $6 / 1024 }
     /User time/ { u = $4 } /System time/ { s = $4 } /Elapsed/ { e = $8 }
     END { printf "CPU %.1f s (user %.1f, system %.1f) in %s\n", u + s, u, s, e }' "$work/time.txt"
sort -k2 -n -r "$frames" | awk 'NR <= 5 {
  printf "  long turn at %d ms: %.2f ms (%s; input %.2f, clock %.2f, drawing %.2f, textures %.2f)\n", $1, $2, $8, $4, $5, $6, $7 }'
