#!/usr/bin/env bash
# Takes the README's screenshots from the real program under Xvfb, driven by
# the keyboard alone: the four step tabs while a slideshow of the classic
# pages is made (a folder typed on "Etape 1" and "Continuer", three pictures
# copied, "Etape 2"'s two buttons, "Etape 3"'s run), then the same slideshow
# made again in the modern presentation, and both in headless Chromium on a
# phone and a desktop (scripts/page-screenshots.mjs).
# Usage: scripts/screenshots.sh [build folder]   (writes docs/etape-1.png ... docs/etape-4.png,
# docs/classique-*.png and docs/moderne-*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
scripts/install-packages.sh xvfb xauth xdotool x11-apps netpbm chromium nodejs
[ -d node_modules/playwright-core ] || npm ci --no-audit --no-fund --loglevel=error
[ -x "$build/shell/kelvora" ] || { cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=OFF >/dev/null; cmake --build "$build" --target kelvora; }
mkdir -p docs
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELVORA_WORK=$work KELVORA_PROGRAM=$PWD/$build/shell/kelvora KELVORA_DOCS=$PWD/docs
export USERPROFILE=$work XDG_RUNTIME_DIR=$work
# Three pictures to copy into the image folder once Step 1 has made it: a lake
# under hills and a sky, in three lights, the sizes photos have there.
python3 - "$work" <<'PY'
import math, struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
scenes = [(1200, 810, (70, 130, 200), (250, 200, 150), (40, 70, 60)),
          (540, 810, (30, 40, 90), (240, 120, 80), (50, 40, 60)),
          (1200, 810, (110, 160, 210), (230, 235, 240), (70, 90, 70))]
for n, (w, h, top, horizon, hill) in enumerate(scenes, start=1):
    rows = bytearray()
    for y in range(h):
        v = y / h
        rows.append(0)
        for x in range(w):
            u = x / w
            ridge = 0.45 + 0.08 * math.sin(u * 7 + n) + 0.05 * math.sin(u * 19 + 2 * n)
            if v < ridge:
                c = [a + (b - a) * v / ridge for a, b in zip(top, horizon)]
            elif v < 0.62:
                c = [a * (0.7 + 0.3 * math.sin(u * 40 + v * 25)) for a in hill]
            else:
                t = (v - 0.62) / 0.38
                ripple = 12 * math.sin(y * 0.9 + 6 * math.sin(u * 20))
                c = [a * (1 - t) * 0.8 + b * t * 0.4 + ripple for a, b in zip(horizon, top)]
            rows += bytes(max(0, min(255, int(k))) for k in c)
    with open("%s/picture-%02d.png" % (sys.argv[1], n), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b""))
PY
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  set -euo pipefail
  unset QT_QPA_PLATFORM
  shot() {
    [ "$shots" = yes ] || return 0
    sleep 1
    geometry=$(xdotool getwindowgeometry "$window" | awk "/Position/ {print \$2}")
    xwd -silent -root | xwdtopnm 2>/dev/null \
      | pnmcut -left "${geometry%,*}" -top "${geometry#*,}" -width 1232 -height 841 | pnmtopng > "$KELVORA_DOCS/$1.png"
  }
  keys() { xdotool key --delay 120 "$@"; }
  # One run of the program from a new folder to its slideshow:
  # session <folder name> <classic|modern> <shots: yes|no>
  session() {
    shots=$3
    "$KELVORA_PROGRAM" & pid=$!
    window=$(scripts/find-window.sh Kelvora)
    sleep 1
    xdotool type --delay 20 "$KELVORA_WORK/$1"
    keys Tab space                                    # "Continuer"
    if [ "$2" = modern ]; then
      keys Tab Tab Tab Tab Down                       # "Présentation": "Visionneuse moderne"
    fi
    shot etape-1
    for n in 01 02 03; do cp "$KELVORA_WORK/picture-$n.png" "$KELVORA_WORK/$1/images_h810/$n.png"; done
    keys ctrl+Tab                                     # "Etape 2", on "Créer index.html"
    keys Tab Tab Tab Tab Tab Tab Tab space            # "Mettre à jour index.html"
    shot etape-2
    keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab space   # "Créer index.html"
    keys space                                        # "Traiter les images"
    sleep 2
    shot etape-4
    keys ctrl+shift+Tab
    shot etape-3
    kill $pid
    wait $pid || true
  }
  session Chillon classic yes
  session Chillon-moderne modern no
'
node scripts/page-screenshots.mjs "$work/Chillon" "$work/Chillon-moderne" docs
ls -la docs
