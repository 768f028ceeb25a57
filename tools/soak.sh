#!/usr/bin/env bash
# Soak run: the monitor against the simulated units on a virtual X display, with the units pulled
# out and plugged back in (F8) every few seconds, for a number of minutes. Samples the program's
# resident memory, CPU time and threads from /proc and fails on
#   - memory growth beyond noise: after the warm-up, the least-squares trend of the resident size
#     over the run may add at most SOAK_GROWTH_MIB (default 16) MiB or 5 % of the starting size;
#   - steady growth: over the last half of the measured part, by when caches (fonts, glyphs, text
#     sprites, the allocator's arenas) have filled and level off, the trend may rise at most
#     SOAK_RATE_KIB (default 80) KiB a minute. A leak keeps its pace; a short run would never
#     reach the total limit with it.
#   - a hang: the window's picture stays the same across SOAK_HANG_TOGGLES (default 4) plug
#     changes in a row, or the X server stops answering for it (every change of the units changes
#     the connection mark, so a window that is still painting always looks different);
#   - a crash or an early exit, and any sanitizer report (run it on a sanitizer build).
# At the end the window is closed with Escape, so a leak check at exit runs too.
#
# Usage: tools/soak.sh [minutes] [executable]   (default: 10, build-asan/app/MFCVANTORIX)
# Environment: SOAK_UNITS (default "bridged"), SOAK_CHURN seconds between plug changes (3),
#              SOAK_GROWTH_MIB and SOAK_RATE_KIB (the limits above),
#              SOAK_SAMPLE seconds between samples (10), SOAK_OUT folder for the logs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
minutes="${1:-10}"
exe="${2:-$root/build-asan/app/MFCVANTORIX}"
units="${SOAK_UNITS:-bridged}"
churn="${SOAK_CHURN:-3}"
sample_every="${SOAK_SAMPLE:-10}"
hang_toggles="${SOAK_HANG_TOGGLES:-4}"
growth_mib="${SOAK_GROWTH_MIB:-16}"
rate_kib="${SOAK_RATE_KIB:-80}"
out="${SOAK_OUT:-$(mktemp -d /tmp/vantorix-soak.XXXXXX)}"
mkdir -p "$out"

for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "soak: $tool missing (tools/install-deps.sh)"; exit 2; }
done
[ -x "$exe" ] || { echo "soak: no executable at $exe"; exit 2; }

pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and tells it on a pipe.
exec {dfd}<> <(:)
Xvfb -displayfd "$dfd" -screen 0 1400x900x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 10 display_number <&"$dfd" || { echo "soak: Xvfb did not start"; exit 2; }
export DISPLAY=":$display_number"

export VANTORIX_SIMULATE="$units"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}:log_path=$out/sanitizer"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}:log_path=$out/sanitizer"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}"
export TSAN_OPTIONS="${TSAN_OPTIONS:-}:log_path=$out/sanitizer"
unset QT_QPA_PLATFORM
"$exe" >"$out/program.log" 2>&1 &
app=$!
pids+=($app)

window=""
for _ in $(seq 1 100); do
    window=$(xdotool search --pid "$app" --onlyvisible --name '^MFCVANTORIX$' 2>/dev/null | head -1) || true
    [ -n "$window" ] && break
    sleep 0.2
done
[ -n "$window" ] || { echo "soak: the window did not appear"; cat "$out/program.log"; exit 1; }

ticks_per_second=$(getconf CLK_TCK)
samples="$out/samples.tsv"
echo -e "seconds\trss_kib\tcpu_ticks\tthreads\ttoggles" >"$samples"
sample() {  # seconds since start
    local rss threads ticks
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$app/status")
    threads=$(awk '/^Threads:/ {print $2}' "/proc/$app/status")
    # utime and stime are fields 14 and 15; the name (field 2) has no blanks here.
    ticks=$(awk '{print $14 + $15}' "/proc/$app/stat")
    echo -e "$1\t$rss\t$ticks\t$threads\t$toggles" >>"$samples"
}

picture() { timeout 10 xwd -silent -id "$window" 2>/dev/null | md5sum | cut -d' ' -f1; }

