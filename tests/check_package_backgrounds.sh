#!/usr/bin/env bash
# The package carries every background its panel.cfg files name: each file= of each
# [WindowNN] is found beside that panel.cfg (its name in any case, as the simulator's file
# system matches it), as the bytes committed under panel/; and the check sees a package
# whose panel.cfg names a file the zip lacks.
# Usage: check_package_backgrounds.sh SOURCE_DIR
set -uo pipefail
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

# Says each file= of the unpacked package under $1 that is not beside its panel.cfg;
# with $2 (the repository), also each that differs from the committed background.
missing_backgrounds() {
  local package=$1 repository=${2:-} cfg folder name found said=0
  while IFS= read -r cfg; do
    folder=$(dirname "$cfg")
    while IFS= read -r name; do
      found=$(find "$folder" -maxdepth 1 -type f -iname "$name" | head -n 1)
      if [ -z "$found" ]; then
        echo "${cfg#"$package"/} names $name, which is not beside it"; said=1
      elif [ -n "$repository" ]; then
        # The package's panel\ and panel.classic\ hold the repository's panel/ and panel/classic/.
        local committed=$repository/panel
        [ "$(basename "$folder")" = panel.classic ] && committed=$repository/panel/classic
        committed=$committed/$(basename "$found")
        cmp -s "$found" "$committed" || { echo "${found#"$package"/} is not $committed"; said=1; }
      fi
    done < <(tr -d '\r' < "$cfg" | sed -n 's/^[[:space:]]*[Ff][Ii][Ll][Ee][[:space:]]*=[[:space:]]*//p')
  done < <(find "$package" -name panel.cfg | LC_ALL=C sort)
  return $said
}

# Stand-ins for the modules: the script packs whatever bytes it is given.
mkdir "$work/modules" "$work/unpacked" "$work/broken"
printf 'MZ main' > "$work/modules/mainpanel.gau"
printf 'MZ classic' > "$work/modules/classicgauges.gau"
"$top/tools/package.sh" "$work/modules" "$work/czech-panel.zip" || fail "packing"
unzip -q "$work/czech-panel.zip" -d "$work/unpacked" || fail "unpacking"

named=$(cat "$work"/unpacked/czech-panel/panel/panel.cfg "$work"/unpacked/czech-panel/panel.classic/panel.cfg |
        tr -d '\r' | grep -ci '^[[:space:]]*file[[:space:]]*=')
if [ "$named" -ge 6 ] && said=$(missing_backgrounds "$work/unpacked" "$top"); then
  ok "both panel.cfg name $named backgrounds, each beside it in the package as committed"
else
  fail "backgrounds named $named times; $said"
fi

# The same package with one background left out is seen.
cp -r "$work/unpacked/czech-panel" "$work/broken/"
rm "$work/broken/czech-panel/panel.classic/panel_spinacu.bmp"
if said=$(missing_backgrounds "$work/broken"); then
  fail "a package without panel.classic/panel_spinacu.bmp passed"
else
  ok "a background left out is seen: $said"
fi
exit $((failures > 0))
