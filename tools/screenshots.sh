#!/usr/bin/env bash
# Regenerates the dashboard screenshots in docs/screenshots: the direct unit's dashboard, the
# bridged unit's home page and its settings page, rendered offscreen with simulated units.
# Usage: tools/screenshots.sh [build dir] [WIDTHxHEIGHT ...]   (default: build, 1240x716)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
shift || true
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1240x716)

if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja
fi
ninja -C "$build" dashshot

# The pointer rests over a bottom panel, so its hover frame shows.
VANTORIX_SHOT_POINTER=700,600 QT_QPA_PLATFORM=offscreen \
    "$build/tools/dashshot/dashshot" "$root/docs/screenshots" "${sizes[@]}"
