#!/usr/bin/env bash
# vxdctl under Wine, against no device and against the PLANAX test driver.
#   vxdctl_test.sh missing VXDCTL_EXE
#   vxdctl_test.sh device  VXDCTL_EXE PLANAX_SYS
# Needs WINEPREFIX (a 32-bit prefix) and a running wineserver.
set -u
mode=$1 exe=$2
fail() { echo "FAIL: $*"; exit 1; }

stop_driver() {
  wine sc stop planax >/dev/null 2>&1
  wine sc delete planax >/dev/null 2>&1
  return 0
}

case "$mode" in
  missing)
    stop_driver
    for args in "" "some arguments"; do
      # shellcheck disable=SC2086
      out=$(wine "$exe" $args 2>&1); rc=$?
      [ $rc -eq 1 ] || fail "exit code $rc without a device (args: '$args')"
      [ -z "$out" ] || fail "printed output: $out"
    done
    echo "no device: exit code 1, no output"
    ;;
  device)
    sys=$3
    stop_driver
    cp "$sys" "$WINEPREFIX/drive_c/windows/system32/drivers/planax.sys" || fail "copy driver"
    wine reg delete 'HKLM\Software\PlanaxTest' /f >/dev/null 2>&1
    wine sc create planax type= kernel start= demand \
      binPath= 'C:\windows\system32\drivers\planax.sys' >/dev/null 2>&1 || fail "sc create"
    wine sc start planax >/dev/null 2>&1 || { stop_driver; fail "sc start"; }
    out=$(wine "$exe" 2>&1); rc=$?
    value() {
      wine reg query 'HKLM\Software\PlanaxTest' /v "$1" 2>/dev/null | tr -d '\r' |
        awk -v n="$1" '$1 == n { print $3 }'
    }
    create=$(value Create) control=$(value Control) inlen=$(value InLength)
    outlen=$(value OutLength) input=$(value Input) close=$(value Close)
    s1=$(value CreateSeq) s2=$(value ControlSeq) s3=$(value CloseSeq)
    stop_driver
    [ $rc -eq 0 ] || fail "exit code $rc with the device"
    [ -z "$out" ] || fail "printed output: $out"
    [ -n "$create" ] || fail "the device was not opened"
    # FILE_DELETE_ON_CLOSE (0x1000) among the create options.
    (( (create & 0x1000) != 0 )) || fail "options $create lack delete-on-close"
    (( control == 1 )) || fail "control code $control"
    (( inlen == 4 && outlen == 4 )) || fail "buffer lengths $inlen/$outlen"
    (( input == 0 )) || fail "input $input is not zero"
    (( close == 1 )) || fail "the device was not closed"
    (( s1 < s2 && s2 < s3 )) || fail "order create $s1, control $s2, close $s3"
    echo "device: opened with delete-on-close, control 1 with 4/4 bytes, closed, exit 0"
    ;;
  *) fail "unknown mode $mode" ;;
esac
