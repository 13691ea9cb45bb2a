#!/usr/bin/env bash
# panelhost fails loudly and kindly: every bad input gives one line naming the file (and
# line) on stderr and a non-zero exit, never a crash: 2 for a command line it cannot take,
# 1 for a module, panel or scenario that fails. Help goes to stdout with exit 0.
# Usage: check_panelhost_errors.sh MODULE_DIR [EMULATOR...] PANELHOST
set -uo pipefail
module_dir=$1; shift
# A run that hangs (on a FIFO, say) fails rather than stalls the suite.
panelhost=(timeout 60 "$@")
panel_cfg=$(cd "$(dirname "$0")/../panel" && pwd)/panel.cfg
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0

fail() { echo "FAIL $*"; failures=$((failures + 1)); }

expect_error() {  # expect_error STATUS "what" "text the line must hold" args...
  local want=$1 what=$2 holds=$3; shift 3
  local out status lines
  out=$("${panelhost[@]}" "$@" 2>&1 >/dev/null); status=$?
  lines=$(printf '%s\n' "$out" | grep -c .)
  if [ $status -ne "$want" ] || [ "$lines" -ne 1 ] || [[ "$out" != *"$holds"* ]]; then
    fail "$what: exit $status (not $want), said: $out"
  else
    echo "ok   $what: $out"
  fi
}

expect_output() {  # expect_output "what" "text stdout must hold" args...
  local what=$1 holds=$2; shift 2
  local out status
  out=$("${panelhost[@]}" "$@" 2>&1); status=$?
  if [ $status -ne 0 ] || [[ "$out" != *"$holds"* ]]; then fail "$what: exit $status, said: $out"; else echo "ok   $what"; fi
}

scenario() { printf '%s\n' "$2" > "$work/$1.scenario"; echo "$work/$1.scenario"; }
run() { expect_error 1 "$1" "$2" run --modules "$module_dir" "$3"; }
render() { expect_error 2 "$1" "$2" render --modules "$module_dir" "${@:3}"; }

# The command line.
"${panelhost[@]}" > /dev/null 2> "$work/usage"; status=$?
{ [ $status -eq 2 ] && grep -q 'panelhost render' "$work/usage"; } && echo "ok   no command: usage, exit 2" \
  || fail "no command: exit $status"
expect_error 2 "unknown sub-command" "unknown command 'frobnicate'" frobnicate
expect_error 2 "list without a module" "'list' takes one module" list
expect_error 2 "unknown option" "unknown option --colour (panelhost list --help lists them)" list --colour mainpanel
for command in list run render; do
  expect_output "$command --help" "usage: panelhost $command" "$command" --help
done
expect_output "render -h among options" "--all-windows" render --sheet mainpanel -h
[ -e ./-h ] && fail "render -h wrote a file named -h"
expect_output "run --help lists the expectations" "expect tooltip GAUGE X Y" run --help
expect_output "a module by name" '"Spinac_hlavni"' list --modules "$module_dir" mainpanel
expect_output "a module by name in another case" '"Spinac_hlavni"' list --modules "$module_dir" MAINPANEL

render "--size with --sheet" "--size goes with --gauge only" --sheet mainpanel --size 10x10 x.png
render "--size with --panel" "--size goes with --gauge only" --panel "$panel_cfg" --size 10x10 x.png
render "--window with --gauge" "--window and --all-windows go with --panel only" --gauge 'mainpanel!Rpm' --window 1 x.png
render "--window and --all-windows" "contradict" --panel "$panel_cfg" --window 1 --all-windows x.png
render "a negative window" "--window: '-1' is not a whole number from 0 to 9999" --panel "$panel_cfg" --window -1 x.png
render "a window the panel lacks" "--window 7: $panel_cfg: there is no [Window07]" --panel "$panel_cfg" --window 7 x.png
render "a click on no gauge" "--click Nope:0: no such gauge is drawn" --panel "$panel_cfg" --click Nope:0 x.png
render "a click on no area" "--click Rpm:3: the gauge has 0 child areas" --gauge 'mainpanel!Rpm' --click Rpm:3 x.png
render "a click in a closed window" "--click Spinac_baterie:0: 'Spinac_baterie' is in the closed window SWITCH_PANEL" \
  --panel "$panel_cfg" --click Spinac_baterie:0 x.png
