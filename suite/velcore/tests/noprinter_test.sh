#!/usr/bin/env bash
# Printing where no printer exists: a Wine prefix of its own that never gets
# one (made on first use under the build tree), with its own wineserver,
# stopped at the end.
#   noprinter_test.sh velcore_print_tests.exe PREFIX
set -u
exe=$1 prefix=$2
export WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all VC_NO_PRINTER_PREFIX=1
log=$prefix.log
if [ ! -f "$prefix/system.reg" ]; then
  WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >"$log" 2>&1 </dev/null
  wineserver -w
fi
wine "$exe" --gtest_filter='NoPrinter.*' >"$log" 2>&1 </dev/null
rc=$?
wineserver -k 2>/dev/null
wineserver -w 2>/dev/null
cat "$log"
grep -q '\[  PASSED  \] 1 test' "$log" || rc=1
exit $rc
