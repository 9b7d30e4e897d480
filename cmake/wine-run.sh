#!/bin/sh
# Runs a Windows program under Wine for ctest. Its output goes to a file that
# is shown afterwards: processes that Wine starts on the side (the desktop
# process of the first window, say) inherit the output handles and outlive
# the program, and ctest would otherwise wait for them to go.
log=$(mktemp) || exit 1
wine "$@" >"$log" 2>&1
rc=$?
cat "$log"
rm -f "$log"
exit $rc
