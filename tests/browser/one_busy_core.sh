#!/usr/bin/env bash
# The browser tests on the meanest machine they are meant for: Debian 12's own Node 18,
# and the tests, the server and Chromium all pinned to one core beside a busy loop on it;
# against both builds' hosts. Run after ./run test has built them (.ci/run does), as root
# for the Debian packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
top=$PWD

# Debian 12's nodejs, unpacked into build/node18 (the machine's own Node stays). Its libnode
# loads acorn, cjs-module-lexer and undici from /usr/share/nodejs, where their packages put them.
node18_dir=$top/build/node18
node18=(env "LD_LIBRARY_PATH=$node18_dir/usr/lib/x86_64-linux-gnu" "$node18_dir/usr/bin/node")
# A script runs only with those packages in place: this checks both.
if ! "${node18[@]}" -e 'process.exit(process.versions.node.startsWith("18.") ? 0 : 1)' 2>/dev/null; then
  version=$(apt-cache policy libnode108 | awk '/Candidate:/ { print $2 }')
  [ -n "$version" ] && [ "$version" != "(none)" ] || { apt-get update -qq; version=$(apt-cache policy libnode108 | awk '/Candidate:/ { print $2 }'); }
  echo "== Debian's Node $version into build/node18"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    node-acorn node-cjs-module-lexer node-undici >/dev/null
  download=$(mktemp -d)
  trap 'rm -rf "$download"' EXIT
  (cd "$download" && apt-get download -qq "nodejs=$version" "libnode108=$version" 2>&1 | grep -v unsandboxed || true)
  rm -rf "$node18_dir"
  for deb in "$download"/*.deb; do dpkg-deb -x "$deb" "$node18_dir"; done
fi
echo "== node $("${node18[@]}" --version), one core (cpu 0) shared with a busy loop"

# The busy loop: bounded, on the same core, ended when this script ends.
taskset -c 0 timeout 1800 bash -c 'while :; do :; done' &
hog=$!
trap 'kill "$hog" 2>/dev/null || true; rm -rf "${download:-}"' EXIT

emulator_of() { sed -n 's/^PANEL_EMULATOR:[A-Z]*=//p' "$1/CMakeCache.txt" | tr ';' ' '; }
status=0
for build in native i386; do
  [ -x "build/$build/host/panelhost" ] || { echo "build/$build/host/panelhost: not built (./run test first)"; exit 1; }
  modules=$top/build/native
  [ "$build" = i386 ] && modules=$(sed -n 's/^PANEL_GAU_DIR:[A-Z]*=//p' build/i386/CMakeCache.txt)
  for file in tests/browser/*.test.js; do
    echo "== $build host: ${file##*/}"
    (cd tests/browser && taskset -c 0 env PANELHOST="$top/build/$build/host/panelhost" PANEL_MODULES="$modules" \
       PANEL_EMULATOR="$(emulator_of "$top/build/$build")" "${node18[@]}" --test "${file##*/}") || status=1
  done
done
exit $status
