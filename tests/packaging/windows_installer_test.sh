#!/usr/bin/env bash
# Checks the Windows packages under Wine: the zip holds both programs and the read-me; the
# installer, run silently (/S) into a scratch folder of the build's Wine prefix, installs both
# programs, a Start menu shortcut and an uninstaller, and carries the version in its version
# resource; the installed brenvale-sync.exe tells the
# version; the uninstaller, run silently, removes the folder.
# usage: windows_installer_test.sh BUILD_DIR VERSION
set -u
build=$(cd "$1" && pwd)
version=$2
installer=$build/Brenvale-$version-win64.exe
zip=$build/Brenvale-$version-win64.zip
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
wine_run() { sh "$(dirname "$0")/../../cmake/run-under-wine.sh" wine "$build/wineprefix" "$@"; }
export WINEPREFIX=$build/wineprefix

[ -f "$installer" ] && ok "installer $(basename "$installer")" || { echo "FAIL no $installer"; exit 1; }
# The installer's version resource: the UTF-16 text after ProductVersion.
product_version=$(strings -el "$installer" | grep -A1 -x ProductVersion | tail -n 1)
[ "$product_version" = "$version" ] && ok "the installer's ProductVersion is $version" ||
    fail "the installer's ProductVersion is '$product_version'"
listing=$(unzip -Z1 "$zip" 2>&1)
for name in brenvale.exe brenvale-sync.exe README.txt; do
    grep -qx "$name" <<<"$listing" && ok "the zip holds $name" || fail "the zip lacks $name: $listing"
done

folder_unix=$WINEPREFIX/drive_c/brenvale-install-test
rm -rf "$folder_unix"
wine_run "$installer" /S /D=C:\\brenvale-install-test >/dev/null 2>&1
wineserver -w 2>/dev/null
for name in brenvale.exe brenvale-sync.exe Uninstall.exe; do
    [ -f "$folder_unix/$name" ] && ok "installed $name" || fail "no $name in $folder_unix"
done
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Brenvale.lnk' 2>/dev/null | head -n 1)
[ -n "$shortcut" ] && ok "Start menu shortcut ${shortcut#"$WINEPREFIX"/}" || fail "no Start menu shortcut"
said=$(wine_run 'C:\brenvale-install-test\brenvale-sync.exe' --version 2>/dev/null | tr -d '\r')
[[ $said == *"$version"* ]] && ok "installed brenvale-sync.exe --version: $version" || fail "--version said: $said"

wine_run 'C:\brenvale-install-test\Uninstall.exe' /S >/dev/null 2>&1
# The uninstaller copies itself away and removes the folder from there: wait for every process.
wineserver -w 2>/dev/null
for _ in $(seq 1 50); do [ -e "$folder_unix" ] || break; sleep 0.2; done
[ -e "$folder_unix" ] && fail "the folder is still there: $(ls -A "$folder_unix")" || ok "the uninstaller removed the folder"
shortcut=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -iname 'Brenvale.lnk' 2>/dev/null | head -n 1)
[ -z "$shortcut" ] && ok "the shortcut is gone" || fail "the shortcut is left: $shortcut"
[ "$failures" -eq 0 ]
