#!/usr/bin/env bash
# Takes the README's screenshots of the four step tabs from the real program
# under Xvfb, driven by the keyboard alone: a folder typed on "Etape 1" and
# "Continuer", three pictures copied, "Etape 2"'s two buttons, "Etape 3"'s run.
# Usage: scripts/screenshots.sh [build folder]   (writes docs/etape-1.png ... docs/etape-4.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scripts/install-packages.sh xvfb xauth xdotool x11-apps netpbm
[ -x "$build/shell/kelvora" ] || { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF >/dev/null; cmake --build "$build" --target kelvora; }
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVORA_WORK=$work KELVORA_PROGRAM=$PWD/$build/shell/kelvora KELVORA_DOCS=$PWD/docs
export USERPROFILE=$work XDG_RUNTIME_DIR=$work
# Three small photos to copy into the image folder once Step 1 has made it.
python3 - "$work" <<'PY'
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
for n, (w, h, tint) in enumerate([(300, 200, 0), (200, 300, 60), (300, 200, 120)], start=1):
    rows = b"".join(b"\0" + b"".join(bytes(((x + tint) % 256, (y * 255 // h), 160)) for x in range(w)) for y in range(h))
    with open("%s/picture-%02d.png" % (sys.argv[1], n), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))
PY
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  unset QT_QPA_PLATFORM
  "$KELVORA_PROGRAM" & pid=$!
  window=$(scripts/find-window.sh Kelvora)
  sleep 1
  shot() {
    sleep 1
    geometry=$(xdotool getwindowgeometry "$window" | awk "/Position/ {print \$2}")
    xwd -silent -root | xwdtopnm 2>/dev/null \
      | pnmcut -left "${geometry%,*}" -top "${geometry#*,}" -width 1232 -height 841 | pnmtopng > "$KELVORA_DOCS/$1.png"
  }
  keys() { xdotool key --delay 120 "$@"; }
  xdotool type --delay 20 "$KELVORA_WORK/Chillon"
  keys Tab space                                    # "Continuer"
  shot etape-1
  for n in 01 02 03; do cp "$KELVORA_WORK/picture-$n.png" "$KELVORA_WORK/Chillon/images_h810/$n.png"; done
  keys ctrl+Tab                                     # "Etape 2", on "Créer index.html"
  keys Tab Tab Tab Tab Tab Tab Tab space            # "Mettre à jour index.html"
  shot etape-2
  keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space   # "Créer index.html"
  keys space                                        # "Traiter les images"
  shot etape-4
  keys ctrl+shift+Tab
  shot etape-3
  kill $pid
'
ls -la docs
