#!/usr/bin/env bash
# The art generator still draws the committed art: every bitmap under art/ and both
# resource scripts, byte for byte, drawn anew into a folder of the test's own.
# Usage: check_art.sh SOURCE_DIR ART_GENERATOR
set -uo pipefail
top=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The generator writes each resource script beside its module's sources, as under the root.
mkdir "$work/mainpanel" "$work/classicgauges"
"$generator" "$work" "$work/contact_sheet.png" > "$work/generator.log" 2>&1 || {
  cat "$work/generator.log"; echo "FAIL the art generator failed"; exit 1; }

failures=0
diff -rq "$top/art" "$work/art" || failures=$((failures + 1))
for module in mainpanel classicgauges; do
  cmp "$top/$module/$module.rc" "$work/$module/$module.rc" || failures=$((failures + 1))
done
if [ $failures -ne 0 ]; then
  echo "FAIL the committed art is not what tools/art_generator draws (./run art draws it anew)"
  exit 1
fi
echo "ok   $(ls "$work"/art/*/*.bmp | wc -l) bitmaps and both resource scripts as committed"
