#!/usr/bin/env bash
# A module's fault stops that module: a scenario runs on with the rest of the panel and
# ends with exit 1 and the fault's one line; a render draws nothing and says the same.
# Usage: check_module_faults.sh MODULE_DIR (with mainpanel and faulty) [EMULATOR...] PANELHOST
set -uo pipefail
module_dir=$1; shift
panelhost=(timeout 60 "$@")
fixture=$(cd "$(dirname "$0")/fixtures/faulty_module" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

fault="faulty.$( [ -e "$module_dir/faulty.gau" ] && echo gau || echo so ): gauge 'Fault_update': gauge callback (service 6): "

"${panelhost[@]}" run --modules "$module_dir" "$fixture/null_write.scenario" > "$work/out" 2> "$work/err"; status=$?
said=$(cat "$work/err")
if [ $status -ne 1 ] || [ "$(grep -c . "$work/err")" -ne 1 ] ||
   [[ "$said" != *"null_write.scenario:6: "*"$fault"*"a memory fault (SIGSEGV) at address 0x0"*"; the module is stopped" ]]; then
  fail "scenario: exit $status, said: $said"
elif ! grep -q "the main panel ran on" "$work/out"; then
  fail "scenario: the main panel did not run on: $(cat "$work/out")"
else
  echo "ok   scenario: the main panel ran on; $said"
fi

"${panelhost[@]}" render --modules "$module_dir" --panel "$fixture/panel.cfg" --set 60001=3 "$work/panel.png" \
  > /dev/null 2> "$work/err"; status=$?
said=$(cat "$work/err")
if [ $status -ne 1 ] || [ "$(grep -c . "$work/err")" -ne 1 ] || [[ "$said" != *"$fault"*"a division by zero (SIGFPE)"* ]]; then
  fail "render: exit $status, said: $said"
elif [ -e "$work/panel.png" ]; then
  fail "render: wrote a picture of a panel with a stopped module"
else
  echo "ok   render: $said"
fi
exit $((failures > 0))
