#!/usr/bin/env bash
# Starts the real program under Xvfb in a French locale, waits for a window
# titled "Kelvora", checks that Qt's French translation is loaded, and closes
# the window; the program must then end by itself with code 0.
set -euo pipefail
program=$1
close_window=$2
export XDG_RUNTIME_DIR=$(mktemp -d)
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  unset QT_QPA_PLATFORM LC_ALL LC_MESSAGES LANGUAGE
  LANG=fr_CH.UTF-8 "$0" & pid=$!
  window=$("$2" Kelvora) || { echo "no window titled Kelvora"; kill $pid; exit 1; }
  qm=/usr/share/qt6/translations/qtbase_fr.qm
  if [ -f $qm ] && ! grep -q $qm /proc/$pid/maps; then echo "$qm not loaded"; kill $pid; exit 1; fi
  "$1" "$window"
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then echo "still running after its window was closed"; kill $pid; exit 1; fi
  wait $pid
' "$program" "$close_window" "$(dirname "$0")/../../scripts/find-window.sh"
echo "window found and closed"
