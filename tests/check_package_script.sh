#!/usr/bin/env bash
# tools/package.sh writes its zip whole or not at all, and only over a regular file: what
# else stands at the path stays as it was; a run stopped while zipping leaves nothing, and
# what a run killed outright leaves is removed by the next run.
# Usage: check_package_script.sh SOURCE_DIR
set -uo pipefail
package=$1/tools/package.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
ok() { echo "ok   $*"; }

# Stand-ins for the modules: the script packs whatever bytes it is given.
mkdir "$work/modules" "$work/out" "$work/bin"
printf 'MZ main' > "$work/modules/mainpanel.gau"
printf 'MZ classic' > "$work/modules/classicgauges.gau"
leftovers() { find "$work/out" -name '.czech-panel-package.*' | wc -l; }

mkfifo "$work/out/pipe.zip"
mkdir "$work/out/folder.zip"
printf 'the target' > "$work/out/target.zip"
ln -s target.zip "$work/out/link.zip"
for kind in pipe folder link; do
  said=$("$package" "$work/modules" "$work/out/$kind.zip" 2>&1 >/dev/null); status=$?
  if [ $status -eq 1 ] && [ "$said" = "package.sh: $work/out/$kind.zip is not a regular file; nothing written" ]; then
    ok "a zip over a $kind is refused: $said"
  else
    fail "a zip over a $kind: exit $status, said: $said"
  fi
done
{ [ -p "$work/out/pipe.zip" ] && [ -d "$work/out/folder.zip" ] && [ -L "$work/out/link.zip" ] &&
  [ "$(cat "$work/out/target.zip")" = "the target" ] && [ "$(leftovers)" -eq 0 ]; } &&
  ok "refused outputs stand as they were" || fail "a refused output was changed"

# A zip that writes part of its output, says so, and waits to be stopped.
cat > "$work/bin/zip" <<'ZIP'
#!/bin/sh
printf 'PK part of a zip' > "$3"
touch "$READY"
exec sleep 600
ZIP
chmod +x "$work/bin/zip"

# Runs the script in its own process group with that zip, stops the group with the signal
# once the zip is under way, and waits for the script to end.
stopped_run() {
  local signal=$1 ready=$work/ready-$1
  READY=$ready PATH="$work/bin:$PATH" setsid "$package" "$work/modules" "$work/out/czech-panel.zip" &
  local pid=$!
  for _ in $(seq 600); do [ -e "$ready" ] && break; sleep 0.1; done
  [ -e "$ready" ] || fail "the stand-in zip never started"
  kill "-$signal" -- "-$pid"
  { wait "$pid"; } 2>/dev/null
}

stopped_run TERM
{ [ "$(leftovers)" -eq 0 ] && [ ! -e "$work/out/czech-panel.zip" ]; } &&
  ok "a run stopped while zipping leaves nothing" || fail "a stopped run left: $(ls -A "$work/out")"

stopped_run KILL
[ "$(leftovers)" -eq 1 ] && [ ! -e "$work/out/czech-panel.zip" ] ||
  fail "a run killed outright: expected its folder alone, found: $(ls -A "$work/out")"
"$package" "$work/modules" "$work/out/czech-panel.zip" || fail "packing after a killed run"
{ [ "$(leftovers)" -eq 0 ] && unzip -tq "$work/out/czech-panel.zip" >/dev/null; } &&
  ok "the next run removes what a killed run left, and writes the zip" || fail "after a killed run: $(ls -A "$work/out")"
exit $((failures > 0))
