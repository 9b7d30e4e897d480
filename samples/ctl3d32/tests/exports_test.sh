#!/usr/bin/env bash
# The export directories of the sample libraries, read with objdump:
#   exports_test.sh DLL MODULE-NAME "ORDINAL NAME" ...
# Every export must be listed, with the given ordinal, and all must share one
# address.
set -u
dll=$1 module=$2; shift 2
dump=$(i686-w64-mingw32-objdump -p "$dll") || { echo "FAIL: objdump"; exit 1; }
name=$(printf '%s\n' "$dump" | awk '/^Name[ \t]/ { print $3; exit }')
[ "$name" = "$module" ] || { echo "FAIL: module name '$name', expected '$module'"; exit 1; }
hex=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]\{8\}\)$/\1/p' | head -n 1)
count=$((16#${hex:-0}))
[ "$count" = "$#" ] || { echo "FAIL: $count exports, expected $#"; exit 1; }
# "[   0] +base[   1] 1000 Export RVA" rows give ordinal and address.
rvas=$(printf '%s\n' "$dump" | sed -n 's/.*+base\[ *\([0-9]*\)\] \([0-9a-f]*\) Export RVA/\1 \2/p')
names=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
        sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')
for pair in "$@"; do
  ord=${pair%% *} want=${pair#* }
  idx=$((ord - 1))
  got=$(printf '%s\n' "$names" | awk -v i="$idx" '$1 == i { print $2 }')
  [ "$got" = "$want" ] || { echo "FAIL: ordinal $ord is '$got', expected '$want'"; exit 1; }
  printf '%s\n' "$rvas" | awk -v o="$ord" '$1 == o { f = 1 } END { exit !f }' ||
    { echo "FAIL: no address for ordinal $ord"; exit 1; }
done
distinct=$(printf '%s\n' "$rvas" | awk '{ print $2 }' | sort -u | wc -l)
[ "$distinct" -eq 1 ] || { echo "FAIL: exports do not share one address"; exit 1; }
echo "$module: $# export(s) as expected"
