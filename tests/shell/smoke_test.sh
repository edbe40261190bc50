#!/usr/bin/env bash
# Starts the real program under Xvfb, waits for a window titled "Kelvora",
# checks that it carries the program's icon in its six sizes and closes it;
# the program must then end by itself with code 0.
set -euo pipefail
program=$1
close_window=$2
scripts=$(dirname "$0")/../../scripts
export XDG_RUNTIME_DIR=$(mktemp -d)
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  unset QT_QPA_PLATFORM
  "$0" & pid=$!
  window=$("$2/find-window.sh" Kelvora) || { echo "no window titled Kelvora"; kill $pid; exit 1; }
  # The title may be set a moment before the icon: a busy machine shows the gap.
  for _ in $(seq 25); do
    sizes=$("$2/window-icon-sizes.sh" "$window" | tr "\n" " ")
    [ -n "$sizes" ] && break
    sleep 0.2
  done
  if [ "$sizes" != "16x16 32x32 48x48 64x64 128x128 256x256 " ]; then
    echo "the window carries icons of sizes: ${sizes:-none}"; kill $pid; exit 1
  fi
  "$1" "$window"
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then echo "still running after its window was closed"; kill $pid; exit 1; fi
  wait $pid
' "$program" "$close_window" "$scripts"
echo "window found with its icon, and closed"