# A cockpit state: its errors name the file and line; its clicks on gauges not drawn are
# left out, so that one state serves any picture, but a gauge its module lacks is an error.
printf '364 1\nclick mainpanel!Spinac_hlavni 0\nclick classicgauges!att 0\n' > "$work/part.state"
printf '364 1\n364\n' > "$work/bad.state"
printf 'click mainpanel!Rpm 3\n' > "$work/area.state"
printf '364 1\r\rclick mainpanel!Nope 0\r' > "$work/nope.state"
printf '364 1\nclick nomodule!Rpm 0\n' > "$work/nomodule.state"
printf '# radio\n23 1e300\n' > "$work/huge.state"
expect_output "a state's click on a gauge not drawn is left out" "wrote $work/rpm.png" \
  render --modules "$module_dir" --gauge 'mainpanel!Rpm' --state "$work/part.state" "$work/rpm.png"
render "a state that is not there" "--state: nowhere.state: cannot open the cockpit state" \
  --gauge 'mainpanel!Rpm' --state nowhere.state x.png
mkfifo "$work/pipe.state"
render "a FIFO as state, refused without waiting for a writer" "--state: $work/pipe.state: is not a regular file" \
  --gauge 'mainpanel!Rpm' --state "$work/pipe.state" x.png
render "a state's bad line" "--state: $work/bad.state:2: expected TOKEN VALUE or click MODULE!GAUGE AREA" \
  --gauge 'mainpanel!Rpm' --state "$work/bad.state" x.png
render "a state's click on no area" "$work/area.state:1: the gauge has 0 child areas" \
  --gauge 'mainpanel!Rpm' --state "$work/area.state" x.png
expect_error 1 "a state's click on a gauge its module lacks" "$work/nope.state:3: $module_dir/mainpanel" \
  render --modules "$module_dir" --gauge 'mainpanel!Rpm' --state "$work/nope.state" x.png
expect_error 1 "the gauge a state's click names, quoted" "has no gauge 'Nope'" \
  render --modules "$module_dir" --gauge 'mainpanel!Rpm' --state "$work/nope.state" x.png
expect_error 1 "a state's click in a module that is not there" "$work/nomodule.state:2: $module_dir: there is no module nomodule" \
  render --modules "$module_dir" --gauge 'mainpanel!Rpm' --state "$work/nomodule.state" x.png
expect_error 1 "a state's value a token cannot hold" \
  "$work/huge.state:2: token 23 holds a whole number from -2147483648 to 2147483647, not 1e+300" \
  render --modules "$module_dir" --gauge 'mainpanel!Rpm' --state "$work/huge.state" x.png
render "a token past the simulator's" "--set: '4000000000' is not a token" --sheet mainpanel --set 4000000000=1 x.png
render "a value that is no number" "--set: '1,5' is not a number" --sheet mainpanel --set 364=1,5 x.png
render "an option twice" "--gauge is given twice" --gauge 'mainpanel!Rpm' --gauge 'mainpanel!Boost' x.png
render "a scale that is no size" "--scale: '0' is not a scale from 0.01 up" --panel "$panel_cfg" --scale 0 x.png
render "a scale beyond the largest picture" \
  "--scale 6: $panel_cfg: at that scale window 0 would be 9600 x 3720 pixels; the largest picture is 8192 pixels a side and 16 megapixels" \
  --scale 6 --panel "$panel_cfg" --all-windows x.png
render "a scale beyond the largest screen" "--scale 3.4: $panel_cfg: at that scale the screen would be 5440 x 3740 pixels" \
  --scale 3.4 --panel "$panel_cfg" --all-windows x.png
