#!/usr/bin/env bash
# The Windows package: a zip of the program, the DLLs it needs (stripped), the Qt plugins it
# loads (platforms/, styles/), Qt's French texts (translations/) and the technician's text, to copy into the club product's
# "Program" folder. Builds build-windows/ first (scripts/build-windows.sh).
#   bash scripts/package-windows.sh [OUTPUT.zip]   (default: build-windows/module-special-VERSION-windows-x64.zip)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${MSP_BUILD_WINDOWS_DIR:-$top/build-windows}
bash "$top/scripts/build-windows.sh"
qt=$(bash "$top/scripts/qt-mingw.sh" --dossier)/prefix
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=${1:-$build/module-special-$version-windows-x64.zip}
zip=$(realpath -m "$zip")
runtime=$(ls -d /usr/lib/gcc/x86_64-w64-mingw32/*-posix | sort -V | tail -1)

dossier=$(mktemp -d)
trap 'rm -rf "$dossier"' EXIT
cp "$build/module-special.exe" "$dossier/"
for dll in "$qt/bin/Qt6Core.dll" "$qt/bin/Qt6Gui.dll" "$qt/bin/Qt6Widgets.dll" "$qt/bin/Qt6Xml.dll" \
           "$runtime/libstdc++-6.dll" "$runtime/libgcc_s_seh-1.dll" /usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll; do
  cp "$dll" "$dossier/"
done
mkdir -p "$dossier/platforms" "$dossier/styles"
cp "$qt/plugins/platforms/qwindows.dll" "$dossier/platforms/"
cp "$qt/plugins/styles/"*.dll "$dossier/styles/"
x86_64-w64-mingw32-strip --strip-unneeded "$dossier"/*.exe "$dossier"/*.dll "$dossier"/platforms/*.dll "$dossier"/styles/*.dll
# Qt's own French texts (the file dialog's): Qt for MinGW has none, and a .qm file is the same
# on every system, so Debian's is taken. The program looks for it in "translations" beside it.
mkdir -p "$dossier/translations"
cp /usr/share/qt6/translations/qtbase_fr.qm "$dossier/translations/"
# The technician reads it with Notepad: CR LF line ends.
sed 's/$/\r/' "$top/packaging/windows/LISEZMOI.txt" > "$dossier/LISEZMOI.txt"
# The operator's guide beside the program, as the help window shows it (F1).
sed 's/$/\r/' "$top/docs/guide-operateur.md" > "$dossier/guide-operateur.md"

# Every DLL the program and its plugins import is in the zip or is Windows' own.
windows_dll='^(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|version|ws2_32|comdlg32|imm32|winmm|uxtheme|dwmapi|shcore|msvcrt|api-ms-win-.*|userenv|netapi32|wtsapi32|mpr|uiautomationcore|d3d9|dxgi|setupapi|authz|comctl32|winspool\.drv|crypt32|bcrypt|secur32|shlwapi|d3d11|dwrite|d2d1|usp10|gdiplus)\.dll$'
manquantes=$(for f in "$dossier"/*.exe "$dossier"/*.dll "$dossier"/platforms/*.dll "$dossier"/styles/*.dll; do
    x86_64-w64-mingw32-objdump -p "$f" | sed -n 's/^\tDLL Name: //p'
  done | sort -u | while read -r dll; do
    [ -e "$dossier/$dll" ] || echo "$dll" | grep -qiE "$windows_dll" || echo "$dll"
  done)
if [ -n "$manquantes" ]; then
  echo "DLLs neither in the zip nor Windows' own: $manquantes" >&2
  exit 1
fi
rm -f "$zip"
(cd "$dossier" && zip -q -r -X "$zip" .)
echo "$zip ($(du -h "$zip" | cut -f1))"
