#!/usr/bin/env bash
# skeleton runs without a C runtime: it starts in ProgramEntry, and its
# import table names system libraries only (no C runtime, no compiler
# support library).
#   imports_test.sh SKELETON_EXE
set -u
exe=$1
system="KERNEL32.DLL USER32.DLL GDI32.DLL COMCTL32.DLL COMDLG32.DLL ADVAPI32.DLL SHELL32.DLL"
dump=$(i686-w64-mingw32-objdump -p "$exe") || { echo "FAIL: objdump"; exit 1; }
dlls=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'a-z' 'A-Z')
[ -n "$dlls" ] || { echo "FAIL: no imports found"; exit 1; }
for dll in $dlls; do
  case " $system " in *" $dll "*) ;; *) echo "FAIL: imports $dll"; exit 1 ;; esac
done
entry=$(printf '%s\n' "$dump" | awk '$1 == "AddressOfEntryPoint" { print $2 }')
base=$(printf '%s\n' "$dump" | awk '$1 == "ImageBase" { print $2 }')
start=$(i686-w64-mingw32-nm "$exe" | awk '$3 == "_ProgramEntry@0" { print $1 }')
[ -n "$start" ] || { echo "FAIL: no ProgramEntry"; exit 1; }
(( 16#$base + 16#$entry == 16#$start )) ||
  { echo "FAIL: entry point $base+$entry is not ProgramEntry ($start)"; exit 1; }
echo "skeleton: starts in ProgramEntry; imports" $dlls