render "a scale beyond any size" "--scale 1e+308: $panel_cfg: at that scale window 0 would be beyond any size" \
  --scale 1e308 --panel "$panel_cfg" --all-windows x.png
render "an unknown light" "--light: 'noon' is not day, dusk, night or clock" --light noon --panel "$panel_cfg" x.png
render "--scale with --sheet" "--scale and --light go with --panel only" --sheet mainpanel --scale 2 x.png
render "two pictures" "one picture at a time" --sheet mainpanel x.png y.png
render "no kind" "render takes one of --gauge, --sheet and --panel" x.png
[ -e x.png ] && fail "a refused render wrote x.png"

# A picture replaces a regular file only; whatever else stands at its path stays as it was.
mkfifo "$work/pipe.png"
mkdir "$work/folder.png"
printf 'the target' > "$work/target.png"
ln -s "$work/target.png" "$work/link.png"
for kind in "pipe.png:a FIFO" "folder.png:a folder" "link.png:a symbolic link"; do
  expect_error 1 "a picture over ${kind#*:}" "$work/${kind%%:*}: is ${kind#*:}, not a picture file to replace; nothing written" \
    render --modules "$module_dir" --gauge 'mainpanel!Rpm' "$work/${kind%%:*}"
done
{ [ -p "$work/pipe.png" ] && [ -d "$work/folder.png" ] && [ -L "$work/link.png" ] &&
  [ "$(cat "$work/target.png")" = "the target" ]; } && echo "ok   refused outputs stand as they were" \
  || fail "a refused output was changed"
[ -z "$(find "$work" -name '.panelhost-partial-*')" ] || fail "a refused render left a temporary file"

expect_error 1 "a picture into a missing folder" "$work/no/such/cockpit.png: cannot write: No such file or directory" \
  render --modules "$module_dir" --panel "$panel_cfg" "$work/no/such/cockpit.png"

# Modules, panels and scenarios.
expect_error 1 "missing module file" "$work/none.gau: there is no such module file" list "$work/none.gau"
expect_error 1 "a folder as module" "$work: a folder, not a module" list "$work"
# A bare name means the modules folder, even where the current folder has one of that name.
mkdir -p "$work/mainpanel"
expect_error 1 "a module missing from its folder" "$work/empty: there is no module mainpanel" \
  list --modules "$work/empty" mainpanel
