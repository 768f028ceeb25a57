#!/usr/bin/env bash
# Installs a build into a scratch root and checks what a desktop and a software centre will see:
# every file in its place, the menu entry and the metainfo accepted by their validators, and the
# names that tie them together (command, icon, desktop id) pointing at files that are there.
# Usage: check_install.sh <build dir>
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
usr="$root/usr"
id=com.vantorix.MFCVANTORIX
desktop="$usr/share/applications/$id.desktop"
metainfo="$usr/share/metainfo/$id.metainfo.xml"

fail=0
expect_file() {
    if [ ! -f "$1" ]; then
        echo "missing: ${1#"$root"}"
        fail=1
    fi
}
expect_file "$usr/bin/MFCVANTORIX"
expect_file "$usr/lib/udev/rules.d/70-vantorix.rules"
expect_file "$desktop"
expect_file "$metainfo"
expect_file "$usr/share/icons/hicolor/scalable/apps/$id.svg"
for size in 16 24 32 48 64 128 256; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    expect_file "$png"
    if [ -f "$png" ]; then
        # An icon theme size folder must hold pictures of exactly that size.
        dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        [ "$dims" = "${size}x${size}" ] || { echo "$png is $dims"; fail=1; }
    fi
done
[ -x "$usr/bin/MFCVANTORIX" ] || { echo "the executable is not executable"; fail=1; }
[ $fail -eq 0 ] || exit 1

desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"

key() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(key Exec)" = MFCVANTORIX ] || { echo "Exec does not name the installed command"; fail=1; }
[ "$(key Icon)" = "$id" ] || { echo "Icon does not name the installed icon"; fail=1; }
grep -q '^Categories=System;Monitor;$' "$desktop" || { echo "Categories differ"; fail=1; }
grep -q '^Name\[zh_CN\]=' "$desktop" || { echo "no Chinese name"; fail=1; }
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    { echo "metainfo does not launch the installed entry"; fail=1; }
[ "$(grep -c '<screenshot[ >]' "$metainfo")" -ge 3 ] || { echo "screenshots missing"; fail=1; }
exit $fail
