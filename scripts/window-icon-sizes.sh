#!/usr/bin/env bash
# Prints the sizes of the icons an X window carries (its _NET_WM_ICON
# property: width, height, then the pixels, for each icon), smallest first,
# one "<width>x<height>" a line; nothing when it carries none.
set -euo pipefail
# xprop reads a quarter of a megabyte of a property unless told more; icons take more.
xprop -id "$1" -len 100000000 -notype -f _NET_WM_ICON 32c '$0+\n' _NET_WM_ICON |
  awk -F', *' '/^_NET_WM_ICON[0-9]/ {
    sub(/^_NET_WM_ICON/, "")
    for (i = 1; i < NF; i += 2 + $i * $(i + 1)) print $i "x" $(i + 1)
  }' | sort -n