failure=""
toggles=0
same=0
last_picture=""
start=$(date +%s)
end=$((start + minutes * 60))
next_sample=$start
echo "soak: $minutes min, units \"$units\", F8 every ${churn}s, logs in $out"
while [ "$(date +%s)" -lt "$end" ]; do
    now=$(date +%s)
    if ! kill -0 "$app" 2>/dev/null; then
        failure="the program ended after $((now - start)) s"
        break
    fi
    if [ "$now" -ge "$next_sample" ]; then
        sample $((now - start))
        next_sample=$((next_sample + sample_every))
    fi
    if ! timeout 10 xdotool key --window "$window" F8 2>/dev/null; then
        failure="the X server stopped answering for the window"
        break
    fi
    toggles=$((toggles + 1))
    sleep "$churn"
    current=$(picture)
    if [ -z "$current" ] || [ "$current" = d41d8cd98f00b204e9800998ecf8427e ]; then
        failure="the window's picture could not be read"
        break
    fi
    if [ "$current" = "$last_picture" ]; then
        same=$((same + 1))
        if [ "$same" -ge "$hang_toggles" ]; then
            failure="hang: the window did not change across $same plug changes"
            break
        fi
    else
        same=0
    fi
    last_picture=$current
    if compgen -G "$out/sanitizer*" >/dev/null; then
        failure="sanitizer report"
        break
    fi
done

if [ -z "$failure" ]; then
    sample $(($(date +%s) - start))
    xdotool key --window "$window" Escape 2>/dev/null || true
    for _ in $(seq 1 150); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    if kill -0 "$app" 2>/dev/null; then
        failure="the window did not close on Escape"
    else
        wait "$app" && status=0 || status=$?
        [ "$status" -eq 0 ] || failure="the program exited with status $status"
    fi
fi
if compgen -G "$out/sanitizer*" >/dev/null; then
    failure="${failure:+$failure; }sanitizer report: $(ls "$out"/sanitizer*)"
    cat "$out"/sanitizer* | head -60
fi

# Figures: memory trend after the warm-up (the first fifth of the run, at least one minute).
warmup=$((minutes * 60 / 5))
[ "$warmup" -lt 60 ] && warmup=60
awk -F'\t' -v warm="$warmup" -v hz="$ticks_per_second" -v limit_mib="$growth_mib" \
    -v rate_limit="$rate_kib" '
    function trend(from, to,    i, k, sx, sy, sxx, sxy) {  # KiB per second over samples from..to
        k = to - from + 1
        for (i = from; i <= to; i++) {
            sx += ts[i]; sy += rs[i]; sxx += ts[i] * ts[i]; sxy += ts[i] * rs[i]
        }
        return (k * sxy - sx * sy) / (k * sxx - sx * sx)
    }
    NR == 1 { next }
    { last_t = $1; last_ticks = $3; last_rss = $2; threads_max = ($4 > threads_max ? $4 : threads_max) }
    NR == 2 { first_ticks = $3; first_t = $1; threads_min = $4 }
    $4 < threads_min { threads_min = $4 }
    $1 >= warm {
        if (n == 0) { rss0 = $2; t0 = $1; ticks0 = $3 }
        n++; sx += $1; sy += $2; sxx += $1 * $1; sxy += $1 * $2; ts[n] = $1; rs[n] = $2
        rss_max = ($2 > rss_max ? $2 : rss_max)
    }
    END {
        if (n < 3) { print "soak: too few samples after the warm-up for a trend"; exit 0 }
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx)   # KiB per second
        half = int((n + 1) / 2)
        late = (n - half + 1 >= 3) ? trend(half, n) : slope
        growth = slope * (last_t - t0)
        limit = limit_mib * 1024
        if (rss0 * 0.05 > limit) limit = rss0 * 0.05
        cpu = (last_ticks - ticks0) / hz / (last_t - t0) * 100
        printf "soak: %d s, %d plug changes; RSS %.1f MiB after warm-up, %.1f MiB at the end, max %.1f MiB\n",
               last_t, '"$toggles"', rss0 / 1024, last_rss / 1024, rss_max / 1024
        printf "soak: RSS trend %+.1f KiB/min = %+.1f MiB over the measured %d s (limit %.1f MiB)\n",
               slope * 60, growth / 1024, last_t - t0, limit / 1024
        printf "soak: RSS trend over the last half %+.1f KiB/min (limit %d KiB/min)\n",
               late * 60, rate_limit
        printf "soak: CPU %.1f %% of one core on average after the warm-up; threads %d..%d\n",
               cpu, threads_min, threads_max
        if (growth > limit) { print "GROWTH"; }
        if (late * 60 > rate_limit) { print "STEADY"; }
    }' "$samples" | tee "$out/figures.txt"
if grep -q '^GROWTH' "$out/figures.txt"; then
    failure="${failure:+$failure; }resident memory grew beyond noise"
fi
if grep -q '^STEADY' "$out/figures.txt"; then
    failure="${failure:+$failure; }resident memory still growing steadily at the end"
fi

if [ -n "$failure" ]; then
    echo "soak: FAILED: $failure (logs in $out)"
    exit 1
fi
echo "soak: passed (samples in $samples)"
