#!/usr/bin/env bash
# panelhost fails loudly and kindly: every bad input gives one line naming the file (and
# line) on stderr and a non-zero exit, never a crash.
# Usage: check_panelhost_errors.sh MODULE_DIR [EMULATOR...] PANELHOST
set -uo pipefail
module_dir=$1; shift
# A run that hangs (on a FIFO, say) fails rather than stalls the suite.
panelhost=(timeout 60 "$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_error() {  # expect_error "what" "text the line must hold" args...
  local what=$1 holds=$2; shift 2
  local out status lines
  out=$("${panelhost[@]}" "$@" 2>&1 >/dev/null); status=$?
  lines=$(printf '%s\n' "$out" | grep -c .)
  if [ $status -eq 0 ] || [ $status -ge 128 ] || [ "$lines" -ne 1 ] || [[ "$out" != *"$holds"* ]]; then
    echo "FAIL $what: exit $status, said: $out"; failures=$((failures + 1))
  else
    echo "ok   $what: $out"
  fi
}

scenario() { printf '%s\n' "$2" > "$work/$1.scenario"; echo "$work/$1.scenario"; }

expect_error "missing module" "$work/none.gau: cannot open" list "$work/none.gau"
printf 'not a module' > "$work/text.gau"
expect_error "a text file as module" "$work/text.gau:" list "$work/text.gau"
expect_error "unknown sub-command" "unknown command 'frobnicate'" frobnicate
expect_error "list without a module" "'list' takes one module file" list
expect_error "missing scenario" "cannot open the scenario" run "$work/none.scenario"
s=$(scenario unknown_command $'load mainpanel\nwhistle away')
expect_error "unknown command" "$s:2: unknown command 'whistle'" run --modules "$module_dir" "$s"
s=$(scenario bad_number $'set 364 lots')
expect_error "bad number" "$s:1: 'lots' is not a number" run --modules "$module_dir" "$s"
s=$(scenario no_gauge $'load mainpanel\nclick Nowhere 0')
expect_error "unknown gauge" "$s:2: no loaded gauge named 'Nowhere'" run --modules "$module_dir" "$s"
s=$(scenario no_area $'load mainpanel\nclick Spinac_baterie 7')
expect_error "unknown area" "$s:2: gauge 'Spinac_baterie' has no child area 7" run --modules "$module_dir" "$s"
s=$(scenario unmet $'load mainpanel\nupdate\nexpect bitmap Spinac_baterie 1 4100')
expect_error "unmet expectation" "$s:3: expected Spinac_baterie element 1 bitmap 4100, it is 4099" run --modules "$module_dir" "$s"
s=$(scenario events $'load mainpanel\nclick Spinac_baterie 0\nexpect events')
expect_error "unexpected event" "$s:3: expected events none, sent 0x102C1" run --modules "$module_dir" "$s"
s=$(scenario quote $'say "unclosed')
expect_error "unclosed quote" "$s:1: unclosed quote" run --modules "$module_dir" "$s"
s=$(scenario fly_sideways $'fly pitch 5 sideways 3')
expect_error "unknown pilot's control" "$s:1: 'fly' knows pitch, bank, heading and altitude, not 'sideways'" run --modules "$module_dir" "$s"
s=$(scenario unmet_range $'wait 1\nexpect token 390 500..700')
expect_error "reading out of range" "$s:2: expected token 390 from 500 to 700, it is 0" run --modules "$module_dir" "$s"
s=$(scenario no_such_state $'expect aircraft flaps 1')
expect_error "unknown aircraft state" "$s:1: the aircraft has no 'flaps'" run --modules "$module_dir" "$s"
s=$(scenario missing_module $'load nothing_here')
expect_error "module not found" "$s:1: $module_dir/nothing_here" run --modules "$module_dir" "$s"
s=$(scenario light_noon $'light noon')
expect_error "unknown daylight" "$s:1: 'light' takes day, dusk, night or clock, not 'noon'" run --modules "$module_dir" "$s"
s=$(scenario film_without_panel $'load mainpanel\nupdate')
expect_error "film without a panel" "$s: a film shows the panel" run --modules "$module_dir" --film "$work/f.webp" "$s"
panel_cfg=$(dirname "$0")/../panel/panel.cfg
expect_error "scale beyond the largest picture" "window 0 would be 9600 x 3720 pixels; the largest picture is 8192 pixels a side and 16 megapixels" \
  render --modules "$module_dir" --scale 6 --panel "$panel_cfg" --all-windows "$work/big.png"
