#!/usr/bin/env bash
# Prints the id of the first X window titled exactly "$1", waiting up to 20
# seconds for it to appear; fails when none does.
for _ in $(seq 100); do
  window=$(xdotool search --name "^$1\$" 2>/dev/null | head -n 1)
  [ -n "$window" ] && { echo "$window"; exit 0; }
  sleep 0.2
done
exit 1
