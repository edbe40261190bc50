#!/usr/bin/env bash
# Installs into a temporary prefix and checks that the program, its desktop
# entry and its icons land where desktops look for them.
set -euo pipefail
build=$(dirname "$(dirname "$1")")  # the build folder, from the program's path
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "$1"; exit 1; }
[ -x "$prefix/bin/kelvora" ] || fail "bin/kelvora missing"
entry="$prefix/share/applications/kelvora.desktop"
[ -f "$entry" ] || fail "desktop entry missing"
grep -qx 'Name=Kelvora' "$entry" || fail "desktop entry: no Name=Kelvora"
grep -qx 'Exec=kelvora' "$entry" || fail "desktop entry: no Exec=kelvora"
grep -qx 'Icon=kelvora' "$entry" || fail "desktop entry: no Icon=kelvora"
grep -q '^Categories=Graphics;' "$entry" || fail "desktop entry: not in Graphics"
grep -q '^Comment=.*diaporama' "$entry" || fail "desktop entry: no French comment"
if command -v desktop-file-validate >/dev/null; then desktop-file-validate "$entry"; fi
for size in 16 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/kelvora.png"
  [ -f "$icon" ] || fail "icon $size missing"
  # The PNG header's width, bytes 16-19, must be the folder's size.
  width=$(od -An -tu1 -j16 -N4 "$icon" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
  [ "$width" -eq "$size" ] || fail "icon $size is $width pixels wide"
done
echo "installed: program, desktop entry, 6 icons"
