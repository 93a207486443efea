#!/usr/bin/env bash
# The install as a desktop sees it: the desktop entry passes desktop-file-validate and names an icon that the install
# puts in the hicolor theme, as a scalable picture and at 256 pixels.
set -euo pipefail

build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
entry="$prefix/share/applications/com.harbrook.verrow.desktop"
desktop-file-validate "$entry"
icon="$(sed -n 's/^Icon=//p' "$entry")"
[[ "$icon" == com.harbrook.verrow ]] || { echo "FAIL: Icon=$icon" >&2; exit 1; }
for file in "scalable/apps/$icon.svg" "256x256/apps/$icon.png"; do
    [[ -s "$prefix/share/icons/hicolor/$file" ]] || { echo "FAIL: no $file in the icon theme" >&2; exit 1; }
done
size="$(python3 -c 'import struct, sys
data = open(sys.argv[1], "rb").read(24)
print("%dx%d" % struct.unpack(">II", data[16:24]) if data[:8] == b"\x89PNG\r\n\x1a\n" else "none")' \
    "$prefix/share/icons/hicolor/256x256/apps/$icon.png")"
[[ "$size" == 256x256 ]] || { echo "FAIL: the PNG is $size, not 256x256" >&2; exit 1; }
echo "1 passed, 0 failed"
