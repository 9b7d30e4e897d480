#!/usr/bin/env bash
# velcore.dll exports exactly the expected decorated names, each with the
# argument bytes of its function, and nothing else:
#   exports_test.sh velcore.dll
set -u
dll=$1
expected="_VrmAboutBox@4 _VrmAddCommas@8 _VrmCenterWindow@4 _VrmDebug@4 _VrmDrawKeyListBox@4
_VrmDrawVerListBox@4 _VrmDumpVBXs@8 _VrmError@4 _VrmFileExist@4 _VrmFindFileType@4
_VrmGetAllModules@12 _VrmGetCompulsoryModuleNames@12 _VrmGetDOSFileName@8 _VrmGetDateTimeSize@20
_VrmGetExeType@4 _VrmGetFileFromModule@8 _VrmGetInstHandle@0 _VrmGetOptionalModuleNames@20
_VrmGetVBXNames@12 _VrmGetVersionValue@12 _VrmInfo@4 _VrmOpenFileDlg@12 _VrmPrintToPrinter@4
_VrmRAMGetModuleName@8 _VrmReadRegEntry@20 _VrmRemoveConDups@4 _VrmSaveFileDlg@12
_VrmSaveRegEntry@20 _VrmUpdateVerListbox@8"
dump=$(i686-w64-mingw32-objdump -p "$dll") || { echo "FAIL: objdump"; exit 1; }
got=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
      sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
want=$(printf '%s\n' $expected | sort)
if [ "$got" != "$want" ]; then
  echo "FAIL: export names differ"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
  exit 1
fi
count=$(printf '%s\n' "$got" | wc -l)
[ "$count" -eq 29 ] || { echo "FAIL: $count exports"; exit 1; }
# The module name the programs import from.
printf '%s\n' "$dump" | grep -Eq '^Name[[:space:]].*velcore\.dll' || { echo "FAIL: module name"; exit 1; }
echo "velcore.dll: 29 exports as expected"