expect_error "scale that is no size" "--scale takes a number from 0.01 up" \
  render --modules "$module_dir" --scale 0 --panel "$panel_cfg" "$work/none.png"
expect_error "scale beyond the largest screen" "the screen would be 5440 x 3740 pixels; the largest picture" \
  render --modules "$module_dir" --scale 3.4 --panel "$panel_cfg" --all-windows "$work/big.png"
expect_error "scale beyond any size" "window 0 would be beyond any size; the largest picture is 8192 pixels a side and 16 megapixels" \
  render --modules "$module_dir" --scale 1e308 --panel "$panel_cfg" --all-windows "$work/big.png"
expect_error "unknown light" "--light takes day, dusk, night or clock, not 'noon'" \
  render --modules "$module_dir" --light noon --panel "$panel_cfg" "$work/none.png"
expect_error "picture into a missing folder" "$work/no/such/cockpit.png: cannot write: No such file or directory" \
  render --modules "$module_dir" --panel "$panel_cfg" "$work/no/such/cockpit.png"

# Inputs that never end or are no files are refused at once.
mkfifo "$work/fifo.gau"
expect_error "a FIFO as module" "$work/fifo.gau: is not a regular file" list "$work/fifo.gau"
expect_error "an endless device as module" "/dev/zero: is not a regular file" list /dev/zero
expect_error "a folder as scenario" "$work: is a folder, not a scenario" run "$work"
# Whatever a file holds, the error stays one line and names the file and line.
printf 'say fine\nwhistle\0away\n' > "$work/nul.scenario"
expect_error "a NUL in a scenario" "$work/nul.scenario:2: unknown command 'whistle\x00away'" run "$work/nul.scenario"
expect_error "a newline in a gauge name" "no gauge named 'Rpm\nX'" render --modules "$module_dir" --gauge $'mainpanel!Rpm\nX' "$work/x.png"
s=$(scenario radio_inf $'set 23 inf')
expect_error "an integer token given infinity" "$s:1: token 23 holds a whole number" run --modules "$module_dir" "$s"
printf '[Window00]\nsize_mm=10,10\nfile=.\n' > "$work/folder_background.cfg"
expect_error "a folder as window background" "$work/folder_background.cfg:1: $work/.: is a folder, not a bitmap" \
  render --modules "$module_dir" --panel "$work/folder_background.cfg" --window 0 "$work/x.png"
# A hundred bytes asking for gigabytes.
printf '[Window00]\nsize_mm=16384,16384\n[Window01]\nsize_mm=16384,16383\nposition=3\n[Window02]\nsize_mm=1,1\nposition=6\n' > "$work/huge.cfg"
expect_error "a screen beyond the picture limit" "$work/huge.cfg: at that scale window 0 would be 16384 x 16384 pixels; the largest picture" \
  render --modules "$module_dir" --panel "$work/huge.cfg" --all-windows "$work/x.png"
printf '[Window00]\nsize_mm=10,10\ngauge00=../../tmp/evil!Rpm, 0, 0\n' > "$work/escape.cfg"
expect_error "a module name with a path" "$work/escape.cfg:3: module name '../../tmp/evil' is a path" \
  render --modules "$module_dir" --panel "$work/escape.cfg" --all-windows "$work/x.png"
printf 'in the way' > "$work/file"
s=$(scenario snapshot_folder "panel $(cd "$(dirname "$0")/../panel" && pwd)/panel.cfg"$'\nsnapshot first')
expect_error "a picture folder that cannot be made" "$s:2: $work/file/pictures: cannot make the picture folder" \
  run --modules "$module_dir" --pictures "$work/file/pictures" "$s"

exit $((failures > 0))
