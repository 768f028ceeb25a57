#!/usr/bin/env bash
# Makes a release package for the self-update and signs it.
# Usage: tools/make-update-package.sh PRIVATE_KEY.pem OUTPUT_DIR EXECUTABLE [FILE...]
#   PRIVATE_KEY.pem  the release Ed25519 private key (kept off the repository)
#   EXECUTABLE       the new program; it goes to the package's root as "MFCVANTORIX"
#   FILE...          further files, placed beside it at the root
# Writes OUTPUT_DIR/UpdatePackage.zip and OUTPUT_DIR/UpdatePackage.zip.sig (64-byte Ed25519
# signature of the package's bytes), then checks the signature against the key's public half.
# Upload both to <server>/DriverDownload/.
set -euo pipefail

if [ $# -lt 3 ]; then
    sed -n '2,9p' "$0" >&2
    exit 2
fi
key=$(realpath -- "$1")
out=$(realpath -m -- "$2")
executable=$3
shift 3

stage=$(mktemp -d)
trap 'rm -rf -- "$stage"' EXIT
install -m 755 -- "$executable" "$stage/MFCVANTORIX"
names=(MFCVANTORIX)
for file in "$@"; do
    name=$(basename -- "$file")
    install -m 644 -- "$file" "$stage/$name"
    names+=("$name")
done

mkdir -p -- "$out"
package="$out/UpdatePackage.zip"
rm -f -- "$package" "$package.sig"
(cd "$stage" && cmake -E tar cf "$package" --format=zip -- "${names[@]}")
openssl pkeyutl -sign -rawin -inkey "$key" -in "$package" -out "$package.sig"
openssl pkey -in "$key" -pubout -out "$stage/public.pem"
openssl pkeyutl -verify -rawin -pubin -inkey "$stage/public.pem" -in "$package" \
    -sigfile "$package.sig" >/dev/null
version=$(readelf -n "$stage/MFCVANTORIX" 2>/dev/null | grep -A1 VANTORIX | sed -n 's/.*data: //p')
echo "$package ($(stat -c %s "$package") bytes), signed; version note bytes: ${version:-none}"
