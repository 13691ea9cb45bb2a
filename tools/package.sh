#!/usr/bin/env bash
# The zip a simulator user installs: both modules, the panel configurations with the
# windows' background bitmaps beside each, and how to install them. Same inputs, same bytes, on any machine: fixed times and modes, a fixed
# order, no extra attributes.
# Usage: tools/package.sh MODULE_DIR OUT.zip
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: tools/package.sh MODULE_DIR OUT.zip" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
modules=$(cd "$1" && pwd)
out=$(mkdir -p "$(dirname "$2")" && cd "$(dirname "$2")" && pwd)/$(basename "$2")
name=czech-panel
# The zip replaces only a regular file: renaming over a device or a FIFO would replace
# it, and over a symbolic link the link (the target's own path is the one to give).
if [ -L "$out" ] || { [ -e "$out" ] && [ ! -f "$out" ]; }; then
  echo "package.sh: $out is not a regular file; nothing written" >&2
  exit 1
fi
# Everything is made in a folder beside the zip, named with this run's process id, and
# the zip renamed out of it whole. A run that is stopped removes its folder; one that is
# killed outright leaves it to the next run, which removes it once its process is gone.
folder=$(dirname "$out")
for old in "$folder"/.czech-panel-package.*; do
  [ -d "$old" ] && [ ! -L "$old" ] || continue
  pid=${old##*/.czech-panel-package.}; pid=${pid%%.*}
  [[ "$pid" =~ ^[0-9]+$ ]] && [ ! -e "/proc/$pid" ] && rm -rf "$old"
done
stage=$(mktemp -d "$folder/.czech-panel-package.$$.XXXXXX")
trap 'rm -rf "$stage"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

mkdir -p "$stage/$name/gauges" "$stage/$name/panel" "$stage/$name/panel.classic"
cp "$modules/mainpanel.gau" "$modules/classicgauges.gau" "$stage/$name/gauges/"
# Text files with the line ends of the simulator's platform.
sed 's/$/\r/' "$top/panel/panel.cfg" > "$stage/$name/panel/panel.cfg"
sed 's/$/\r/' "$top/panel/classic/panel.cfg" > "$stage/$name/panel.classic/panel.cfg"
sed 's/$/\r/' "$top/panel/INSTALL.txt" > "$stage/$name/INSTALL.txt"
# The backgrounds each panel.cfg names (file=), as the art generator wrote them.
cp "$top"/panel/*.bmp "$stage/$name/panel/"
cp "$top"/panel/classic/*.bmp "$stage/$name/panel.classic/"
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
find "$stage/$name" -exec touch -h -d '2004-01-01 00:00:00 UTC' {} +
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -q "$stage/$name.zip" -@)
chmod 644 "$stage/$name.zip"
mv -T "$stage/$name.zip" "$out"
