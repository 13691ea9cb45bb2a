#!/usr/bin/env bash
# The art generator still draws the committed art: every bitmap under art/, both
# resource scripts and the panel windows' backgrounds beside each panel.cfg, byte for
# byte, drawn anew into a folder of the test's own.
# Usage: check_art.sh SOURCE_DIR ART_GENERATOR
set -uo pipefail
top=$1
generator=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The generator writes each resource script beside its module's sources, as under the root,
# and each background beside the panel.cfg that places the gauges and names the file.
mkdir "$work/mainpanel" "$work/classicgauges" "$work/panel" "$work/panel/classic"
cp "$top/panel/panel.cfg" "$work/panel/"
cp "$top/panel/classic/panel.cfg" "$work/panel/classic/"
"$generator" "$work" "$work/contact_sheet.png" > "$work/generator.log" 2>&1 || {
  cat "$work/generator.log"; echo "FAIL the art generator failed"; exit 1; }

failures=0
diff -rq "$top/art" "$work/art" || failures=$((failures + 1))
for module in mainpanel classicgauges; do
  cmp "$top/$module/$module.rc" "$work/$module/$module.rc" || failures=$((failures + 1))
done
backgrounds=0
for drawn in "$work"/panel/*.bmp "$work"/panel/classic/*.bmp; do
  [ -e "$drawn" ] || continue
  backgrounds=$((backgrounds + 1))
  cmp "$top/${drawn#"$work"/}" "$drawn" || failures=$((failures + 1))
done
for committed in "$top"/panel/*.bmp "$top"/panel/classic/*.bmp; do
  [ -e "$committed" ] && [ ! -e "$work/${committed#"$top"/}" ] && {
    echo "${committed#"$top"/} is committed but not drawn"; failures=$((failures + 1)); }
done
if [ $failures -ne 0 ]; then
  echo "FAIL the committed art is not what tools/art_generator draws (./run art draws it anew)"
  exit 1
fi
echo "ok   $(ls "$work"/art/*/*.bmp | wc -l) bitmaps, both resource scripts and $backgrounds panel backgrounds as committed"
