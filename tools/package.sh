#!/usr/bin/env bash
# Builds the Debian package of the monitor: a release build of the program alone (no tests, no
# benchmarks), installed under /usr by CPack, with its dependencies read from the shared libraries
# it links. Prints the package's path.
# Usage: tools/package.sh [build dir]   (default: build-package)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-package}"

"$root/tools/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVANTORIX_TESTS=OFF -DVANTORIX_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >/dev/null)
ls "$build"/*.deb
