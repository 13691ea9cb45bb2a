#!/usr/bin/env bash
# ./run without a command it knows shows its usage on stderr and exits 2, touching
# nothing; ./run --help shows it on stdout, and ./run COMMAND --help (or -h) that
# command's help, exit 0, without building, installing or running anything.
# Usage: check_run_usage.sh SOURCE_DIR
set -uo pipefail
top=$1
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
before=$(ls -A "$top")

# Every program ./run installs, builds or runs with stands in as one that notes its call.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for program in cmake ninja gcc g++ dpkg dpkg-query apt-get npm node qemu-i386 zip ctest; do
  printf '#!/bin/sh\necho %s >> "%s/called"\nexit 1\n' "$program" "$stubs" > "$stubs/$program"
  chmod +x "$stubs/$program"
done
run() { PATH="$stubs:$PATH" "$top/run" "$@"; }
nothing_called() {
  [ ! -e "$stubs/called" ] && return 0
  fail "./run $*: called $(tr '\n' ' ' < "$stubs/called")"
  rm -f "$stubs/called"
  return 1
}

for words in "" "frobnicate" "--frobnicate" "frobnicate --help" "fuzz" "fuzz soon"; do
  err=$(run $words 2>&1 >/dev/null); status=$?
  if [ $status -ne 2 ] || [[ "$err" != *"usage: ./run "* ]]; then
    fail "./run $words: exit $status, said: $err"
  elif nothing_called $words; then
    echo "ok   ./run $words: usage, exit 2"
  fi
done

out=$(run --help 2>/dev/null); status=$?
if [ $status -ne 0 ] || [[ "$out" != *"fuzz SECONDS"* ]]; then
  fail "./run --help: exit $status"
else
  echo "ok   ./run --help"
fi

for command in demo test serve package bench art listings fuzz flightgear-check; do
  for words in "$command --help" "$command -h" "$command --port 8000 --help" "$command 10 -h"; do
    out=$(run $words 2>&1); status=$?
    if [ $status -ne 0 ] || [[ "$(head -n 1 <<< "$out")" != "usage: ./run $command"* ]]; then
      fail "./run $words: exit $status, said: $(head -n 1 <<< "$out")"
    elif nothing_called $words; then
      echo "ok   ./run $words: its help, nothing built"
    fi
  done
done

[ "$(ls -A "$top")" = "$before" ] || fail "./run left files behind"
exit $((failures > 0))