printf 'not a module' > "$work/text.gau"
expect_error 1 "a text file as module" "$work/text.gau:" list "$work/text.gau"
expect_error 1 "missing scenario" "cannot open the scenario" run "$work/none.scenario"
s=$(scenario unknown_command $'load mainpanel\nwhistle away'); run "unknown command" "$s:2: unknown command 'whistle'" "$s"
s=$(scenario bad_number $'set 364 lots'); run "bad number" "$s:1: 'lots' is not a number" "$s"
s=$(scenario bad_token $'set 0 1'); run "token 0" "$s:1: '0' is not a token" "$s"
s=$(scenario arity $'free 364 365'); run "too many words" "$s:1: 'free' takes TOKEN; this line gives 2 words" "$s"
s=$(scenario expect_arity $'expect token 364'); run "too few words" "$s:1: 'expect token' takes TOKEN VALUE; this line gives 1 word" "$s"
s=$(scenario no_gauge $'load mainpanel\nclick Nowhere 0'); run "unknown gauge" "$s:2: no loaded gauge named 'Nowhere'" "$s"
s=$(scenario no_area $'load mainpanel\nclick Spinac_baterie 7'); run "unknown area" "$s:2: gauge 'Spinac_baterie' has no child area 7" "$s"
s=$(scenario unmet $'load mainpanel\nupdate\nexpect bitmap Spinac_baterie 1 4100')
run "unmet expectation" "$s:3: expected Spinac_baterie element 1 bitmap 4100, it is 4099" "$s"
s=$(scenario events $'load mainpanel\nclick Spinac_baterie 0\nexpect events'); run "unexpected event" "$s:3: expected events none, sent 0x102C1" "$s"
s=$(scenario quote $'say "unclosed'); run "unclosed quote" "$s:1: unclosed quote" "$s"
s=$(scenario fly_sideways $'fly pitch 5 sideways 3'); run "unknown pilot's control" "$s:1: 'fly' knows pitch, bank, heading and altitude, not 'sideways'" "$s"
s=$(scenario unmet_range $'wait 1\nexpect token 390 500..700'); run "reading out of range" "$s:2: expected token 390 from 500 to 700, it is 0" "$s"
s=$(scenario reversed_range $'expect token 390 5..1'); run "reversed range" "$s:1: the range 5..1 holds no number" "$s"
s=$(scenario no_such_state $'expect aircraft flaps 1'); run "unknown aircraft state" "$s:1: the aircraft has no 'flaps'" "$s"
s=$(scenario missing_module $'load nothing_here'); run "module not found" "$s:1: $module_dir: there is no module nothing_here" "$s"
s=$(scenario long_name "load $(printf 'M%.0s' {1..300})"); run "a module name too long for a file" "$s:1: $module_dir: there is no module MMM" "$s"
s=$(scenario light_noon $'light noon'); run "unknown daylight" "$s:1: 'light' takes day, dusk, night or clock, not 'noon'" "$s"
# Failures: names, conditions and their errors, each naming the line.
failure() { local s; s=$(scenario "failure_$1" "$3"); run "$2" "$s:$4: $5" "$s"; }
failure unknown "an unknown failure" $'update\nfail pitto' 2 "there is no failure 'pitto' (vacuum, pitot, pitot_drain, static, generator, engine, fuel_leak, instrument GAUGE)"
failure not_gradual "a sudden failure given 'over'" 'fail pitot over 10' 1 "'pitot' fails at once: 'over SECONDS' goes with vacuum, generator and engine"
failure over_zero "'over' of no time" 'fail vacuum over 0' 1 "'over' takes more than 0 and at most 86400 seconds"
failure over_words "'over' without its seconds" 'fail vacuum over' 1 "a failure is named by one word or 'instrument GAUGE', then 'over SECONDS', not 'over'"
failure leak_over "a leak given 'over'" 'fail fuel_leak over 5' 1 "'fuel_leak' fails at once: 'over SECONDS' goes with vacuum, generator and engine"
failure no_records "an instrument without failure records" $'load classicgauges\nfail instrument mask' 2 "gauge 'mask' has no element bound to a failure, so it cannot fail (those loaded that can: rpm, asilark"
failure no_gauge "an instrument not loaded" $'load mainpanel\nfail instrument Nowhere' 2 "no loaded gauge named 'Nowhere'"
failure instrument_over "an instrument given 'over'" $'load mainpanel\nfail instrument Radio over 5' 2 "an instrument fails at once"
failure not_failed "repairing what has not failed" 'repair static' 1 "'static' has neither failed nor been armed"
failure repair_unknown "repairing an unknown failure" 'repair wings' 1 "there is no failure 'wings'"
failure arity "fail without a name" 'fail' 1 "'fail' takes NAME [over SECONDS]; this line gives none"
failure quantity "a condition on an unknown reading" 'when height > 5 fail static' 1 "'when' reads altitude (m), airspeed (km/h), vertical_speed (m/s), rpm (rpm), bus_voltage (V), not 'height'"
failure comparison "a condition with an unknown comparison" 'when altitude >= 5 fail static' 1 "'when' compares with > or <, not '>='"
failure not_fail "a condition followed by another command" 'after 5 repair static' 1 "a condition is followed by 'fail NAME', not 'repair'"
failure armed_unknown "an unknown failure armed" $'# armed\nwhen airspeed > 100 fail wings' 2 "there is no failure 'wings'"
failure after_negative "a time gone by" 'after -1 fail static' 1 "'after' takes 0 to 86400 seconds"
failure bad_state "an unknown failure state" 'expect failure static broken' 1 "a failure is none, armed, failing or active, not 'broken'"
failure unmet "an unmet failure state" $'fail static\nexpect failure static none' 2 "expected failure 'static' none, it is active"
s=$(scenario film_without_panel $'load mainpanel\nupdate')
expect_error 1 "film without a panel" "$s: a film shows the panel" run --modules "$module_dir" --film "$work/f.webp" "$s"
s=$(scenario snapshot_first $'snapshot early'); run "snapshot before panel" "$s:1: 'snapshot' draws the panel: give one with 'panel FILE' first" "$s"
s=$(scenario closed_window "panel $panel_cfg"$'\nclick Spinac_baterie 0')
run "a click in a closed window" "$s:2: 'Spinac_baterie' is in the closed window SWITCH_PANEL; open it first" "$s"
s=$(scenario closed_tooltip "panel $panel_cfg"$'\nexpect help Spinac_baterie 5 5 0xAB13')
run "a tooltip in a closed window" "$s:2: 'Spinac_baterie' is in the closed window SWITCH_PANEL; open it first" "$s"
s=$(scenario passing $'load mainpanel\nupdate\nexpect bitmap Spinac_baterie 1 4099\nexpect token 364 0')
expect_output "a passing run says so" "$s: passed, 2 expectations held" run --modules "$module_dir" "$s"
s=$(scenario byte_order_mark $'\xEF\xBB\xBFload mainpanel\nexpect token 364 0')
expect_output "a scenario past a byte-order mark" "$s: passed, 1 expectation held" run --modules "$module_dir" "$s"
s=$(scenario show $'load mainpanel\nupdate\nshow Palivomer\nshow Spinac_baterie')
expect_output "show gives tooltips and help ids by name" "help 0xAB13 (battery switch)" run --modules "$module_dir" "$s"

