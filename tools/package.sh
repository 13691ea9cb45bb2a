#!/usr/bin/env bash
# The zip a simulator user installs: both modules, the panel configurations and how to
# install them. Same inputs, same bytes, on any machine: fixed times and modes, a fixed
# order, no extra attributes.
# Usage: tools/package.sh MODULE_DIR OUT.zip
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: tools/package.sh MODULE_DIR OUT.zip" >&2; exit 2; }
top=$(cd "$(dirname "$0")/.." && pwd)
modules=$(cd "$1" && pwd)
out=$(mkdir -p "$(dirname "$2")" && cd "$(dirname "$2")" && pwd)/$(basename "$2")
name=czech-panel
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

mkdir -p "$stage/$name/gauges" "$stage/$name/panel" "$stage/$name/panel.classic"
cp "$modules/mainpanel.gau" "$modules/classicgauges.gau" "$stage/$name/gauges/"
# Text files with the line ends of the simulator's platform.
sed 's/$/\r/' "$top/panel/panel.cfg" > "$stage/$name/panel/panel.cfg"
sed 's/$/\r/' "$top/panel/classic/panel.cfg" > "$stage/$name/panel.classic/panel.cfg"
sed 's/$/\r/' "$top/panel/INSTALL.txt" > "$stage/$name/INSTALL.txt"
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -exec chmod 644 {} +
find "$stage/$name" -exec touch -h -d '2004-01-01 00:00:00 UTC' {} +
rm -f "$out.partial"
(cd "$stage" && find "$name" -type f | LC_ALL=C sort | TZ=UTC zip -X -q "$out.partial" -@)
mv "$out.partial" "$out"
