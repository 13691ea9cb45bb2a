#!/usr/bin/env bash
# ./run without a command it knows shows its usage on stderr and exits 2, touching
# nothing; ./run --help shows it on stdout.
# Usage: check_run_usage.sh SOURCE_DIR
set -uo pipefail
top=$1
failures=0
before=$(ls -A "$top")
for words in "" "frobnicate" "--frobnicate" "fuzz" "fuzz soon"; do
  err=$("$top/run" $words 2>&1 >/dev/null); status=$?
  if [ $status -ne 2 ] || [[ "$err" != *"usage: ./run"* ]]; then
    echo "FAIL ./run $words: exit $status, said: $err"; failures=$((failures + 1))
  else
    echo "ok   ./run $words: usage, exit 2"
  fi
done
out=$("$top/run" --help 2>/dev/null); status=$?
if [ $status -ne 0 ] || [[ "$out" != *"fuzz SECONDS"* ]]; then
  echo "FAIL ./run --help: exit $status"; failures=$((failures + 1))
else
  echo "ok   ./run --help"
fi
[ "$(ls -A "$top")" = "$before" ] || { echo "FAIL ./run left files behind"; failures=$((failures + 1)); }
exit $((failures > 0))