# Inputs that never end or are no files are refused at once.
mkfifo "$work/fifo.gau"
expect_error 1 "a FIFO as module" "$work/fifo.gau: " list "$work/fifo.gau"
expect_error 1 "an endless device as module" "/dev/zero: " list /dev/zero
expect_error 1 "a folder as scenario" "$work: is a folder, not a scenario" run "$work"
# Whatever a file holds, the error stays one line and names the file and line.
printf 'say fine\nwhistle\0away\n' > "$work/nul.scenario"
run "a NUL in a scenario" "$work/nul.scenario:2: unknown command 'whistle\x00away'" "$work/nul.scenario"
expect_error 1 "a newline in a gauge name" "no gauge named 'Rpm\nX'" \
  render --modules "$module_dir" --gauge $'mainpanel!Rpm\nX' "$work/x.png"
s=$(scenario radio_inf $'set 23 inf'); run "an integer token given infinity" "$s:1: token 23 holds a whole number" "$s"
s=$(scenario state_nope $'load mainpanel\nstate nope.state')
run "a scenario's state clicking a gauge not loaded" "$s:2: $work/nope.state:3: no loaded gauge named 'Nope'" "$s"
s=$(scenario state_huge $'load mainpanel\nstate huge.state')
run "a scenario's state with a value a token cannot hold" "$s:2: $work/huge.state:2: token 23 holds a whole number" "$s"
s=$(scenario radio_huge $'set 23 1e300'); run "a huge value shown short" "$s:1: token 23 holds a whole number from -2147483648 to 2147483647, not 1e+300" "$s"
# Lines end with LF, CR LF or CR alone: a scenario saved with CRs is read line by line.
printf 'say one\rsay two\r\rwhistle\r' > "$work/cr.scenario"
run "a scenario with CR line ends" "$work/cr.scenario:4: unknown command 'whistle'" "$work/cr.scenario"
# A line of a megabyte is quoted 80 characters long.
{ printf 'say fine\n'; head -c 900000 /dev/zero | tr '\0' 'w'; printf '\n'; } > "$work/long.scenario"
run "a line of 900 KB" "$work/long.scenario:2: unknown command '$(printf 'w%.0s' {1..80})...'" "$work/long.scenario"
[ "$("${panelhost[@]}" run "$work/long.scenario" 2>&1 | wc -c)" -lt 300 ] && echo "ok   a line of 900 KB, a short message" \
  || fail "a line of 900 KB made a long message"
