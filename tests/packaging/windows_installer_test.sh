#!/usr/bin/env bash
# Checks the Windows packages under Wine: the zip holds both programs and the read-me; the
# installer, run silently (/S), installs both programs, a Start menu shortcut that starts the
# installed brenvale.exe and an uninstaller into Program Files, and carries the version in its
# version resource; the installed brenvale-sync.exe tells the version; the installed window keeps
# its settings in the user's application data folder, never beside itself; the uninstaller, run
# silently, leaves nothing in Program Files (a settings file put beside the program included) and
# keeps the user's settings.
# Nothing starts at login after that install; one with /STARTUP puts a shortcut to the installed
# brenvale.exe into the Startup folder of the user who ran it (not the all-users one, though it
# installs for all users), and the uninstaller takes it away.
# usage: windows_installer_test.sh BUILD_DIR VERSION      (on a display of its own made by xvfb-run)
set -u
if [ -z "${BRENVALE_ON_OWN_DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || { echo "FAIL needs xvfb-run"; exit 1; }
    exec env BRENVALE_ON_OWN_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24" bash "$0" "$@"
fi
build=$(cd "$1" && pwd)
version=$2
installer=$build/Brenvale-$version-win64.exe
zip=$build/Brenvale-$version-win64.zip
failures=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
run_under_wine=$(cd "$(dirname "$0")/../../cmake" && pwd)/run-under-wine.sh
wine_run() { sh "$run_under_wine" wine "$build/wineprefix" "$@"; }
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

# Wine makes the prefix at its first run; the program folders are looked at after that.
wine_run cmd /c exit >/dev/null 2>&1
program_files=$WINEPREFIX/drive_c/"Program Files"
folder_unix=$program_files/Brenvale
# What an earlier run may have left: the installer would offer to uninstall it, and stop at a
# message box when its uninstaller is gone.
wine_run reg delete 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brenvale' /f >/dev/null 2>&1
rm -rf "$folder_unix"
find "$WINEPREFIX/drive_c/users" -maxdepth 4 -path '*/AppData/Roaming/Brenvale' -exec rm -rf {} + 2>/dev/null
find "$WINEPREFIX/drive_c" -ipath '*/Startup/Brenvale.lnk' -delete 2>/dev/null
before=$(ls -A "$program_files")
install() {
    timeout 300 sh "$run_under_wine" wine "$WINEPREFIX" "$installer" /S "$@" >/dev/null 2>&1 ||
        fail "the installer $*: status $? (124: it did not end)"
    wineserver -w 2>/dev/null
}
uninstall() {
    timeout 300 sh "$run_under_wine" wine "$WINEPREFIX" 'C:\Program Files\Brenvale\Uninstall.exe' /S >/dev/null 2>&1 ||
        fail "the uninstaller: status $? (124: it did not end)"
    # The uninstaller copies itself away and removes the folder from there: wait for every process.
    wineserver -w 2>/dev/null
    for _ in $(seq 1 50); do [ -e "$folder_unix" ] || break; sleep 0.2; done
}
start_menu_shortcut() {
    find "$WINEPREFIX/drive_c" -path '*Start Menu*' -not -ipath '*/Startup/*' -iname 'Brenvale.lnk' 2>/dev/null | head -n 1
}
startup_shortcuts() { find "$WINEPREFIX/drive_c" -ipath '*/Startup/Brenvale.lnk' 2>/dev/null; }
# The program a shortcut starts: the target's full path, in ANSI in the link.
shortcut_target() { strings "$1" 2>/dev/null | grep -i -m 1 -x '[a-z]:\\.*\.exe'; }
installed_window='C:\Program Files\Brenvale\brenvale.exe'
install
for name in brenvale.exe brenvale-sync.exe Uninstall.exe; do
    [ -f "$folder_unix/$name" ] && ok "installed $name" || fail "no $name in $folder_unix"
done
shortcut=$(start_menu_shortcut)
[ -n "$shortcut" ] && ok "Start menu shortcut ${shortcut#"$WINEPREFIX"/}" || fail "no Start menu shortcut"
target=$(shortcut_target "$shortcut")
[ "${target,,}" = "${installed_window,,}" ] && ok "it starts $target" || fail "the Start menu shortcut starts '$target'"
startup=$(startup_shortcuts)
[ -z "$startup" ] && ok "nothing starts at login unless asked" || fail "a Startup shortcut unasked: $startup"
said=$(wine_run 'C:\Program Files\Brenvale\brenvale-sync.exe' --version 2>/dev/null | tr -d '\r')
[[ $said == *"$version"* ]] && ok "installed brenvale-sync.exe --version: $version" || fail "--version said: $said"

# The installed window, started from another folder, makes its settings file at its first start:
# in the user's application data folder, though Wine lets it write beside itself.
(cd / && exec sh "$run_under_wine" wine "$WINEPREFIX" 'C:\Program Files\Brenvale\brenvale.exe') >/dev/null 2>&1 &
window=$!
settings=""
for _ in $(seq 1 300); do
    settings=$(find "$WINEPREFIX/drive_c/users" -maxdepth 5 -path '*/AppData/Roaming/Brenvale/Ostrel.ini' 2>/dev/null | head -n 1)
    [ -n "$settings" ] && break
    sleep 0.1
done
kill "$window" 2>/dev/null
wait "$window" 2>/dev/null
wineserver -w 2>/dev/null
[ -n "$settings" ] && ok "the window's settings in ${settings#"$WINEPREFIX"/}" || fail "no settings file in the user's AppData"
[ -e "$folder_unix/Ostrel.ini" ] && fail "a settings file beside the installed program" || ok "nothing beside the program"
# The same bytes as beside a portable copy: the section and both keys, empty, in code page 936.
expected=$(printf '[Ostrel]\r\n远程目录=\r\n本地目录=\r\n' | iconv -f UTF-8 -t GBK | od -An -tx1)
[ -n "$settings" ] && [ "$(od -An -tx1 "$settings")" = "$expected" ] && ok "the settings file's bytes" ||
    fail "the settings file's bytes: $([ -n "$settings" ] && od -An -c "$settings")"

# A settings file the user put beside the program (to keep that copy portable) goes with it.
printf '[Ostrel]\r\n' >"$folder_unix/Ostrel.ini"
uninstall
[ -e "$folder_unix" ] && fail "the folder is still there: $(ls -A "$folder_unix")" || ok "the uninstaller removed the folder"
after=$(ls -A "$program_files")
[ "$after" = "$before" ] && ok "Program Files holds what it held before" ||
    fail "Program Files before: $before; after: $after"
[ -n "$settings" ] && [ -f "$settings" ] && ok "the user's settings stay" || fail "the user's settings file is gone"
[ -n "$settings" ] && rm -rf "$(dirname "$settings")"
shortcut=$(start_menu_shortcut)
[ -z "$shortcut" ] && ok "the shortcut is gone" || fail "the shortcut is left: $shortcut"

install /STARTUP
startup=$(startup_shortcuts)
if [ "$(wc -l <<<"$startup")" = 1 ] && [[ ${startup,,} == "${WINEPREFIX,,}"/drive_c/users/*/startup/brenvale.lnk ]]; then
    ok "with /STARTUP: ${startup#"$WINEPREFIX"/}"
else
    fail "with /STARTUP, the Startup shortcuts: '$startup'"
fi
target=$(shortcut_target "$startup")
[ "${target,,}" = "${installed_window,,}" ] && ok "it starts $target" || fail "the Startup shortcut starts '$target'"
uninstall
startup=$(startup_shortcuts)
[ -z "$startup" ] && ok "the uninstaller removed the Startup shortcut" || fail "left at uninstall: $startup"
# The all-users Start menu shortcut goes too: the uninstaller went back to the all-users folders
# after the user's Startup one.
[ -z "$(start_menu_shortcut)" ] && [ ! -e "$folder_unix" ] && ok "and the rest as before" ||
    fail "left at uninstall: $(start_menu_shortcut) $(ls -A "$folder_unix" 2>&1)"
[ "$failures" -eq 0 ]
