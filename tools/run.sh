#!/usr/bin/env bash
# Installs what is missing, builds the monitor and starts it.
# As root it also installs the udev rule that lets a normal user open the units.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTORIX_TESTS=OFF >/dev/null
cmake --build build --target MFCVANTORIX

if [ "$(id -u)" -eq 0 ] && [ -d /etc/udev/rules.d ]; then
    install -m 644 platform/udev/70-vantorix.rules /etc/udev/rules.d/70-vantorix.rules
    if command -v udevadm >/dev/null && udevadm control --reload 2>/dev/null; then
        udevadm trigger --subsystem-match=usb 2>/dev/null || true
    fi
fi

exec build/app/MFCVANTORIX "$@"