printf '[Window00]\nsize_mm=10,10\nfile=.\n' > "$work/folder_background.cfg"
expect_error 1 "a folder as window background" "$work/folder_background.cfg:1: $work/.: is a folder, not a bitmap" \
  render --modules "$module_dir" --panel "$work/folder_background.cfg" --window 0 "$work/x.png"
# A hundred bytes asking for gigabytes.
printf '[Window00]\nsize_mm=16384,16384\n[Window01]\nsize_mm=16384,16383\nposition=3\n[Window02]\nsize_mm=1,1\nposition=6\n' > "$work/huge.cfg"
expect_error 2 "a screen beyond the picture limit" "$work/huge.cfg: at that scale window 0 would be 16384 x 16384 pixels; the largest picture" \
  render --modules "$module_dir" --panel "$work/huge.cfg" --all-windows "$work/x.png"
printf '[Window00]\nsize_mm=10,10\ngauge00=../../tmp/evil!Rpm, 0, 0\n' > "$work/escape.cfg"
expect_error 1 "a module name with a path" "$work/escape.cfg:3: module name '../../tmp/evil' is a path" \
  render --modules "$module_dir" --panel "$work/escape.cfg" --all-windows "$work/x.png"
printf 'in the way' > "$work/file"
s=$(scenario snapshot_folder "panel $panel_cfg"$'\nsnapshot first')
expect_error 1 "a picture folder that cannot be made" "$s:2: $work/file/pictures: cannot make the picture folder" \
  run --modules "$module_dir" --pictures "$work/file/pictures" "$s"

# serve: its options as the other commands take theirs, checked before a server starts.
serve() { expect_error "$1" "$2" "$3" serve --modules "$module_dir" "${@:4}" "$panel_cfg"; }
serve 2 "serve: a port out of range" "--port: '70000' is not a whole number from 0 to 65535" --port 70000
serve 2 "serve: a rate that is no number" "--rate: 'fast' is not a whole number from 1 to 120" --rate fast
serve 2 "serve: an option twice" "--port is given twice" --port 1 --port 2
serve 2 "serve: a bind address that is a name" "--bind: 'localhost' is not an IP address" --bind localhost
serve 2 "serve: an unknown option" "unknown option --colour (panelhost serve --help lists them)" --colour
serve 2 "serve: a missing page folder" "--web $work/nowhere: no page there ($work/nowhere/index.html is missing)" \
  --web "$work/nowhere"
mkdir "$work/web"
for f in index.html cockpit.css cockpit.js drawing.js instructor.html instructor.js; do touch "$work/web/$f"; done
rm "$work/web/cockpit.js"; mkfifo "$work/web/cockpit.js"
serve 2 "serve: a FIFO among the page's files" "--web $work/web: $work/web/cockpit.js is not a regular file" \
  --web "$work/web"
# A port another server holds: the line says how to pick another.
"${panelhost[@]}" serve --modules "$module_dir" --port 0 --frozen "$panel_cfg" > "$work/serving" 2>&1 &
serving=$!
for _ in $(seq 600); do grep -q '^serving' "$work/serving" && break; sleep 0.1; done
port=$(grep -o '127\.0\.0\.1:[0-9]*' "$work/serving" | cut -d: -f2)
serve 1 "serve: a port in use" "Address already in use (another server there? --port N takes another port, --port 0 a free one)" \
  --port "$port"
kill -INT "$serving"; wait "$serving"

exit $((failures > 0))
