#!/bin/sh
# Draws the preview's zoom cursors: a 16 x 16 magnifying glass (lens centred
# at the cursor's hot spot 6,5) with a plus or a minus. Run from this folder.
set -e
for kind in in out; do
  if [ "$kind" = in ]; then plus="line 6,3 6,7"; else plus="point 6,5"; fi
  convert -size 16x16 xc:none \
    -stroke black -strokewidth 3 -draw "line 9,9 14,14" \
    -fill white -stroke black -strokewidth 1.5 -draw "circle 6,5 6,0.5" \
    -stroke black -strokewidth 1 -draw "line 4,5 8,5" \
    -draw "$plus" \
    "magnifying_glass_zoom_${kind}_16_cursor.png"
done
