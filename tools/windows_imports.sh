#!/usr/bin/env bash
# Fails unless the Windows program given needs no DLL beyond those every
# Windows has (the C++ runtime and the thread library must be linked in;
# ole32 serves the viewer's opening of its page in the browser).
#
#   tools/windows_imports.sh PROGRAM.exe
set -euo pipefail
program=$1
system_dlls='^(kernel32|msvcrt|shell32|user32|advapi32|ntdll|ole32)\.dll$'
imports=$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
echo "$(basename "$program") imports: $(echo $imports)"
for dll in $imports; do
  if ! echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -Eq "$system_dlls"; then
    echo "$(basename "$program") needs $dll, which Windows does not have" >&2
    exit 1
  fi
done
