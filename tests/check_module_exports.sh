#!/usr/bin/env bash
# A shipped module is a PE32 i386 DLL that imports nothing and exports exactly Linkage and
# ImportTable, with no time stamp and no symbol table left in it.
set -euo pipefail
module=$1
dump=$(i686-w64-mingw32-objdump -p "$module")
fail() { echo "$module: $*" >&2; exit 1; }
grep -q 'file format pei-i386' <<<"$dump" || fail "not a PE32 i386 file"
grep -q 'DLL Name' <<<"$dump" && fail "imports from $(grep 'DLL Name' <<<"$dump" | head -1)"
exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$dump" | tail -n +2 | grep -oE '\] [A-Za-z_][A-Za-z0-9_@]*' | cut -c3- | sort | tr '\n' ' ')
[ "$exports" = "ImportTable Linkage " ] || fail "exports '$exports', not exactly Linkage and ImportTable"
grep -qE '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<<"$dump" || fail "carries a time stamp"
i686-w64-mingw32-objdump -t "$module" | grep -q '^no symbols' || fail "carries a symbol table"
echo "$module: PE32 i386 DLL, no imports, exports Linkage and ImportTable"
