#!/usr/bin/env bash
# A module's declarations as `panelhost list` shows them, against the listing checked in
# beside the tests: any change of a declared record shows as a diff. With --update the
# listing is written anew instead (./run listings does this for both modules).
# The first line names the module file, which differs from build to build; the listing
# names the module alone there.
# Usage: check_listing.sh [--update] LISTING MODULE_FILE [EMULATOR...] PANELHOST
set -uo pipefail
update=no
if [ "${1:-}" = --update ]; then update=yes; shift; fi
listing=$1 module_file=$2; shift 2
panelhost=("$@")
module=$(basename "$module_file"); module=${module%.*}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "${panelhost[@]}" list "$module_file" > "$work/list"; then
  echo "panelhost list $module_file failed"; exit 1
fi
first=$(head -n 1 "$work/list")
if [[ "$first" != *": module id "* ]]; then
  echo "panelhost list $module_file begins with no module line: $first"; exit 1
fi
{
  IFS= read -r first
  printf '%s: module id %s\n' "$module" "${first##*: module id }"
  cat
} < "$work/list" > "$work/listing"

if [ $update = yes ]; then
  # Whole or not at all: the new listing is renamed into place.
  cp "$work/listing" "$listing.new" && mv "$listing.new" "$listing" && echo "wrote $listing"
  exit
fi
if ! diff -u --label "$listing (checked in)" --label "panelhost list $module_file" "$listing" "$work/listing"; then
  echo "the declarations of $module differ from $listing: if the change is meant, ./run listings writes it anew"
  exit 1
fi
echo "the declarations of $module are as listed in $listing"
