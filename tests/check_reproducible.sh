#!/usr/bin/env bash
# The shipped bytes are reproducible: the modules built again from the same sources in
# another folder equal the ones given, and the package made twice (under different
# umasks, from different folders) is the same zip.
# Usage: check_reproducible.sh SOURCE_DIR DLL_DIR
set -euo pipefail
source_dir=$1 dll_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

cmake -S "$source_dir" -B "$work/elsewhere/modules" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release > "$work/configure.log"
cmake --build "$work/elsewhere/modules" --target mainpanel classicgauges > "$work/build.log"
for module in mainpanel classicgauges; do
  if cmp "$dll_dir/$module.gau" "$work/elsewhere/modules/$module.gau"; then
    echo "ok   $module.gau: the same bytes from a second build"
  else
    echo "FAIL $module.gau differs between two builds"; failures=$((failures + 1))
  fi
done

(umask 022 && cd "$work" && "$source_dir/tools/package.sh" "$dll_dir" "$work/one/czech-panel.zip")
(umask 077 && cd / && "$source_dir/tools/package.sh" "$work/elsewhere/modules" "$work/two/czech-panel.zip")
if cmp "$work/one/czech-panel.zip" "$work/two/czech-panel.zip"; then
  echo "ok   czech-panel.zip: the same bytes from a second packing"
else
  echo "FAIL czech-panel.zip differs between two packings"; failures=$((failures + 1))
fi
exit $((failures > 0))
